// snvl_dec's command line as a user meets it: usage, help, banner, every
// check with its exit status and message, and the lines at the end of a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cli_args.h"
#include "cli_checks.h"
#include "cli_texts.h"
#include "generated_audio.h"
#include "run_process.h"
#include "temp_dir.h"
#include "tested_programs.h"

namespace {

using cli_args::Args;
using cli_args::core_missing;
using cli_args::describe;
using cli_texts::dec_banner;
using cli_texts::dec_usage;

ProcessResult run_dec(const Args& args, const std::string& dir = "") {
  return cli_checks::run_in(tested_dec(), args, dir);
}

// Codes that main raises itself: a run that passes the checks ends otherwise.
const std::set<int> kCheckCodes = {3, 15, 16, 17, 18, 19, 20};

}  // namespace

TEST(DecoderCli, UsageWithFewerThanTwoArguments) {
  const std::string usage = dec_banner() + dec_usage();
  cli_checks::expect_outputs(
      tested_dec(), {{{}, usage}, {{"recording.wav"}, usage}, {{"-silent"}, usage}, {{"-time_stretch=5"}, usage}});
}

TEST(DecoderCli, HelpShowsCurrentValuesWithoutBanner) {
  cli_checks::expect_outputs(tested_dec(), {
      {{"-h", "x"}, dec_usage()},
      {{"rec.wav", "4", "-help"}, dec_usage()},
      {{"rec.wav", "4", "-?", "-bogus"}, dec_usage()},
      {{"-density=0.7", "-time_stretch=0.5", "-tmp_file=other.wav", "-h"}, dec_usage("0.7", "1.5", "0.50")},
      {{"-high_capacity", "-h"}, dec_usage("1.0", "1.0")},
      {{"-time_stretch=60", "-h"}, dec_usage("1.0", "1.5", "60.00")},
  });
}

TEST(DecoderCli, ChecksFailInOrderWithTheirMessages) {
  cli_checks::expect_check_failures(tested_dec(), dec_banner(), {"-nosplash", "-Silent"}, {
      {{"rec.wav", "4", "-Density=1.2"}, 3, false},
      {{"rec.wav", "4", "-cache_dir=x"}, 3, false},
      {{"rec.wav", "4", "-16bit"}, 3, false},
      {{"rec.wav", "4", "-slice_length"}, 3, false},
      {{"rec.wav", "4", "-slice_step", "10"}, 3, false},
      {{"rec.wav", "-5"}, 3, false},  // a negative number reads as a switch
      {{"rec.wav", "4", "5"}, 3, false},
      {{"rec.wav", "0"}, 15, false},
      {{"rec.wav", "abc"}, 15, false},
      {{"rec.wav", ""}, 15, false},
      {{"rec.wav", "0", "-bogus"}, 15, false},
      {{"rec.wav", "121"}, 16, true},
      {{"rec.wav", "4294967297"}, 16, true},  // never wraps round to a small size
      {{"rec.wav", " -5"}, 16, true},
      {{"rec.wav", "-nosplash", "-show_time"}, 16, false},
      {{"rec.wav", "-silent"}, 16, false},
      {{"rec.wav", "121", "-time_stretch=51"}, 16, true},
      {{"rec.wav", "4", "-time_stretch=51"}, 17, true},
      {{"rec.wav", "4", "-time_stretch=-0.1"}, 17, true},
      {{"rec.wav", "4", "-time_stretch=nan"}, 17, true},
      {{"rec.wav", "4", "-time_stretch=51", "-density=0.4"}, 17, true},
      {{"rec.wav", "4", "-aggressiveness=3.01"}, 18, true},
      {{"rec.wav", "4", "-density=0.4"}, 19, true},
      {{"rec.wav", "4", "-density=1.6", "-tmp_file="}, 19, true},
      {{"rec.wav", "4", "-tmp_file="}, 20, true},
      {{"rec.wav", "4", "-tmp_file=a.wav", "-tmp_file="}, 20, true},
  });
}

