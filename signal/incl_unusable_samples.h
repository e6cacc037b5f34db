// Input samples that no audio holds: NaN, infinities and values far beyond
// full scale (a damaged or hostile float file). Filtering spreads one such
// sample over seconds of its neighbours, so both programs compute as if it
// were 0; the embedder puts the input's own value back at exactly those
// samples of its output.
//
// The limit leaves float files ample headroom above full scale (1.0).
#pragma once

#include <cstdint>
#include <vector>

#include "incl_real_func.h"

constexpr double kUsableSampleLimit = 1000.0;

// Positions and values of the samples that were set to 0.
struct HeldSamples {
  std::vector<uint32_t> positions;
  std::vector<Real> values;
};

bool sample_is_usable(Real x);  // finite and within +/- kUsableSampleLimit

// Sets every unusable sample of the vector to 0; keeps them in held when it
// is given. Out of memory for held raises kOutOfMemory.
void hold_unusable_samples(RealVector* v, HeldSamples* held);

// Writes the held values back at their positions (those inside the vector).
void restore_held_samples(RealVector* v, const HeldSamples& held);
