#include "input_conversion.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "incl_config.h"
#include "incl_utils.h"

extern char** environ;

namespace {

void print_info(const std::string& text) {
  if (!settings.silent) print_flush(text.c_str());
}

std::string format(const char* pattern, const char* a, const char* b = nullptr, const char* c = nullptr) {
  const int size = std::snprintf(nullptr, 0, pattern, a, b, c);
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(&text[0], text.size(), pattern, a, b, c);
  text.resize(static_cast<size_t>(size));
  return text;
}

void convert_with_ffmpeg(const char* path, DecimatedInput* input) {
  const char* program = settings.ffmpeg_path ? settings.ffmpeg_path : "./ffmpeg";
  // Shown to the user only; the program is started from the argument list.
  const std::string command =
      settings.ffmpeg_path
          ? format("\"%s\" -i \"%s\" -y -ar 44100 -vn \"%s\"", settings.ffmpeg_path, path, settings.tmp_file)
          : format("./ffmpeg  -i \"%s\" -y -ar 44100 -vn \"%s\"", path, settings.tmp_file);
  print_info(format("\nAttempting to convert '%s' into wave PCM 44.1 KHz using FFmpeg\n", path));
  print_info(format("Running external command:\n   %s\n\n", command.c_str()));
  print_info("******\n");

  const char* const argv[] = {program, "-i", path, "-y", "-ar", "44100", "-vn", settings.tmp_file, nullptr};
  const int status = run_program(argv);
  if (!settings.silent) std::printf("******\n\n");
  if (status != 0) raise_error(5);

  const WavStatus read_status = decimated_input_read(settings.tmp_file, input);
  std::remove(settings.tmp_file);
  if (read_status != 0) raise_error(6);
}

}  // namespace

int run_program(const char* const* argv) {
  std::fflush(stdout);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  // The converter must not read the decoder's input (a terminal, or the
  // front-end's pipe).
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void read_input_audio(const char* path, DecimatedInput* input) {
  FILE* probe = std::fopen(path, "rb");
  if (!probe) raise_error(2);
  std::fclose(probe);

  print_info(format("Reading input file '%s'... ", path));
  const WavStatus status = decimated_input_read(path, input);
  if (status == WAV_CANNOT_OPEN) raise_error(2);
  if (status != 0) convert_with_ffmpeg(path, input);

  if (!settings.silent) {
    std::printf("Done [%u Hz, %u bit, %u chan, %d sec]\n", input->sample_rate, input->bits_per_sample,
                input->channel_count, static_cast<int>(round_half_up(decimated_input_duration(input))));
    std::fflush(stdout);
  }
}
