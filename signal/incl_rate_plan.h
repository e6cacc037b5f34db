// The rate plan shared by embedder and decoder: for every accepted input rate,
// the processing rate at which bands are split and blocks shifted, the
// decimation factor (input rate / processing rate) and the envelope step used
// by the lag search and the demodulator. Both programs must use the same rows,
// or the decoder looks for blocks of the wrong length.
#pragma once

#include <cstdint>

struct RatePlan {
  uint32_t input_rate;
  uint32_t processing_rate;
  uint32_t decimation;     // input_rate / processing_rate
  uint32_t envelope_step;  // follows processing_rate alone
};

// The row for the input rate in the given mode (high_capacity 0 or 1), or
// nullptr when the rate is not accepted in that mode (high capacity refuses
// 11025 and 8000 Hz; callers raise 14 for rates below 16000 Hz before they
// look up, and 8 for rates outside the plan).
const RatePlan* rate_plan_find(uint32_t input_rate, uint32_t high_capacity);

// 1 when the rate is one of the eleven input rates of the plan (either mode).
int rate_plan_accepts(uint32_t input_rate);
