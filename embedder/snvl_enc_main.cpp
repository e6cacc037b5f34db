// snvl_enc: embeds a hexadecimal payload into every channel of a WAV file.
// main turns the command line into settings, checks them in a fixed order and
// hands the run to encode_audio; every error ends here with its exit status.
#include <cstring>

#include "enc_arguments.h"
#include "encode_audio.h"
#include "incl_config.h"
#include "incl_utils.h"

namespace {

// A leading "0x" is dropped only where it leaves whole bytes behind.
const char* strip_hex_prefix(const char* text) {
  size_t length = strlen(text);
  if (length > 2 && length % 2 == 0 && text[0] == '0' && text[1] == 'x') return text + 2;
  return text;
}

void take_positional(const char* argument, unsigned* count) {
  switch ((*count)++) {
    case 0:
      input_path = argument;
      break;
    case 1:
      output_path = argument;
      break;
    case 2: {
      const char* hex = strip_hex_prefix(argument);
      if (!is_hex_string(hex)) raise_error(kInvalidHexPayload);
      payload_hex = hex;
      break;
    }
    default:
      raise_error(kUnrecognizedParameter);
  }
}

void check_settings() {
  const Settings& s = settings;
  if (!in_closed_range(s.aggressiveness, s.aggressiveness_min, s.aggressiveness_max))
    raise_error(kAggressivenessOutOfRange);
  if (!in_closed_range(s.density, s.density_min, s.density_max)) raise_error(kDensityOutOfRange);
  // An empty payload would reach the run with 0 bytes, which no decoder can search for.
  if (!payload_hex || payload_hex[0] == '\0') raise_error(kPayloadNotWholeBytes);
  const size_t digits = strlen(payload_hex);
  if (digits % 2 != 0) raise_error(kPayloadNotWholeBytes);
  if (digits / 2 > settings.max_payload_bytes) raise_error(kPayloadTooLong);
  if (digits >= 62 && !settings.high_capacity) raise_error(kPayloadTooLongForNormalMode);
  if (digits >= 42 && !settings.high_capacity && !settings.silent)
    print_flush("WARNING: Consider using 'high capacity' mode for watermark payloads longer than 20 bytes.\n");
}

void run(int argc, char** argv) {
  walk_arguments(argc, argv, kModeEmbedder, kSwitchSetEmbedder, take_positional);
  check_settings();

  const uint64_t start = processor_time_us();
  encode_audio();
  print_run_statistics(start);
}

}  // namespace

int main(int argc, char** argv) { return run_with_catch_point(run, argc, argv); }
