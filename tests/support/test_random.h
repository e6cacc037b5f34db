// The tests' deterministic random numbers: one linear congruential generator, so that a test
// sees the same sequence on every machine and standard library (the standard distributions
// differ between libraries).
#pragma once

#include <cstdint>

class TestRandom {
 public:
  explicit TestRandom(uint32_t seed) : state_(seed) {}
  // A start state spread from a small seed (0, 1, 2, ... give unrelated sequences).
  static TestRandom spread(uint32_t seed) { return TestRandom(seed * 2654435761u + 1); }

  uint32_t next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_;
  }
  // Uniform in [0, 1), from the top 24 bits of the next state.
  double unit() { return (next() >> 8) * (1.0 / 16777216.0); }
  // Uniform in [-0.5, 0.5).
  double centred() { return unit() - 0.5; }

 private:
  uint32_t state_;
};
