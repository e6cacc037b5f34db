// Argument vectors for the command-line tests: printing them in failure
// messages, making random ones, and judging how a run with them ended.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "run_process.h"

namespace cli_args {

using Args = std::vector<std::string>;

inline std::string describe(const Args& args) {
  std::string text;
  for (const std::string& a : args) text += "[" + a + "] ";
  return text;
}

// A run that reached a core which has not been built yet.
inline bool core_missing(const ProcessResult& r) { return r.output.find("is not built yet") != std::string::npos; }

// Up to five arguments, each glued from up to three pieces: switch names and
// values given by the caller, or random bytes (anything but the terminator).
inline Args random_arguments(std::mt19937& random, const std::vector<std::string>& pieces) {
  Args args;
  for (int i = static_cast<int>(random() % 6); i > 0; --i) {
    std::string argument;
    for (int p = static_cast<int>(random() % 3); p >= 0; --p) {
      if (random() % 2)
        argument += pieces[random() % pieces.size()];
      else
        for (int b = static_cast<int>(random() % 8); b > 0; --b) argument += static_cast<char>(1 + random() % 255);
    }
    args.push_back(argument);
  }
  return args;
}

// Whatever the arguments, the program ends by itself with one of its codes
// and a complete last line.
inline void expect_clean_end(const ProcessResult& r, const Args& args) {
  EXPECT_FALSE(r.timed_out) << describe(args);
  EXPECT_EQ(r.term_signal, 0) << describe(args);
  EXPECT_TRUE(r.exit_code <= 29 || (r.exit_code >= 100 && r.exit_code <= 103)) << r.exit_code << describe(args);
  EXPECT_TRUE(r.output.empty() || r.output.back() == '\n') << describe(args);
}

}  // namespace cli_args
