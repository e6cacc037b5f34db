// snvl_enc's command line as a user meets it: usage, help, banner, every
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
using cli_texts::enc_banner;
using cli_texts::enc_usage;
using cli_texts::error_line;

ProcessResult run_enc(const Args& args, const std::string& dir = "") {
  return cli_checks::run_in(tested_enc(), args, dir);
}

std::string digits(size_t n) { return std::string(n, 'A'); }

// Codes that main raises itself: a run that passes the checks ends otherwise.
const std::set<int> kCheckCodes = {3, 11, 18, 19, 21, 24, 25};

}  // namespace

TEST(EncoderCli, UsageWithFewerThanTwoArguments) {
  // The single argument is not parsed, so -silent still shows the banner.
  const std::string usage = enc_banner() + enc_usage();
  cli_checks::expect_outputs(tested_enc(),
                             {{{}, usage}, {{"song.wav"}, usage}, {{"-silent"}, usage}, {{"-bogus"}, usage}});
}

TEST(EncoderCli, HelpShowsCurrentValuesWithoutBanner) {
  cli_checks::expect_outputs(tested_enc(), {
      {{"-h", "x"}, enc_usage()},
      {{"in.wav", "out.wav", "0x12", "-help"}, enc_usage()},
      {{"-density=0.7", "-?"}, enc_usage("0.7")},
      {{"-aggressiveness=2.5", "-high_capacity", "-h", "-density=1.2"}, enc_usage("1.0", "2.5")},
      {{"-high_capacity", "-h", "-bogus"}, enc_usage("1.0", "1.0")},
      {{"-silent", "-nosplash", "-h"}, enc_usage()},
  });
}

TEST(EncoderCli, ChecksFailInOrderWithTheirMessages) {
  // -nosplash leaves only the error line; -silent hides the banner too.
  cli_checks::expect_check_failures(tested_enc(), enc_banner(), {"-nosplash", "-SILENT"}, {
      {{"in.wav", "out.wav", "0x12", "-Density=1.2"}, 3, false},
      {{"in.wav", "out.wav", "0x12", "extra"}, 3, false},
      {{"in.wav", "out.wav", "0x12", "-time_stretch=1"}, 3, false},
      {{"in.wav", "out.wav", "0x12", "-show_candidates"}, 3, false},
      {{"in.wav", "out.wav", "0x12", "-H"}, 3, false},
      {{"-bogus", "in.wav", "out.wav", "zz"}, 3, false},
      {{"in.wav", "out.wav", "zz", "-bogus"}, 21, false},
      {{"in.wav", "out.wav", "0X12AB"}, 21, false},
      {{"in.wav", "out.wav", "0x123"}, 21, false},
      {{"in.wav", "out.wav", "0x"}, 21, false},
      {{"in.wav", "out.wav", "12 34"}, 21, false},
      {{"in.wav", "out.wav", "12", "-aggressiveness=3.1"}, 18, true},
      {{"in.wav", "out.wav", "12", "-aggressiveness=0.99"}, 18, true},
      {{"in.wav", "out.wav", "12", "-aggressiveness=nan"}, 18, true},
      {{"in.wav", "out.wav", "12", "-aggressiveness=0.5", "-density=2"}, 18, true},
      {{"in.wav", "out.wav", "12", "-density=2"}, 19, true},
      {{"in.wav", "out.wav", "12", "-density=abc"}, 19, true},
      {{"in.wav", "out.wav", "123", "-density=0.49"}, 19, true},
      {{"in.wav", "out.wav"}, 24, true},
      {{"in.wav", "out.wav", ""}, 24, true},  // no payload at all
      {{"in.wav", "out.wav", "123"}, 24, true},
      {{"in.wav", "out.wav", digits(61)}, 24, true},
      {{"in.wav", "out.wav", digits(62)}, 25, true},
      {{"in.wav", "out.wav", "0x" + digits(62)}, 25, true},
      {{"in.wav", "out.wav", digits(242), "-high_capacity"}, 11, true},
      {{"in.wav", "out.wav", digits(242)}, 11, true},
  });
}

