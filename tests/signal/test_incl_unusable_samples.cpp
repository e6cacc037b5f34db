/*
 * Checks the rule that splits samples into usable and unusable, and the pair of calls that takes
 * the unusable ones out of a vector and later puts them back. hold_unusable_samples zeroes them in
 * place and notes where they stood; restore_held_samples then writes the noted values at the same
 * positions of a second vector.
 */
#include "incl_unusable_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using UnusableSamples = ::testing::Test;

// Compares bit patterns, because a NaN is unequal to itself and an ordinary comparison would
// reject one that was restored correctly.
bool same_bits(Real a, Real b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(UnusableSamples, NonFiniteAndFarBeyondFullScaleAreUnusable) {
  const Real inf = std::numeric_limits<Real>::infinity();
  const Real limit = static_cast<Real>(kUsableSampleLimit);
  struct Case {
    Real value;
    bool usable;
  };
  // The limit itself still counts as usable with either sign; twice the limit does not.
  const Case cases[] = {
      {0, true},       {Real(0.5), true},  {Real(-1), true},     {Real(1.5), true},   {limit, true},
      {-limit, true},  {limit * 2, false}, {-limit * 2, false},  {Real(1e30), false}, {inf, false},
      {-inf, false},   {std::numeric_limits<Real>::quiet_NaN(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(sample_is_usable(c.value), c.usable) << c.value;
}

TEST_F(UnusableSamples, HeldSamplesAreZeroedAndComeBackExactly) {
  const Real nan = std::numeric_limits<Real>::quiet_NaN(), inf = std::numeric_limits<Real>::infinity();
  const std::vector<Real> input = {Real(0.25), nan, Real(-0.5), inf, Real(1e30), -inf, Real(0.75)};
  RealVector* v = real_vector_new(static_cast<uint32_t>(input.size()));
  std::copy(input.begin(), input.end(), v->data);
  HeldSamples held;
  hold_unusable_samples(v, &held);
  EXPECT_EQ(held.positions, (std::vector<uint32_t>{1, 3, 4, 5}));
  EXPECT_EQ(std::vector<Real>(v->data, v->data + v->count),
            (std::vector<Real>{Real(0.25), 0, Real(-0.5), 0, 0, 0, Real(0.75)}));

  // A longer output (the embedder's is up to S - 1 samples longer) gets them back.
  RealVector* out = real_vector_new(v->count + 3);
  std::copy(v->data, v->data + v->count, out->data);
  restore_held_samples(out, held);
  for (uint32_t i = 0; i < v->count; ++i) EXPECT_TRUE(same_bits(out->data[i], input[i])) << i;

  // Without a place to keep them they are only zeroed; a clean vector is untouched.
  std::copy(input.begin(), input.end(), v->data);
  hold_unusable_samples(v, nullptr);
  for (uint32_t i = 0; i < v->count; ++i) EXPECT_TRUE(sample_is_usable(v->data[i])) << i;
  // By now v holds usable values only, so holding again records no position.
  HeldSamples none;
  hold_unusable_samples(v, &none);
  EXPECT_TRUE(none.positions.empty());
  real_vector_free(&v);
  real_vector_free(&out);
}

}  // namespace
