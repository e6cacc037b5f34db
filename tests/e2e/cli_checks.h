// What the command-line tests of both programs check the same way: runs that must end with a
// given output, the checks of main with their codes and error lines, random argument vectors,
// and the statistics lines at the end of a run. program is the path of a program under test.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cli_args.h"
#include "cli_texts.h"
#include "run_process.h"
#include "temp_dir.h"
#include "tested_programs.h"

namespace cli_checks {

using cli_args::Args;
using cli_args::describe;

// One run in the folder dir (empty: the test's own working folder).
inline ProcessResult run_in(const std::string& program, const Args& args, const std::string& dir = "") {
  ProcessOptions options;
  options.working_dir = dir;
  return run_tested(program, args, options);
}

struct OutputCase {
  Args args;
  std::string output;
};

// Each run ends with exit status 0 and exactly its expected output.
inline void expect_outputs(const std::string& program, const std::vector<OutputCase>& cases) {
  for (const OutputCase& c : cases) {
    ProcessResult r = run_in(program, c.args);
    EXPECT_EQ(r.exit_code, 0) << describe(c.args);
    EXPECT_EQ(r.output, c.output) << describe(c.args);
  }
}

struct CheckCase {
  Args args;
  int code;
  bool banner;  // errors of the argument walk come before the banner
};

// Each run stops with the code as its exit status and the code's error line, after the banner
// where the check comes after it; with one of the quiet switches added, only the error line is left.
inline void expect_check_failures(const std::string& program, const std::string& banner,
                                  const std::vector<std::string>& quiet_switches, const std::vector<CheckCase>& cases) {
  for (const CheckCase& c : cases) {
    ProcessResult r = run_in(program, c.args);
    EXPECT_EQ(r.exit_code, c.code) << describe(c.args);
    EXPECT_EQ(r.output, (c.banner ? banner : "") + cli_texts::error_line(c.code)) << describe(c.args);
    if (!c.banner) continue;
    for (const std::string& quiet : quiet_switches) {
      Args args = c.args;
      args.push_back(quiet);
      ProcessResult q = run_in(program, args);
      EXPECT_EQ(q.exit_code, c.code) << describe(args);
      EXPECT_EQ(q.output, cli_texts::error_line(c.code)) << describe(args);
    }
  }
}

// No argument text may crash or hang the program: 60 random vectors glued from pieces (the
// tail appended to each) all end cleanly, in a folder of their own.
inline void expect_random_runs_end_cleanly(const std::string& program, const std::vector<std::string>& pieces,
                                           unsigned seed, const Args& tail = {}) {
  std::mt19937 random(seed);
  TempDir dir;
  ProcessOptions options;
  options.working_dir = dir.path();
  options.timeout_ms = 30000;
  for (int round = 0; round < 60; ++round) {
    Args args = cli_args::random_arguments(random, pieces);
    args.insert(args.end(), tail.begin(), tail.end());
    cli_args::expect_clean_end(run_tested(program, args, options), args);
  }
}

// A successful run under -show_time -show_ram ends, after the text before, with "Done in ...
// sec." and the peak memory of the signal vectors in Mb.
inline void expect_statistics_at_end(const ProcessResult& r, const std::string& before) {
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const size_t at = r.output.rfind(before + "Done in ");
  ASSERT_NE(at, std::string::npos) << r.output;
  const std::string tail = r.output.substr(at + before.size());
  EXPECT_NE(tail.find(" sec.\nPeak RAM consumed for signal vectors: "), std::string::npos) << tail;
  EXPECT_EQ(tail.substr(tail.size() - 4), " Mb\n") << tail;
}

}  // namespace cli_checks
