#include "incl_held_vector.h"

#include <gtest/gtest.h>

#include "incl_utils.h"

namespace {

// The holder leaves a vector in its registry while it lives and takes it out,
// on a normal exit and on a raised error alike; vectors it does not hold stay.
TEST(HeldVectors, ReleaseTheirVectorAtScopeExitAndWhenAnErrorIsRaised) {
  RealVector* kept = real_vector_new(3);
  for (const bool raise : {false, true}) {
    try {
      const HeldRealVector real(real_vector_new(100));
      const HeldIntVector ints(int_vector_new(5));
      EXPECT_EQ(real_vector_live_count(), 2u);
      EXPECT_EQ(real_vector_live_elements(), 103u);
      EXPECT_EQ(int_vector_live_count(), 1u);
      EXPECT_EQ(real->count, 100u);
      if (raise) raise_error(kOutOfMemory);
    } catch (const RaisedError& e) {
      EXPECT_TRUE(raise);
      EXPECT_EQ(e.code, 1u);
    }
    EXPECT_EQ(real_vector_live_count(), 1u) << "raised " << raise;
    EXPECT_EQ(real_vector_live_elements(), 3u);
    EXPECT_EQ(int_vector_live_count(), 0u);
    EXPECT_EQ(real_vector_newest(), kept);
    EXPECT_EQ(real_vector_peak_elements(), 103u);
  }
  real_vector_free(&kept);
}

// reset frees at once and holds the next vector; take hands the vector over
// and leaves nothing to free.
TEST(HeldVectors, ResetFreesEarlyAndTakeHandsTheVectorOver) {
  RealVector* taken = nullptr;
  {
    HeldRealVector held(real_vector_new(10));
    held.reset(real_vector_new(4));
    EXPECT_EQ(real_vector_live_count(), 1u);
    EXPECT_EQ(real_vector_live_elements(), 4u);
    HeldComplexVector band(complex_vector_new(6));
    EXPECT_EQ(real_vector_live_count(), 3u);
    band.reset();
    EXPECT_EQ(band.get(), nullptr);
    EXPECT_EQ(real_vector_live_count(), 1u);
    taken = held.take();
    EXPECT_EQ(held.get(), nullptr);
  }
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(real_vector_live_count(), 1u);
  EXPECT_EQ(taken->count, 4u);
  real_vector_free(&taken);
  EXPECT_EQ(real_vector_live_count(), 0u);
}

TEST(HeldVectors, AnAbsentVectorIsHarmless) {
  {
    const HeldRealVector none(nullptr);
    EXPECT_EQ(none.get(), nullptr);
  }
  EXPECT_EQ(real_vector_live_count(), 0u);
}

}  // namespace
