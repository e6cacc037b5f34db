#include "embedder_memory.h"

#include "incl_config.h"
#include "incl_memory_check.h"
#include "incl_rate_plan.h"

// Measured peaks lie below this: the file's samples as read, every channel in
// single precision, the output's samples as written, one channel's result at
// the input rate, and per sample at the processing rate one channel's bands.
uint64_t embedder_memory_needed(const WavImage* header, uint32_t high_capacity, uint32_t output_sample_bytes) {
  const uint64_t frames = wav_frame_count(header), samples = frames * wav_channel_count(header);
  const RatePlan* plan = rate_plan_find(wav_sample_rate(header), high_capacity);
  const uint64_t processing_frames = frames / (plan ? plan->decimation : 1);
  const uint64_t output_bytes = samples * (output_sample_bytes ? output_sample_bytes : wav_bytes_per_sample(header));
  return kRunBaseBytes + wav_data_size(header) + output_bytes + 4 * samples + 4 * frames + 32 * processing_frames;
}

uint64_t check_embedder_memory(const char* path) {
  WavStatus status = 0;
  WavImage* header = wav_read_header_file(path, &status);
  if (!header) return 0;
  const uint64_t needed = embedder_memory_needed(header, settings.high_capacity, settings.output_sample_bytes);
  wav_free(header);
  require_memory(needed);
  return needed;
}
