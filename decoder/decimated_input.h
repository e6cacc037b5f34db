// The decoder's input as it keeps it: the file's format and length, and every
// channel at the processing rate of the rate plan. The channels are read and
// decimated piece by piece, so the samples at the file's rate never all exist
// at once; each piece is filtered with enough context on both sides, on the
// same grid as decimate_channel, so the result equals decimating whole
// channels read into memory, bit for bit.
#pragma once

#include <cstdint>

#include "incl_rate_plan.h"
#include "incl_real_func.h"
#include "incl_wav.h"

struct DecimatedInput {
  uint32_t sample_rate;  // the file's
  uint32_t bits_per_sample;
  uint32_t channel_count;
  uint32_t frames;        // samples per channel at the file's rate
  const RatePlan* plan;   // for the file's rate and the mode; null without a row
  uint32_t length;        // samples per channel at the processing rate
  RealVector* channels[WAV_MAX_CHANNELS];  // only with a plan
};

// Reads the WAV file at path into input (which must be empty). Returns the
// status of the WAV reader; on failure input holds nothing. Without a plan
// for the file's rate only the format is taken. Out of memory raises kOutOfMemory.
WavStatus decimated_input_read(const char* path, DecimatedInput* input);
double decimated_input_duration(const DecimatedInput* input);  // seconds at the file's rate
// What reading holds at most beside the channels, for frames of frame_bytes.
uint64_t decimated_input_reading_bytes(uint32_t frame_bytes);
void decimated_input_free(DecimatedInput* input);

// fir_decimate with the rate plan's cut-off of a whole channel in memory, on
// the pieces that decimated_input_read uses: beside the input only one
// piece's filter output exists at a time.
RealVector* decimate_channel(const RealVector* x, int32_t cut_off, uint32_t rate, uint32_t factor);
