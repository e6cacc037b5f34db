// snvl_enc's command line as a user meets it: usage, help, banner, every
// check with its exit status and message, and the lines at the end of a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cli_args.h"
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
  ProcessOptions options;
  options.working_dir = dir;
  return run_tested(tested_enc(), args, options);
}

std::string digits(size_t n) { return std::string(n, 'A'); }

// Codes that main raises itself: a run that passes the checks ends otherwise.
const std::set<int> kCheckCodes = {3, 11, 18, 19, 21, 24, 25};

}  // namespace

TEST(EncoderCli, UsageWithFewerThanTwoArguments) {
  // The single argument is not parsed, so -silent still shows the banner.
  for (const Args& args : {Args{}, Args{"song.wav"}, Args{"-silent"}, Args{"-bogus"}}) {
    ProcessResult r = run_enc(args);
    EXPECT_EQ(r.exit_code, 0) << describe(args);
    EXPECT_EQ(r.output, enc_banner() + enc_usage()) << describe(args);
  }
}

TEST(EncoderCli, HelpShowsCurrentValuesWithoutBanner) {
  struct Case {
    Args args;
    std::string expected;
  };
  const Case cases[] = {
      {{"-h", "x"}, enc_usage()},
      {{"in.wav", "out.wav", "0x12", "-help"}, enc_usage()},
      {{"-density=0.7", "-?"}, enc_usage("0.7")},
      {{"-aggressiveness=2.5", "-high_capacity", "-h", "-density=1.2"}, enc_usage("1.0", "2.5")},
      {{"-high_capacity", "-h", "-bogus"}, enc_usage("1.0", "1.0")},
      {{"-silent", "-nosplash", "-h"}, enc_usage()},
  };
  for (const Case& c : cases) {
    ProcessResult r = run_enc(c.args);
    EXPECT_EQ(r.exit_code, 0) << describe(c.args);
    EXPECT_EQ(r.output, c.expected) << describe(c.args);
  }
}

TEST(EncoderCli, ChecksFailInOrderWithTheirMessages) {
  struct Case {
    Args args;
    int code;
    bool banner;  // errors of the argument walk come before the banner
  };
  const Case cases[] = {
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
  };
  for (const Case& c : cases) {
    ProcessResult r = run_enc(c.args);
    EXPECT_EQ(r.exit_code, c.code) << describe(c.args);
    EXPECT_EQ(r.output, (c.banner ? enc_banner() : "") + error_line(c.code)) << describe(c.args);
    // -nosplash leaves only the error line; -silent hides the banner too.
    if (!c.banner) continue;
    for (const char* quiet : {"-nosplash", "-SILENT"}) {
      Args args = c.args;
      args.push_back(quiet);
      ProcessResult q = run_enc(args);
      EXPECT_EQ(q.exit_code, c.code) << describe(args);
      EXPECT_EQ(q.output, error_line(c.code)) << describe(args);
    }
  }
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
  std::mt19937 random(7);
  TempDir dir;
  ProcessOptions options;
  options.working_dir = dir.path();
  options.timeout_ms = 30000;
  for (int round = 0; round < 60; ++round) {
    Args args = cli_args::random_arguments(random, pieces);
    cli_args::expect_clean_end(run_tested(tested_enc(), args, options), args);
  }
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
  ASSERT_EQ(timed.exit_code, 0) << timed.output;
  const size_t done = timed.output.rfind("\nDone in ");
  ASSERT_NE(done, std::string::npos) << timed.output;
  const std::string tail = timed.output.substr(done + 1);
  EXPECT_NE(tail.find(" sec.\nPeak RAM consumed for signal vectors: "), std::string::npos) << tail;
  EXPECT_EQ(tail.substr(tail.size() - 4), " Mb\n") << tail;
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
