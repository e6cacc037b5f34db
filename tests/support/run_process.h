// Runs a program as a child process without a shell and collects its
// standard output and exit status, for tests that drive the built programs.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
  int exit_code = -1;   // the exit status; -1 when the child did not exit normally
  int term_signal = 0;  // the signal that ended the child, 0 when it exited
  bool timed_out = false;
  std::string output;  // standard output (and standard error when merged)
};

struct ProcessOptions {
  std::string working_dir;    // empty = the caller's
  bool merge_stderr = false;  // standard error into output, as the front-end sees it
  int timeout_ms = 120000;    // the child is killed after this long
};

// Runs program with the arguments (argv[0] is the program path itself).
// Standard input is /dev/null. The arguments are passed as they are, so any
// text (also empty or with spaces) arrives unchanged.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const ProcessOptions& options = ProcessOptions());
