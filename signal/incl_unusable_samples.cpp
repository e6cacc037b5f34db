#include "incl_unusable_samples.h"

#include <cmath>
#include <new>

#include "incl_utils.h"

bool sample_is_usable(Real x) { return std::fabs(x) <= static_cast<Real>(kUsableSampleLimit); }  // NaN fails

void hold_unusable_samples(RealVector* v, HeldSamples* held) {
  Real* x = v->data;
  int any = 0;  // an int, so that the scan vectorises
  for (uint32_t i = 0; i < v->count; ++i) any |= !sample_is_usable(x[i]);
  if (!any) return;
  try {
    for (uint32_t i = 0; i < v->count; ++i) {
      if (sample_is_usable(x[i])) continue;
      if (held) {
        held->positions.push_back(i);
        held->values.push_back(x[i]);
      }
      x[i] = 0;
    }
  } catch (const std::bad_alloc&) {
    raise_error(kOutOfMemory);
  }
}

void restore_held_samples(RealVector* v, const HeldSamples& held) {
  for (size_t k = 0; k < held.positions.size(); ++k)
    if (held.positions[k] < v->count) v->data[held.positions[k]] = held.values[k];
}