TEST(EncoderCli, AcceptedPayloadsReachTheRun) {
  const std::string warning =
      "WARNING: Consider using 'high capacity' mode for watermark payloads longer than 20 bytes.\n";
  struct Case {
    Args args;
    std::string starts_with;
  };
  const Case cases[] = {
      {{"missing.wav", "out.wav", "0x12AB", "-nosplash"}, ""},
      {{"missing.wav", "out.wav", "oO", "-nosplash"}, ""},
      {{"missing.wav", "out.wav", "0x12", "-nosplash", "-aggressiveness=1", "-density=1.5"}, ""},
      {{"missing.wav", "out.wav", digits(60), "-nosplash"}, warning},
      {{"missing.wav", "out.wav", digits(42), "-nosplash"}, warning},
      {{"missing.wav", "out.wav", digits(40), "-nosplash"}, ""},
      {{"missing.wav", "out.wav", digits(42), "-silent"}, ""},
      {{"missing.wav", "out.wav", digits(42), "-nosplash", "-high_capacity"}, ""},
      {{"missing.wav", "out.wav", digits(240), "-nosplash", "-high_capacity"}, ""},
      {{"missing.wav", "out.wav", "0x" + digits(240), "-nosplash", "-high_capacity"}, ""},
      {{"missing.wav", "out.wav", "12"}, enc_banner()},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ProcessResult r = run_enc(c.args, dir.path());
    EXPECT_EQ(kCheckCodes.count(r.exit_code), 0u) << describe(c.args) << r.output;
    EXPECT_NE(r.exit_code, 0) << describe(c.args);  // the input does not exist
    EXPECT_EQ(r.output.rfind(c.starts_with, 0), 0u) << describe(c.args) << r.output;
    if (c.starts_with != warning) {
      EXPECT_EQ(r.output.find("WARNING"), std::string::npos) << describe(c.args);
    }
  }
}

// No argument text may crash or hang the program; it ends with one of the
// error codes and a complete last line.
TEST(EncoderCli, RandomArgumentVectorsEndCleanly) {
  const std::vector<std::string> pieces = {
      "-density=", "-aggressiveness=", "-high_capacity", "-cache_dir=", "-h",
      "-silent", "-nosplash", "0x", "AB", "oO", "in.wav", "-", "", "1e999", "nan"};
  cli_checks::expect_random_runs_end_cleanly(tested_enc(), pieces, 7);
}

// The lines after the run need the embedding core.
TEST(EncoderCli, EndOfRunLines) {
  TempDir dir;
  const std::string input = dir.file("in.wav");
  ASSERT_EQ(run_process(SNVL_MAKE_SAMPLE_PATH, {input, "-seconds=20"}).exit_code, 0);
  ProcessResult probe = run_enc({input, dir.file("probe.wav"), "12", "-nosplash"});
  if (core_missing(probe)) GTEST_SKIP() << "embedding core not built";

  ProcessResult silent = run_enc({input, dir.file("a.wav"), "0x12AB", "-silent", "-show_time", "-show_ram"});
  EXPECT_EQ(silent.exit_code, 0);
  EXPECT_EQ(silent.output, "");

  ProcessResult timed = run_enc({input, dir.file("b.wav"), "0x12AB", "-nosplash", "-show_time", "-show_ram"});
  cli_checks::expect_statistics_at_end(timed, "\n");
}

// An output that is the input under another name would destroy the input:
// the run stops before writing anything.
TEST(EncoderCli, RefusesToWriteOverItsInput) {
  TempDir dir;
  const std::string input = dir.file("in.wav");
  ASSERT_EQ(run_process(SNVL_MAKE_SAMPLE_PATH, {input, "-seconds=5"}).exit_code, 0);
  const std::vector<unsigned char> before = read_file_bytes(input);
  std::filesystem::create_hard_link(input, dir.file("link.wav"));
  for (const std::string& output : {dir.file("IN.WAV"), dir.path() + "/./in.wav", dir.file("link.wav")}) {
    ProcessResult r = run_enc({input, output, "0x12", "-nosplash"});
    EXPECT_EQ(r.exit_code, 22) << output;
    EXPECT_EQ(r.output, error_line(22)) << output;
    EXPECT_EQ(read_file_bytes(input), before) << output;
  }
}

// An existing output is replaced only once the new file is complete, and
// nothing else is left in the folder.
TEST(EncoderCli, ReplacesAnExistingOutput) {
  TempDir dir;
  const std::string input = dir.file("in.wav"), output = dir.file("out.wav");
  ASSERT_EQ(run_process(SNVL_MAKE_SAMPLE_PATH, {input, "-seconds=10"}).exit_code, 0);
  std::ofstream(output) << "an older file\n";
  ProcessResult r = run_enc({input, output, "0x12", "-silent"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(read_file_bytes(output).size(), read_file_bytes(input).size());
  EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"in.wav", "out.wav"}));
}
