#include "incl_block_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "incl_config.h"
#include "incl_rate_plan.h"
#include "real.h"

namespace {

// The lengths that the embedder (float) and the decoder (double) used for a run,
// per mode. At 32000 Hz in high capacity with aggressiveness 2.56604 the largest
// shift is 357.5 samples but for the ratio's rounding: float makes it 358,
// double 357; in envelope samples both are 60.
struct Case {
  uint32_t input_rate;
  double density, aggressiveness;
  BlockLengths samples;
  uint32_t float_shift;  // the largest shift in the embedder's precision
  BlockLengths envelope;
};

void expect_runs(uint32_t high_capacity, const Case (&cases)[4]) {
  for (const Case& c : cases) {
    settings_reset();
    settings.density = c.density;
    settings.aggressiveness = c.aggressiveness;
    const RatePlan* row = rate_plan_find(c.input_rate, high_capacity);
    ASSERT_NE(row, nullptr);
    const BlockGeometry g = block_geometry_compute(row->processing_rate, row->envelope_step);
    const uint32_t shift = std::is_same<Real, float>::value ? c.float_shift : c.samples.shift;
    const std::string name = std::to_string(c.input_rate) + " Hz, density " + std::to_string(c.density);
    EXPECT_EQ(g.samples.block, c.samples.block) << name;
    EXPECT_EQ(g.samples.shift, shift) << name;
    EXPECT_EQ(g.samples.fade, c.samples.fade) << name;
    EXPECT_EQ(g.envelope.block, c.envelope.block) << name;
    EXPECT_EQ(g.envelope.shift, c.envelope.shift) << name;
    EXPECT_EQ(g.envelope.fade, c.envelope.fade) << name;
    EXPECT_EQ(g.envelope_step, row->envelope_step) << name;
    // what the rest of the run reads
    EXPECT_EQ(settings.block_length, c.samples.block) << name;
    EXPECT_EQ(settings.max_shift, shift) << name;
    EXPECT_EQ(settings.fade_length, c.samples.fade) << name;
  }
}

TEST(BlockGeometry, NormalModeRuns) {
  const Case cases[] = {
      {44100, 1.0, 1.5, {1500, 72, 60}, 72, {750, 36, 30}},   // the defaults
      {48000, 1.0, 1.5, {1306, 63, 52}, 63, {653, 32, 26}},   // 31.5 rounds away from zero
      {8000, 0.5, 3.0, {544, 104, 22}, 104, {544, 104, 22}},  // envelope step 1
      {32000, 1.5, 1.0, {3265, 70, 131}, 70, {1088, 23, 44}},
  };
  expect_runs(0, cases);
}

TEST(BlockGeometry, HighCapacityRuns) {
  const Case cases[] = {
      {44100, 1.0, 1.0, {3000, 96, 120}, 96, {750, 24, 30}},
      {48000, 0.7, 1.0, {2286, 104, 91}, 104, {572, 26, 23}},
      {32000, 1.0, 2.56604, {4354, 357, 174}, 358, {726, 60, 29}},
      {192000, 1.37, 2.5, {3579, 209, 143}, 209, {1193, 70, 48}},
  };
  expect_runs(1, cases);
}

TEST(BlockGeometry, GivenLengthsInEnvelopeSamples) {
  const BlockGeometry g = block_geometry_of({1500, 9, 6}, 4);
  EXPECT_EQ(g.samples.block, 1500u);
  EXPECT_EQ(g.envelope.block, 375u);
  EXPECT_EQ(g.envelope.shift, 2u);  // 2.25
  EXPECT_EQ(g.envelope.fade, 2u);   // 1.5 rounds away from zero
  EXPECT_EQ(g.envelope_step, 4u);
}

}  // namespace
