// Tests on both paths of the vector kernels (incl_kernel_path.h). A test suite whose fixture
// derives from OnKernelPath, instantiated with SNVL_ON_BOTH_KERNEL_PATHS, runs each of its
// tests once on the plain path ("plain") and once on the wide one ("wide"); the wide run is
// skipped on a processor without it. The reset of the process-wide state after every test
// puts the best path back. Header-only: each test binary builds it with its own precision.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "incl_kernel_path.h"

enum class KernelPath { plain, wide };

// Sets the path for the rest of the test; false (and the plain path) when the
// processor has no wide path.
inline bool use_kernel_path(KernelPath path) {
  force_plain_kernels(path == KernelPath::plain);
  return path == KernelPath::plain || wide_kernels_available();
}

class OnKernelPath : public ::testing::TestWithParam<KernelPath> {
 protected:
  void SetUp() override {
    if (!use_kernel_path(GetParam())) GTEST_SKIP() << "this processor has no wide path";
  }
};

inline void PrintTo(KernelPath path, std::ostream* out) { *out << (path == KernelPath::plain ? "plain" : "wide"); }

inline std::string kernel_path_name(const ::testing::TestParamInfo<KernelPath>& info) {
  return info.param == KernelPath::plain ? "plain" : "wide";
}

#define SNVL_ON_BOTH_KERNEL_PATHS(suite)                                                            \
  INSTANTIATE_TEST_SUITE_P(Paths, suite, ::testing::Values(KernelPath::plain, KernelPath::wide), \
                           kernel_path_name)

// What run() returns on the plain path, then on the wide one; the wide path stays set.
template <typename Run>
auto on_both_kernel_paths(Run run) {
  use_kernel_path(KernelPath::plain);
  auto plain = run();
  use_kernel_path(KernelPath::wide);
  return std::make_pair(std::move(plain), run());
}

// Equal to the bit, zeros' signs and NaNs included.
template <typename T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}