TEST(DecoderCli, AcceptedValuesReachTheRun) {
  const Args cases[] = {
      {"missing.wav", "4x"},
      {"missing.wav", "120"},
      {"missing.wav", "1"},
      {"missing.wav", " +7"},
      {"missing.wav", "4", "-time_stretch=50", "-density=0.5", "-aggressiveness=3"},
      {"missing.wav", "4", "-time_stretch=0", "-density=1.5", "-aggressiveness=1"},
      {"-high_capacity", "-allow_not_reliable", "missing.wav", "-fast_scan", "30", "-stop_on_found"},
      {"missing.wav", "4", "-slice_length=30", "-slice_step=5", "-ffmpeg_path=/nonexistent/ffmpeg"},
  };
  for (const Args& args : cases) {
    TempDir dir;
    Args quiet = args;
    quiet.push_back("-nosplash");
    ProcessResult r = run_dec(quiet, dir.path());
    EXPECT_EQ(kCheckCodes.count(r.exit_code), 0u) << describe(quiet) << r.output;
    EXPECT_NE(r.exit_code, 0) << describe(quiet);  // the input does not exist
    // No result line after an error.
    EXPECT_EQ(r.output.find("watermark"), std::string::npos) << describe(quiet) << r.output;

    ProcessResult banner = run_dec(args, dir.path());
    EXPECT_EQ(banner.output.rfind(dec_banner(), 0), 0u) << describe(args);
  }
}

// No argument text may crash or hang the program; it ends with one of the
// error codes and a complete last line.
TEST(DecoderCli, RandomArgumentVectorsEndCleanly) {
  const std::vector<std::string> pieces = {
      "-density=", "-time_stretch=", "-high_capacity", "-slice_length=",
      "-slice_step=", "-tmp_file=", "-h", "-silent", "4", "120", "rec.wav",
      "-", "", "1e999", "nan"};
  // A made-up converter path never runs anything.
  cli_checks::expect_random_runs_end_cleanly(tested_dec(), pieces, 11, {"-ffmpeg_path=/nonexistent/ffmpeg"});
}

// The result line and the lines after it need the decoding core.
TEST(DecoderCli, EndOfRunLines) {
  TempDir dir;
  const std::string input = dir.file("plain.wav");
  ASSERT_EQ(run_process(SNVL_MAKE_SAMPLE_PATH, {input, "-seconds=20"}).exit_code, 0);
  ProcessResult probe = run_dec({input, "2", "-nosplash"}, dir.path());
  if (core_missing(probe)) GTEST_SKIP() << "decoding core not built";

  // Unmarked audio: exactly the one result line under -silent, timing hidden.
  ProcessResult silent = run_dec({input, "2", "-silent", "-show_time", "-show_ram"}, dir.path());
  EXPECT_EQ(silent.exit_code, 0);
  EXPECT_EQ(silent.output, "No watermark detected\n");

  ProcessResult timed = run_dec({input, "2", "-nosplash", "-show_time", "-show_ram"}, dir.path());
  cli_checks::expect_statistics_at_end(timed, "No watermark detected\n");
  if (HasFatalFailure()) return;

  // Slices print their own outcomes: no closing result line.
  ProcessResult sliced = run_dec({input, "1", "-silent", "-slice_length=10"}, dir.path());
  EXPECT_EQ(sliced.exit_code, 0) << sliced.output;
  ASSERT_GE(sliced.output.size(), 6u) << sliced.output;
  EXPECT_EQ(sliced.output.substr(sliced.output.size() - 6), "Done.\n") << sliced.output;
}

