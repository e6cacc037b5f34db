// snvl_dec: finds and extracts a watermark payload from a recording.
// main turns the command line into settings, checks them in a fixed order,
// hands the run to decode_audio and prints the result line; every error ends
// here with its exit status.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dec_arguments.h"
#include "decode_audio.h"
#include "incl_config.h"
#include "incl_utils.h"
#include "result_selection.h"

namespace {

// Leading blanks and a sign, then the digits up to the first other character;
// no digits read as 0. Values beyond the 32-bit range saturate instead of
// wrapping, so that a huge size is rejected rather than taken for a small one.
int32_t read_payload_size(const char* text) {
  while (isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > INT32_MAX) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

void take_positional(const char* argument, unsigned* count) {
  switch ((*count)++) {
    case 0:
      input_path = argument;
      break;
    case 1:
      payload_bytes = read_payload_size(argument);
      if (payload_bytes == 0) raise_error(kPayloadSizeMissing);
      break;
    default:
      raise_error(kUnrecognizedParameter);
  }
}

void check_settings() {
  const Settings& s = settings;
  const uint32_t size = static_cast<uint32_t>(payload_bytes);  // a negative size counts as huge
  if (size == 0 || size > s.max_payload_bytes) raise_error(kPayloadSizeOutOfRange);
  if (!in_closed_range(s.time_stretch, s.time_stretch_min, s.time_stretch_max)) raise_error(kTimeStretchOutOfRange);
  if (!in_closed_range(s.aggressiveness, s.aggressiveness_min, s.aggressiveness_max))
    raise_error(kAggressivenessOutOfRange);
  if (!in_closed_range(s.density, s.density_min, s.density_max)) raise_error(kDensityOutOfRange);
  if (!s.tmp_file || s.tmp_file[0] == '\0') raise_error(kEmptyTemporaryFileName);
}

void run(int argc, char** argv) {
  walk_arguments(argc, argv, kModeDecoder, kSwitchSetDecoder, take_positional);
  check_settings();

  const uint64_t start = processor_time_us();
  decode_audio();
  // Each slice has printed its own outcome.
  if (!settings.slicing) {
    if (result_hex[0] != '\0')
      print_found_watermark();
    else
      print_flush("No watermark detected\n");
  }
  print_run_statistics(start);
}

}  // namespace

int main(int argc, char** argv) { return run_with_catch_point(run, argc, argv); }
