#include "decoder_memory.h"

#include "incl_config.h"
#include "incl_memory_check.h"
#include "incl_rate_plan.h"

// Measured peaks lie below this: the file's samples as read and every channel
// in double precision, together, then per sample at the processing rate the
// decimated channels and one channel's band signals and envelopes.
uint64_t decoder_memory_needed(const WavImage* header, uint32_t high_capacity) {
  const uint64_t frames = wav_frame_count(header), channels = wav_channel_count(header);
  const RatePlan* plan = rate_plan_find(wav_sample_rate(header), high_capacity);
  const uint64_t processing_frames = frames / (plan ? plan->decimation : 1);
  return kRunBaseBytes + wav_data_size(header) + 8 * frames * channels + 64 * processing_frames;
}

void check_decoder_memory(const char* path) {
  WavStatus status = 0;
  WavImage* header = wav_read_header_file(path, &status);
  if (!header) return;
  const uint64_t needed = decoder_memory_needed(header, settings.high_capacity);
  wav_free(header);
  require_memory(needed);
}
