// Synthetic band envelopes for the demodulator and sync tests: a positive
// pulse train A of period 8 and an upper envelope B that equals A in blocks
// carrying a 1 and is A delayed by half a period in blocks carrying a 0, so
// that the lag profile has its maximum (1) or its minimum (0) at lag zero.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "incl_real_func.h"
#include "test_random.h"

namespace envelope_fixtures {

constexpr uint32_t kPeriod = 8;

inline double pulse(int64_t n) { return 1.2 + std::cos(2 * 3.14159265358979323846 * n / kPeriod); }

// Envelopes of n samples whose block i spans [first + i*length, first +
// (i+1)*length) and carries bits[i % bits.size()]; outside the blocks B = A.
struct Pair {
  RealVector* a;
  RealVector* b;
};

// noise adds a deterministic disturbance of that amplitude to B, so that
// decisions are not all equally sure.
inline Pair make_pair(uint32_t n, int64_t first, uint32_t length, const std::vector<int>& bits, double noise = 0) {
  Pair p{real_vector_new(n), real_vector_new(n)};
  TestRandom random(12345);
  for (uint32_t i = 0; i < n; ++i) {
    p.a->data[i] = pulse(i);
    int bit = 1;
    const int64_t rel = static_cast<int64_t>(i) - first;
    if (rel >= 0) bit = bits[static_cast<size_t>(rel / length) % bits.size()];
    const double disturbance = noise * random.centred();
    p.b->data[i] = (bit ? pulse(i) : pulse(static_cast<int64_t>(i) - kPeriod / 2)) + disturbance;
  }
  return p;
}

inline void free_pair(Pair* p) {
  real_vector_free(&p->a);
  real_vector_free(&p->b);
}

}  // namespace envelope_fixtures
