#include "sync_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "envelope_fixtures.h"
#include "incl_config.h"
#include "symbol_demodulator.h"

namespace {

using envelope_fixtures::free_pair;
using envelope_fixtures::make_pair;
using envelope_fixtures::Pair;

class SyncSearchTest : public ::testing::Test {
 protected:
  void TearDown() override { sync_candidates_free(&sync); }
  SyncCandidates sync{};
};

constexpr uint32_t kLength = 100, kMargin = 10, kLagRange = 10, kGroup = 16;

// The pilot pattern 1, 0, 1, 0, ... in blocks of block_length starting at
// lag_range + first_block (so the decoder's offset first_block reads block 0
// as its first symbol).
Pair pilot(uint32_t n, int64_t first_block, uint32_t block_length) {
  return make_pair(n, kLagRange + first_block, block_length, {1, 0}, 1.0);
}

// The share of the symbols that read the pilot as the candidate says: symbol
// s reads 1 on even blocks, parity 1 meaning that symbol 0 lies on one.
double pilot_agreement(const SyncCandidates& c, uint32_t i, const Pair& p) {
  const int32_t d = static_cast<int32_t>(c.stretch_steps->data[i]);
  const uint32_t length = kLength + d;
  const uint32_t margin = kMargin + static_cast<uint32_t>(std::lround(d * (double(kMargin) / kLength)));
  const uint32_t lag_range = kLagRange + static_cast<uint32_t>(std::lround(d * (double(kLagRange) / kLength)));
  const uint32_t count = p.a->count / length - 2;
  IntVector* bits = nullptr;
  RealVector* confidences = nullptr;
  demodulate_symbols(p.a, p.b, length, lag_range, margin, count, static_cast<uint32_t>(c.offsets->data[i]), &bits,
                     &confidences);
  const int first = c.parities->data[i] == 1 ? 1 : 0;
  uint32_t agreeing = 0;
  for (uint32_t s = 0; s < count; ++s) agreeing += bits->data[s] == (s % 2 == 0 ? first : 1 - first);
  int_vector_free(&bits);
  real_vector_free(&confidences);
  return static_cast<double>(agreeing) / count;
}

TEST_F(SyncSearchTest, TheBestCandidatesReadThePilotWithTheirParity) {
  // Block 0 at offset 0, at offset 35, and one block earlier (an odd block first).
  for (int64_t first_block : {0, 35, -65}) {
    Pair p = pilot(8000, first_block, kLength);
    sync = sync_search(p.a, p.b, kLength, kLagRange, kMargin, kGroup, 1.0);
    ASSERT_NE(sync.offsets, nullptr) << first_block;
    const uint32_t n = sync.offsets->count;
    for (RealVector* list : {sync.stretch_steps, sync.scores, sync.parities}) EXPECT_EQ(list->count, n);
    for (uint32_t i = 0; i < std::min(n, 3u); ++i) {
      EXPECT_EQ(sync.stretch_steps->data[i], 0);
      EXPECT_GT(pilot_agreement(sync, i, p), 0.8) << "first block " << first_block << ", candidate " << i;
    }
    sync_candidates_free(&sync);
    free_pair(&p);
  }
}

TEST_F(SyncSearchTest, FindsTheStretchOfStretchedAudio) {
  // Blocks of 103 samples: the audio plays 3 % slower.
  Pair p = pilot(12000, 0, kLength + 3);
  sync = sync_search(p.a, p.b, kLength, kLagRange, kMargin, kGroup, 1.05);
  ASSERT_NE(sync.offsets, nullptr);
  EXPECT_EQ(sync.stretch_steps->data[0], 3);
  EXPECT_GT(pilot_agreement(sync, 0, p), 0.8);
  free_pair(&p);
}

TEST_F(SyncSearchTest, WithoutTempoSearchOnlyTheUnstretchedStepIsDecided) {
  settings.slow_tempo_search = 0;
  settings.fast_tempo_search = 0;
  Pair p = pilot(12000, 0, kLength + 3);
  sync = sync_search(p.a, p.b, kLength, kLagRange, kMargin, kGroup, 1.05);
  if (sync.offsets) {
    for (uint32_t i = 0; i < sync.stretch_steps->count; ++i) EXPECT_EQ(sync.stretch_steps->data[i], 0);
  }
  free_pair(&p);
}

TEST_F(SyncSearchTest, NoSyncInSilenceOrInUnmarkedEnvelopes) {
  RealVector* zero = real_vector_new(8000);
  sync = sync_search(zero, zero, kLength, kLagRange, kMargin, kGroup, 1.0015);
  EXPECT_EQ(sync.offsets, nullptr);
  // B equal to A everywhere: every symbol reads 1, nothing alternates.
  Pair p = make_pair(8000, 0, kLength, {1});
  sync = sync_search(p.a, p.b, kLength, kLagRange, kMargin, kGroup, 1.0);
  EXPECT_EQ(sync.offsets, nullptr);
  free_pair(&p);
}

TEST_F(SyncSearchTest, LeavesItsInputsAndTheRegistryAsTheyWere) {
  Pair p = pilot(8000, 0, kLength);
  RealVector* a_copy = real_vector_copy(p.a);
  const uint32_t live = real_vector_live_count();
  const uint32_t live_int = int_vector_live_count();
  sync = sync_search(p.a, p.b, kLength, kLagRange, kMargin, kGroup, 1.02);
  ASSERT_NE(sync.offsets, nullptr);
  EXPECT_EQ(real_vector_live_count(), live + 4);  // the four result lists
  EXPECT_EQ(int_vector_live_count(), live_int);
  EXPECT_TRUE(real_vector_equal(a_copy, p.a));
  free_pair(&p);
}

// Short audio (fewer symbols than a group, an odd count) at the extreme
// settings: stretch 1.5 with the lag range and margin in the proportions of
// aggressiveness 3 and density 0.5 (lag range 0.19 and margin 0.04 symbol
// lengths at 8000 Hz), on a short symbol so that the test stays quick. At the
// largest stretch step (length 90, lag range 18, margin 3, offsets up to 99)
// the extra symbol of an odd count reads up to index 2*18 + 90*(n+1) + 99 - 4,
// past the 2*60 samples of padding; under the sanitizer every read must stay
// inside the data.
TEST_F(SyncSearchTest, ShortAudioAtTheExtremeSettingsStaysInsideTheData) {
  const uint32_t length = 60, lag_range = 12, margin = 2;
  for (uint32_t n : {725u, 815u, 905u}) {
    RealVector* a = real_vector_new(n);
    RealVector* b = real_vector_new(n);
    for (uint32_t i = 0; i < n; ++i) {
      a->data[i] = envelope_fixtures::pulse(i);
      b->data[i] = envelope_fixtures::pulse(i * 5 + (i / length) % 2 * 4);
    }
    sync = sync_search(a, b, length, lag_range, margin, 144, 1.5);
    sync_candidates_free(&sync);
    real_vector_free(&a);
    real_vector_free(&b);
  }
}

}  // namespace
