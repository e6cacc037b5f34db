// A whole multi-channel signal in memory: one registered RealVector per
// channel, samples scaled to -1..1, read from and written to WAV files through
// the WAV layer, and a few channel-wise operations.
//
// The record has no constructor: its owner starts it zeroed. Channel vectors
// are registered, so an error anywhere releases them with all other vectors.
// Reading and writing report WAV statuses and raise nothing themselves.
#pragma once

#include <cstdint>

#include "incl_real_func.h"
#include "incl_wav.h"

struct SoundRecord {
  uint32_t format_code;  // 1 integer PCM, 3 IEEE float
  uint32_t sample_rate;
  uint32_t bits_per_sample;
  uint32_t channel_count;
  uint32_t channel_mask;  // speaker mask of extensible files, else 0
  RealVector* channels[WAV_MAX_CHANNELS];
};

// On failure the record is left as it was.
void sound_read_file(SoundRecord* sound, const char* path, WavStatus* status);
WavStatus sound_write_file(const SoundRecord* sound, const char* path);  // 0, 901 or 907
uint32_t sound_length(const SoundRecord* sound);  // 0 without channel 0
double sound_duration(const SoundRecord* sound);  // seconds; 0 at sample rate 0
void sound_free_channels(SoundRecord* sound);
int sound_lengths_equal(const SoundRecord* sound);

void sound_divide(SoundRecord* sound, Real value);
RealVector* sound_mixdown(const SoundRecord* sound);  // null without channels
void sound_copy(const SoundRecord* source, SoundRecord* destination);
// destination gets the first's channel count and the joined channels, nothing else
void sound_concat(const SoundRecord* first, const SoundRecord* second, SoundRecord* destination);
// The old vectors stay registered: a caller may still hold them.
void sound_tile(SoundRecord* sound, uint32_t k);
void sound_head(SoundRecord* sound, uint32_t n);  // n not above the length
void sound_tail(SoundRecord* sound, uint32_t n);  // n not above the length
Real sound_peak(const SoundRecord* sound);
// A mono integer-PCM file; the status is not reported.
void sound_write_vector(const RealVector* vector, uint32_t sample_rate, uint32_t bits_per_sample,
                        const char* path);
