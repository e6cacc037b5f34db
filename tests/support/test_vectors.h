// Vectors of the signal library for tests: made from standard vectors, or filled with
// deterministic noise. Header-only, so that each test binary builds it with its own precision.
#pragma once

#include <cstdint>
#include <vector>

#include "incl_real_func.h"
#include "test_random.h"

template <typename T>
RealVector* vector_of(const std::vector<T>& values) {
  RealVector* v = real_vector_new(static_cast<uint32_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) v->data[i] = static_cast<Real>(values[i]);
  return v;
}

// For a list written in place: vector_of({0.5, -0.5, 0}).
inline RealVector* vector_of(const std::vector<double>& values) { return vector_of<double>(values); }

// n values uniform in [-0.5, 0.5).
inline RealVector* noise_vector(uint32_t n, TestRandom random) {
  RealVector* v = real_vector_new(n);
  for (uint32_t i = 0; i < n; ++i) v->data[i] = static_cast<Real>(random.centred());
  return v;
}
