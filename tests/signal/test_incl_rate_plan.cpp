/*
 * Checks the rate table that rate_plan_find searches by input rate and mode and that
 * rate_plan_accepts answers for by rate alone. One test holds each supported rate to the
 * arithmetic between its fields, the other pins chosen rows and refused rates.
 */
#include "incl_rate_plan.h"

#include <gtest/gtest.h>

// The rows must be self-consistent: a wrong factor or step silently breaks
// the match between embedder and decoder.
TEST(RatePlan, RowsAreConsistentInBothModes) {
  const uint32_t rates[] = {192000, 176400, 96000, 88200, 48000, 44100, 32000, 22050, 16000, 11025, 8000};
  // The 0 for an unlisted processing rate makes a row with a stray rate fail, unless its step is 0
  // too.
  auto step_of = [](uint32_t p) -> uint32_t {
    switch (p) {
      case 8000: return 1;
      case 9600: case 11025: return 2;
      case 16000: case 19200: return 3;
      case 22050: case 24000: return 4;
      case 32000: return 6;
      default: return 0;
    }
  };
  for (uint32_t mode = 0; mode < 2; ++mode) {
    for (uint32_t r : rates) {
      const RatePlan* row = rate_plan_find(r, mode);
      // Mode 1 has no row for 11025 and 8000, though mode 0 serves both.
      if (mode == 1 && r < 16000) {
        EXPECT_EQ(row, nullptr) << r;
        continue;
      }
      ASSERT_NE(row, nullptr) << r;
      EXPECT_EQ(row->input_rate, r);
      EXPECT_EQ(row->processing_rate * row->decimation, r) << r;
      EXPECT_EQ(row->envelope_step, step_of(row->processing_rate)) << r;
      EXPECT_EQ(rate_plan_accepts(r), 1);
    }
  }
}

TEST(RatePlan, KnownRowsAndRefusedRates) {
  struct Case { uint32_t rate, mode, p, s, k; };
  const Case cases[] = {
      {44100, 0, 11025, 4, 2}, {44100, 1, 22050, 2, 4}, {48000, 1, 24000, 2, 4},
      {32000, 0, 16000, 2, 3}, {32000, 1, 32000, 1, 6}, {192000, 0, 9600, 20, 2},
      {8000, 0, 8000, 1, 1},   {16000, 1, 16000, 1, 3},
  };
  for (const Case& c : cases) {
    const RatePlan* row = rate_plan_find(c.rate, c.mode);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->processing_rate, c.p);
    EXPECT_EQ(row->decimation, c.s);
    EXPECT_EQ(row->envelope_step, c.k);
  }
  // Lookup is exact: 44101 is not rounded to 44100.
  for (uint32_t r : {0u, 12000u, 44101u, 384000u}) {
    EXPECT_EQ(rate_plan_find(r, 0), nullptr) << r;
    EXPECT_EQ(rate_plan_find(r, 1), nullptr) << r;
    EXPECT_EQ(rate_plan_accepts(r), 0) << r;
  }
}
