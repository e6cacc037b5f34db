#include "input_conversion.h"

#include <cstdio>
#include <string>

#include "incl_config.h"
#include "incl_platform.h"
#include "incl_utils.h"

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

void convert_with_ffmpeg(const char* path, SoundRecord* record) {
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

  WavStatus read_status = 0;
  sound_read_file(record, settings.tmp_file, &read_status);
  std::remove(settings.tmp_file);
  if (read_status != 0) raise_error(6);
}

}  // namespace

void read_input_audio(const char* path, SoundRecord* record) {
  FILE* probe = std::fopen(path, "rb");
  if (!probe) raise_error(2);
  std::fclose(probe);

  print_info(format("Reading input file '%s'... ", path));
  WavStatus status = 0;
  sound_read_file(record, path, &status);
  if (status == WAV_CANNOT_OPEN) raise_error(2);
  if (status != 0) convert_with_ffmpeg(path, record);

  if (!settings.silent) {
    std::printf("Done [%u Hz, %u bit, %u chan, %d sec]\n", record->sample_rate, record->bits_per_sample,
                record->channel_count, static_cast<int>(round_half_up(record->channel_count ? sound_duration(record) : 0)));
    std::fflush(stdout);
  }
}
