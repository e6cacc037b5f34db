#include "input_conversion.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "decoder_memory.h"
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

// Creates the file exclusively; a stopped run removes it from then on.
bool created(const std::string& name, bool* taken) {
  FILE* f = create_file_exclusively(name.c_str(), taken);
  if (!f) return false;
  std::fclose(f);
  remove_on_termination(name.c_str());
  return true;
}

// The converter's output file, created here so that no other run (and no
// file of the user's) can be under that name. A given name must be new;
// without one, a name of this run's own is made from the default.
std::string new_temporary_file(const char* input) {
  bool taken = false;
  if (settings.tmp_file != kDefaultTmpFile) {
    if (std::strcmp(settings.tmp_file, input) == 0 || same_existing_file(settings.tmp_file, input))
      raise_error(kSameSourceAndTarget);
    if (!created(settings.tmp_file, &taken)) raise_error(taken ? kTemporaryFileExists : kConversionFailed);
    return settings.tmp_file;
  }
  const std::string stem(kDefaultTmpFile, std::strlen(kDefaultTmpFile) - 4);  // without ".wav"
  for (unsigned n = 0; n < 1000; ++n) {
    const std::string name = stem + "_" + std::to_string(process_id()) + "_" + std::to_string(n) + ".wav";
    if (created(name, &taken)) return name;
    if (!taken) break;
  }
  raise_error(kConversionFailed);
}

void convert_with_ffmpeg(const char* path, DecimatedInput* input) {
  const std::string tmp = new_temporary_file(path);
  const char* program = settings.ffmpeg_path ? settings.ffmpeg_path : "./ffmpeg";
  // Shown to the user only; the program is started from the argument list.
  const std::string command =
      settings.ffmpeg_path
          ? format("\"%s\" -i \"%s\" -y -ar 44100 -vn \"%s\"", settings.ffmpeg_path, path, tmp.c_str())
          : format("./ffmpeg  -i \"%s\" -y -ar 44100 -vn \"%s\"", path, tmp.c_str());
  print_info(format("\nAttempting to convert '%s' into wave PCM 44.1 KHz using FFmpeg\n", path));
  print_info(format("Running external command:\n   %s\n\n", command.c_str()));
  print_info("******\n");

  const char* const argv[] = {program, "-i", path, "-y", "-ar", "44100", "-vn", tmp.c_str(), nullptr};
  const int status = run_program(argv);
  if (!settings.silent) std::printf("******\n\n");
  if (status != 0) {
    forget_on_termination(tmp.c_str());  // left as it is after a failed conversion
    raise_error(kConversionFailed);
  }

  WavStatus read_status = WAV_OK;
  try {
    check_decoder_memory(tmp.c_str());
    read_status = decimated_input_read(tmp.c_str(), input);
  } catch (...) {
    std::remove(tmp.c_str());  // also when memory runs out
    forget_on_termination(tmp.c_str());
    throw;
  }
  std::remove(tmp.c_str());
  forget_on_termination(tmp.c_str());
  if (read_status != WAV_OK) raise_error(kConvertedFileUnreadable);
}

}  // namespace

void read_input_audio(const char* path, DecimatedInput* input) {
  FILE* probe = std::fopen(path, "rb");
  if (!probe) raise_error(kInputUnreadable);
  std::fclose(probe);

  print_info(format("Reading input file '%s'... ", path));
  check_decoder_memory(path);
  const WavStatus status = decimated_input_read(path, input);
  if (status == WAV_CANNOT_OPEN) raise_error(kInputUnreadable);
  if (status != WAV_OK) convert_with_ffmpeg(path, input);

  if (!settings.silent) {
    std::printf("Done [%u Hz, %u bit, %u chan, %d sec]\n", input->sample_rate, input->bits_per_sample,
                input->channel_count, static_cast<int>(round_half_up(decimated_input_duration(input))));
    std::fflush(stdout);
  }
}
