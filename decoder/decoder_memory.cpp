#include "decoder_memory.h"

#include <algorithm>
#include <cmath>

#include "decimated_input.h"
#include "incl_config.h"
#include "incl_memory_check.h"
#include "incl_rate_plan.h"

// Measured peaks lie below this: while reading, one piece of the file's
// frames with its context; then per sample at the processing rate the
// decimated channels, and one channel's band signals and envelopes over what
// one analysis covers (the whole audio, or one slice).
uint64_t decoder_memory_needed(const WavImage* header, uint32_t high_capacity) {
  const uint64_t frames = wav_frame_count(header), channels = wav_channel_count(header);
  const RatePlan* plan = rate_plan_find(wav_sample_rate(header), high_capacity);
  const uint64_t processing_frames = frames / (plan ? plan->decimation : 1);
  double analysed = static_cast<double>(processing_frames);
  if (plan && settings.slicing && settings.slice_length >= 0)
    analysed = std::min(analysed, std::floor(settings.slice_length * plan->processing_rate));
  const uint64_t reading = decimated_input_reading_bytes(static_cast<uint32_t>(channels * wav_bytes_per_sample(header)));
  return kRunBaseBytes + reading + 8 * processing_frames * channels + 64 * static_cast<uint64_t>(analysed);
}

void check_decoder_memory(const char* path) {
  WavStatus status = 0;
  WavImage* header = wav_read_header_file(path, &status);
  if (!header) return;
  const uint64_t needed = decoder_memory_needed(header, settings.high_capacity);
  wav_free(header);
  require_memory(needed);
}
