/*
 * Moves whole multi-channel signals between WAV files and per-channel sample vectors, and applies
 * vector operations channel by channel. Reading decodes the file stretch by stretch into a local
 * record that replaces the caller's only on success; writing hands the record to the WAV layer.
 * Operations that change a record build a new vector per channel and store it in the old one's
 * place, so a channel pointer taken earlier no longer belongs to the record. The length is taken
 * from channel 0, and code that walks several channels together relies on the others matching it.
 */
#include "incl_sound_file.h"

#include <algorithm>
#include <cstdlib>

#include "incl_utils.h"
#include "incl_wav_stream.h"

// Channel vectors the record already holds are overwritten without being released, so a caller
// reusing a record frees them first.
void sound_read_file(SoundRecord* sound, const char* path, WavStatus* status) {
  WavStream* stream = wav_stream_open(path, status);
  if (!stream) return;
  // The samples pass through a small buffer a stretch of frames at a time,
  // all channels together: the file's bytes are never in memory whole, and
  // they pass the cache once. The stream is not a registered vector: it is
  // closed also when a channel allocation raises.
  const WavImage* header = stream->image;
  const uint32_t channels = min_unsigned(header->channel_count, WAV_MAX_CHANNELS);
  const size_t frame_bytes = wav_frame_bytes(header);
  const uint32_t stretch = wav_stretch_frames(header);
  SoundRecord read{};
  read.format_code = header->format_code;
  read.sample_rate = header->sample_rate;
  read.bits_per_sample = header->bits_per_sample;
  read.channel_count = channels;
  read.channel_mask = header->channel_mask;
  uint8_t* bytes = nullptr;
  try {
    // Unset elements are enough: the loop below fills each one, and a failed read frees the
    // vectors undecoded.
    for (uint32_t c = 0; c < channels; ++c) read.channels[c] = real_vector_new_unset(stream->frames);
    // The buffer never exceeds the file: with a stretch of 4096 and 1000 frames of 4 bytes it
    // takes 4001. The extra byte keeps the size above zero for a file without frames, so null
    // means a failed allocation.
    bytes = static_cast<uint8_t*>(malloc(std::min<size_t>(stretch, stream->frames) * frame_bytes + 1));
    if (!bytes) *status = WAV_OUT_OF_MEMORY;
    for (uint32_t done = 0; bytes && done < stream->frames; done += stretch) {
      // The last stretch may be short: 10000 frames at 4096 a time are read as 4096, 4096 and
      // 1808.
      const uint32_t m = std::min(stretch, stream->frames - done);
      *status = wav_stream_read(stream, m, bytes);
      if (*status != WAV_OK) break;
      for (uint32_t c = 0; c < channels; ++c) wav_decode_channel(header, bytes, m, c, read.channels[c]->data + done);
    }
  } catch (...) {
    // Channel vectors made before the error are left to the registry; the buffer and stream are
    // not in it and must be released here.
    free(bytes);
    wav_stream_close(stream);
    throw;
  }
  free(bytes);
  wav_stream_close(stream);
  if (*status != WAV_OK) {
    // The count was set before any vector was made, so this reaches all of them.
    sound_free_channels(&read);
    return;
  }
  *sound = read;
}

WavStatus sound_write_file(const SoundRecord* sound, const char* path) { return wav_write_sound_file(sound, path); }

uint32_t sound_length(const SoundRecord* sound) {
  return sound->channel_count > 0 && sound->channels[0] ? sound->channels[0]->count : 0;
}

double sound_duration(const SoundRecord* sound) {
  if (sound->sample_rate == 0) return 0.0;
  return static_cast<double>(sound_length(sound)) / sound->sample_rate;
}

void sound_free_channels(SoundRecord* sound) {
  for (uint32_t c = 0; c < sound->channel_count && c < WAV_MAX_CHANNELS; ++c) real_vector_free(&sound->channels[c]);
  sound->channel_count = 0;
}

