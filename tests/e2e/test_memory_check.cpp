// A run that cannot fit into memory (here: into an address-space limit) ends
// with error 1 before its large allocations; one that fits runs as usual.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "temp_dir.h"
#include "watermark_runs.h"
#include "wav_bytes.h"

// Runs the embedder and the decoder as child processes under one address-space limit, once on a
// huge file and once on a small one, and compares exit codes. A shell sets the limit and then
// becomes the program, so the test process itself stays unlimited. For the runs that must fail,
// peak resident size shows how early they stopped.
extern char** environ;

namespace {

struct LimitedRun {
  // Stays -1 when the spawn fails or a signal ends the child, so it matches neither expected code.
  int exit_code = -1;
  long peak_kb = 0;  // largest resident size
};

// The program under an address-space limit of limit_kb, output discarded.
LimitedRun run_limited(const std::vector<std::string>& command, long limit_kb) {
  // The last "sh" fills $0, so "$@" starts at the program's path; exec keeps the pid, so wait4
  // reports on the program itself.
  std::vector<std::string> args = {"/bin/sh", "-c", "ulimit -v " + std::to_string(limit_kb) + "; exec \"$@\"", "sh"};
  args.insert(args.end(), command.begin(), command.end());
  std::vector<char*> argv;
  // These pointers go into the strings of args, which must not change until posix_spawn returns.
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  LimitedRun run;
  const int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  run.peak_kb = usage.ru_maxrss;
  return run;
}

}  // namespace

TEST(MemoryCheck, ARunBeyondTheLimitEndsWithOneBeforeReadingTheSamples) {
  TempDir dir;
  const std::string huge = dir.file("huge.wav");
  write_sparse_wav(huge, 2, 800000000);  // 800 MB of samples, held as a hole
  const std::string small = dir.file("small.wav"), marked = dir.file("marked.wav");
  ASSERT_EQ(watermark_runs::make_sample(small, {"-seconds=20", "-channels=2", "-seed=71"}), "");
  const long limit_kb = 1500000;
  struct Case {
    const char* what;
    std::vector<std::string> command;
    int code;
  };
  // Order matters: the last case decodes the file that the third one writes.
  const Case cases[] = {
      {"embedder, too large", {SNVL_ENC_PATH, huge, dir.file("out.wav"), "AB", "-nosplash"}, 1},
      {"decoder, too large", {SNVL_DEC_PATH, huge, "1", "-nosplash"}, 1},
      {"embedder, fits", {SNVL_ENC_PATH, small, marked, "AB", "-nosplash"}, 0},
      {"decoder, fits", {SNVL_DEC_PATH, marked, "1", "-nosplash"}, 0},
  };
  for (const Case& c : cases) {
    const LimitedRun r = run_limited(c.command, limit_kb);
    EXPECT_EQ(r.exit_code, c.code) << c.what;
    if (c.code == 1) {
      // 200000 kB is about a quarter of the 800 MB of samples.
      EXPECT_LT(r.peak_kb, 200000) << c.what << ": the samples were read first";
    }
  }
}
