// The decoder's temporary file of a conversion as users meet it: two runs at
// once in one folder, a run that runs out of memory, a run that is stopped.
// A small script stands in for FFmpeg: it copies "<input>.wav" to its output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"
#include "watermark_runs.h"
#include "wav_bytes.h"

extern char** environ;

namespace {

using watermark_runs::Args;
using watermark_runs::Decoded;

void write_text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The converter: copies "<input>.wav" (its second argument) to its output
// (the seventh), then runs the given lines.
std::string converter(const TempDir& dir, const std::string& after_copy) {
  const std::string path = dir.file("converter.sh");
  write_text(path, "#!/bin/sh\ncp --sparse=always \"$2.wav\" \"$7\"\n" + after_copy + "\n");
  EXPECT_EQ(chmod(path.c_str(), 0700), 0);
  return path;
}

// A recording that is no WAV file, with the WAV file the converter makes of it.
std::string recording(const TempDir& dir, const std::string& name, const std::string& wav) {
  const std::string path = dir.file(name);
  write_text(path, "not a wave file");
  EXPECT_EQ(std::rename(wav.c_str(), (path + ".wav").c_str()), 0);
  return path;
}

std::string marked(const TempDir& dir, const std::string& name, const std::string& hex, unsigned seed) {
  const std::string clean = dir.file(name + ".clean.wav"), out = dir.file(name + ".marked.wav");
  EXPECT_EQ(watermark_runs::make_sample(clean, {"-seconds=20", "-channels=1", "-seed=" + std::to_string(seed)}), "");
  EXPECT_EQ(watermark_runs::embed(clean, out, hex), "");
  std::remove(clean.c_str());
  return out;
}

std::string shown_temporary_file(const std::string& output) {
  std::smatch m;
  return std::regex_search(output, m, std::regex("-vn \"([^\"]*)\"")) ? m[1].str() : "";
}

}  // namespace

// Each run converts into a file of its own and reads its own payload.
TEST(ConversionFiles, TwoRunsAtOnceInOneFolderKeepApart) {
  TempDir dir;
  const std::string a = recording(dir, "a.mp3", marked(dir, "a", "AAAA", 61));
  const std::string b = recording(dir, "b.mp3", marked(dir, "b", "BBBB", 62));
  const std::string script = converter(dir, "sleep 1");  // both conversions overlap
  const std::vector<std::string> before = folder_entries(dir.path());

  Decoded da, db;
  std::thread ta([&] { da = watermark_runs::decode(a, 2, {"-ffmpeg_path=" + script}, dir.path()); });
  std::thread tb([&] { db = watermark_runs::decode(b, 2, {"-ffmpeg_path=" + script}, dir.path()); });
  ta.join();
  tb.join();
  EXPECT_TRUE(da.found_exactly("AAAA")) << da.process.output;
  EXPECT_TRUE(db.found_exactly("BBBB")) << db.process.output;
  const std::string ta_file = shown_temporary_file(da.process.output), tb_file = shown_temporary_file(db.process.output);
  EXPECT_NE(ta_file, "");
  EXPECT_NE(ta_file, tb_file);
  EXPECT_EQ(folder_entries(dir.path()), before);
}

// Running out of memory while the converted file is read still deletes it.
TEST(ConversionFiles, OutOfMemoryDeletesTheConvertedFile) {
  TempDir dir;
  // 16-bit mono with 600 MB of samples, held as a hole: far more than a
  // 1.5 GB address space holds once the samples are taken as doubles.
  const std::string big = dir.file("big.wav");
  write_sparse_wav(big, 1, 600000000);
  const std::string input = recording(dir, "long.mp3", big);
  const std::string script = converter(dir, "");
  const std::vector<std::string> before = folder_entries(dir.path());

  ProcessOptions options;
  options.working_dir = dir.path();
  const ProcessResult r = run_process(
      "/bin/sh", {"-c", "ulimit -v 1500000; exec \"$0\" \"$@\"", SNVL_DEC_PATH, input, "2", "-nosplash",
                  "-ffmpeg_path=" + script},
      options);
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_EQ(folder_entries(dir.path()), before);
}

// A run stopped while its converter hangs ends the converter and removes the
// temporary file, then ends by that signal.
TEST(ConversionFiles, AStoppedRunEndsItsConverterAndRemovesTheFile) {
  for (int stop : {SIGTERM, SIGINT}) {
    TempDir dir;
    const std::string input = recording(dir, "rec.mp3", marked(dir, "rec", "CC", 63));
    const std::string pid_file = dir.file("converter.pid");
    const std::string script = converter(dir, "echo $$ > '" + pid_file + "'\nexec sleep 60");
    const std::vector<std::string> before = folder_entries(dir.path());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    const std::string ffmpeg = "-ffmpeg_path=" + script;
    const char* argv[] = {SNVL_DEC_PATH, input.c_str(), "1", "-nosplash", ffmpeg.c_str(), nullptr};
    pid_t decoder = 0;
    ASSERT_EQ(posix_spawn(&decoder, SNVL_DEC_PATH, &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    pid_t converter_pid = 0;
    for (int i = 0; i < 200 && converter_pid == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::ifstream(pid_file) >> converter_pid;
    }
    ASSERT_GT(converter_pid, 0) << "the converter did not start";
    kill(decoder, stop);
    int status = 0;
    ASSERT_EQ(waitpid(decoder, &status, 0), decoder);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == stop) << status;
    const bool converter_gone = kill(converter_pid, 0) != 0 && errno == ESRCH;
    EXPECT_TRUE(converter_gone) << "signal " << stop;
    if (!converter_gone) kill(converter_pid, SIGKILL);
    std::vector<std::string> expected = before;
    expected.push_back("converter.pid");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder_entries(dir.path()), expected) << "signal " << stop;
  }
}