// An absent channel counts as length 0; a record with no channels or just one gives 1.
int sound_lengths_equal(const SoundRecord* sound) {
  uint32_t length = sound_length(sound);
  for (uint32_t c = 1; c < sound->channel_count; ++c) {
    uint32_t n = sound->channels[c] ? sound->channels[c]->count : 0;
    if (n != length) return 0;
  }
  return 1;
}

void sound_divide(SoundRecord* sound, Real value) {
  for (uint32_t c = 0; c < sound->channel_count; ++c) {
    RealVector* divided = real_vector_div_scalar(sound->channels[c], value);
    real_vector_free(&sound->channels[c]);
    sound->channels[c] = divided;
  }
}

// Averages the channels, so 0.5 and -0.1 give 0.2. Every channel must be present and at least as
// long as channel 0. The caller owns the result, which is a copy even for a single channel.
RealVector* sound_mixdown(const SoundRecord* sound) {
  if (sound->channel_count == 0) return nullptr;
  if (sound->channel_count == 1) return real_vector_copy(sound->channels[0]);
  uint32_t n = sound_length(sound);
  // Must start at zero, since the channels are summed into it.
  RealVector* mix = real_vector_new(n);
  for (uint32_t c = 0; c < sound->channel_count; ++c) {
    const Real* x = sound->channels[c]->data;
    for (uint32_t i = 0; i < n; ++i) mix->data[i] += x[i];
  }
  real_vector_scale_in_place(mix, Real(1) / static_cast<Real>(sound->channel_count));
  return mix;
}

void sound_copy(const SoundRecord* source, SoundRecord* destination) {
  *destination = *source;
  // Replaces the pointers shared by the assignment above with separate copies, so each record can
  // be freed on its own.
  for (uint32_t c = 0; c < source->channel_count; ++c) destination->channels[c] = real_vector_copy(source->channels[c]);
}

void sound_concat(const SoundRecord* first, const SoundRecord* second, SoundRecord* destination) {
  destination->channel_count = first->channel_count;
  for (uint32_t c = 0; c < first->channel_count; ++c) {
    // Channels that the second record lacks are joined with null; those it has beyond the first's
    // count are dropped.
    const RealVector* tail = c < second->channel_count ? second->channels[c] : nullptr;
    destination->channels[c] = real_vector_concat(first->channels[c], tail);
  }
}

void sound_tile(SoundRecord* sound, uint32_t k) {
  for (uint32_t c = 0; c < sound->channel_count; ++c) sound->channels[c] = real_vector_tile(sound->channels[c], k);
}

void sound_head(SoundRecord* sound, uint32_t n) {
  for (uint32_t c = 0; c < sound->channel_count; ++c) {
    // The limit is applied per channel, so a channel shorter than n is kept whole.
    RealVector* head = real_vector_head(sound->channels[c], min_unsigned(n, sound->channels[c]->count));
    real_vector_free(&sound->channels[c]);
    sound->channels[c] = head;
  }
}

void sound_tail(SoundRecord* sound, uint32_t n) {
  for (uint32_t c = 0; c < sound->channel_count; ++c) {
    RealVector* tail = real_vector_tail(sound->channels[c], min_unsigned(n, sound->channels[c]->count));
    real_vector_free(&sound->channels[c]);
    sound->channels[c] = tail;
  }
}

Real sound_peak(const SoundRecord* sound) {
  Real peak = 0;
  for (uint32_t c = 0; c < sound->channel_count; ++c) {
    Real p = real_vector_max_abs(sound->channels[c]);
    if (p > peak) peak = p;
  }
  return peak;
}

void sound_write_vector(const RealVector* vector, uint32_t sample_rate, uint32_t bits_per_sample, const char* path) {
  // Borrows the caller's vector, so this record must not be passed to sound_free_channels.
  SoundRecord mono = {};
  mono.format_code = WAV_FORMAT_PCM;
  mono.sample_rate = sample_rate;
  mono.bits_per_sample = bits_per_sample;
  mono.channel_count = 1;
  mono.channels[0] = const_cast<RealVector*>(vector);  // only read while writing
  sound_write_file(&mono, path);
}