// Embedder and decoder agree on the payload given on the command line.
TEST(DecoderCli, FindsThePayloadTheEmbedderWasGiven) {
  TempDir dir;
  const std::string input = dir.file("in.wav");
  const std::string marked = dir.file("marked.wav");
  ASSERT_EQ(run_process(SNVL_MAKE_SAMPLE_PATH, {input, "-seconds=20"}).exit_code, 0);
  ProcessResult enc = run_tested(tested_enc(), {input, marked, "0x12ab", "-silent"});
  ProcessResult dec = run_dec({marked, "2", "-silent"}, dir.path());
  if (core_missing(enc) || core_missing(dec)) GTEST_SKIP() << "embedding or decoding core not built";
  ASSERT_EQ(enc.exit_code, 0) << enc.output;
  EXPECT_EQ(dec.exit_code, 0);
  EXPECT_EQ(dec.output.rfind("Found watermark: 0x12AB (", 0), 0u) << dec.output;
}

// Input that is no WAV file goes through the converter named by the path
// switch, here the stand-in built with the programs under test, which lists
// the arguments it received: each path arrives as one argument, blanks and
// all. The temporary file is new, the run's own, and gone afterwards unless
// the conversion failed; an existing one or the input itself is refused.
TEST(DecoderCli, ConvertsThroughTheNamedConverter) {
  TempDir dir;
  const std::string folder = dir.file("my files");
  std::filesystem::create_directory(folder);
  const std::string wav = dir.file("in.wav");
  const std::string marked = dir.file("marked.wav");
  ASSERT_EQ(run_process(SNVL_MAKE_SAMPLE_PATH, {wav, "-seconds=20"}).exit_code, 0);
  ASSERT_EQ(run_process(SNVL_ENC_PATH, {wav, marked, "0x5a3c", "-silent"}).exit_code, 0);
  // The stand-in's own input format: a WAV file whose RIFF tag reads SNVX.
  const std::string hidden = folder + "/marked copy.dat";
  std::vector<unsigned char> bytes = read_file_bytes(marked);
  ASSERT_GT(bytes.size(), 44u);
  std::copy_n("SNVX", 4, bytes.begin());
  std::ofstream(hidden, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
  const std::string notes = folder + "/notes.txt";
  std::ofstream(notes) << "not audio\n";
  const std::string precious = folder + "/precious.wav";
  std::ofstream(precious) << "keep me\n";
  std::remove(marked.c_str());
  std::remove(wav.c_str());

  struct Case {
    std::string input, tmp;  // tmp empty: the run's own name in its folder
    int code;
  };
  const Case cases[] = {
      {hidden, folder + "/tmp out.wav", 0},
      {hidden, "", 0},
      {notes, folder + "/tmp out.wav", 5},  // the converter fails
      {hidden, precious, 30},
      {hidden, hidden, 22},
  };
  for (const Case& c : cases) {
    const auto before = folder_entries(folder);
    Args args = {c.input, "2", "-silent", "-ffmpeg_path=" + tested_converter()};
    if (!c.tmp.empty()) args.push_back("-tmp_file=" + c.tmp);
    ProcessResult r = run_dec(args, dir.path());
    EXPECT_EQ(r.exit_code, c.code) << describe(args) << r.output;
    const std::string received = "arg<-i>\narg<" + c.input + ">\narg<-y>\narg<-ar>\narg<44100>\narg<-vn>\narg<";
    if (c.code == 0 || c.code == 5) {
      EXPECT_EQ(r.output.rfind(received + (c.tmp.empty() ? "" : c.tmp + ">\n"), 0), 0u) << describe(args) << r.output;
    } else {
      EXPECT_EQ(r.output.find("arg<"), std::string::npos) << describe(args) << r.output;  // it never ran
    }
    if (c.code == 0) {
      EXPECT_NE(r.output.find(">\nFound watermark: 0x5A3C ("), std::string::npos) << r.output;
    }
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"my files"}) << describe(args);
    if (c.code == 5) {
      EXPECT_TRUE(std::filesystem::exists(c.tmp));
      std::remove(c.tmp.c_str());
    }
    EXPECT_EQ(folder_entries(folder), before) << describe(args);
  }
  EXPECT_EQ(read_file_bytes(precious).size(), 8u);
}
