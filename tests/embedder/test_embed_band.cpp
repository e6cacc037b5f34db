#include "embed_band.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "incl_utils.h"
#include "kernel_paths.h"
#include "test_random.h"

namespace {

using EmbedBand = ::testing::Test;
class LagProfile : public OnKernelPath {};

// Z blocks of length U, largest shift A and fade L (in samples), envelopes at step k.
BlockPlan blocks_of(uint32_t U, uint32_t A, uint32_t L, uint32_t k, uint32_t Z, uint32_t m = 0, uint32_t h = 0) {
  return {block_geometry_of({U, A, L}, k), Z, m, h};
}

int32_t lag_of(std::vector<Real> profile, int want_maximum) {
  const uint32_t u = static_cast<uint32_t>(profile.size() / 2);
  return choose_block_lag(profile.data(), u, want_maximum);
}

}  // namespace

SNVL_ON_BOTH_KERNEL_PATHS(LagProfile);

TEST_F(EmbedBand, CrossfadeWindowShapeAndOverlap) {
  RealVector* w = crossfade_window(10, 2);
  const double expected[] = {0, 1.0 / 7, 4.0 / 7, 1, 1, 1, 1, 1, 1, 1, 1, 6.0 / 7, 3.0 / 7, 0};
  ASSERT_EQ(w->count, 14u);
  for (uint32_t i = 0; i < 14; ++i) EXPECT_NEAR(w->data[i], expected[i], 1e-6) << i;
  real_vector_free(&w);

  // Neighbouring blocks overlap by 2L samples: fade-out plus fade-in must be 1.
  for (uint32_t L : {1u, 7u, 60u, 120u}) {
    const uint32_t U = 25 * L;
    w = crossfade_window(U, L);
    for (uint32_t j = 0; j < 2 * L; ++j) EXPECT_NEAR(w->data[U + j] + w->data[j], 1.0, 1e-6) << L << " " << j;
    real_vector_free(&w);
  }
}

TEST_F(EmbedBand, LagChoiceFromProfile) {
  struct Case {
    const char* what;
    std::vector<Real> profile;  // 2u + 1 points, position u is lag 0
    int want_maximum;
    int32_t lag;
  };
  const Case cases[] = {
      {"single maximum at lag 0", {0, 1, 2, 3, 4, 3, 2, 1, 0}, 1, 0},
      {"single maximum at lag +3", {0, 1, 2, 3, 4, 5, 6, 7, 3}, 1, 3},
      {"single minimum at lag -2", {9, 8, 3, 6, 7, 8, 9, 9, 9}, 0, -2},
      {"no interior maximum keeps the block", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 1, 0},
      {"no interior minimum keeps the block", {8, 7, 6, 5, 4, 3, 2, 1, 0}, 0, 0},
      // Equal prominence and equal weight (positions 2 and 6 around u - 1 = 4):
      // the lower position wins.
      {"tie goes to the lower position", {0, 1, 5, 1, 0, 1, 5, 1, 0, 0, 0}, 1, -3},
      // Both maxima lie below the left end, so both prominences are negative:
      // a zero slot wins and stands for the last maximum.
      {"negative prominences take the last maximum", {10, 0, 3, 1, 2, 0, 5}, 1, 1},
      // The weight falls with the distance from lag -1: a nearer, smaller
      // maximum beats a far, larger one.
      {"weight favours lags near zero", {0, 0, 0, 4, 0, 0, 9, 0, 0}, 1, -1},
      {"offset of the profile does not matter", {100, 101, 105, 101, 100, 101, 105, 101, 100, 100, 100}, 1, -3},
  };
  for (const Case& c : cases) EXPECT_EQ(lag_of(c.profile, c.want_maximum), c.lag) << c.what;
}

TEST_F(EmbedBand, FollowerTakesTheLeadersLagOnlyWhereItReadsItsBitSurely) {
  // u = 8: position p is lag p - 8, and the ranking weight is largest at p = 7.
  struct Case {
    const char* what;
    std::vector<Real> profile;
    int want_maximum;
    int32_t leader_lag;
    int32_t lag;
  };
  const std::vector<Real> two_maxima = {0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<Real> two_minima = {4, 4, 4, 4, 4, 4, 4, 0, 4, 0, 4, 4, 4, 4, 4, 4, 4};
  const std::vector<Real> weak_second = {0, 0, 0, 0, 0, 0, 0, 4, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<Real> lone_maximum = {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0, -1, -2};
  const Case cases[] = {
      {"the leader's lag is its own choice", two_maxima, 1, -1, -1},
      // The maximum at lag +1 ranks 3/4 of the best one (weight 0.75).
      {"follows onto its second maximum", two_maxima, 1, 1, 1},
      {"follows onto its second minimum", two_minima, 0, 1, 1},
      // Lag +2 lies one from the maximum at +1 but only two from the minimum at 0.
      {"does not follow where a minimum lies near", two_maxima, 1, 2, -1},
      {"does not follow onto a maximum ranked 3/16 of its best", weak_second, 1, 1, -1},
      // One lag off its maximum, with nothing of the other kind in the profile.
      {"follows next to a lone maximum", lone_maximum, 1, 0, 0},
      {"keeps the block without a minimum of its own", lone_maximum, 0, 3, 0},
  };
  for (const Case& c : cases) {
    std::vector<Real> profile = c.profile;
    EXPECT_EQ(follow_block_lag(profile.data(), 8, c.want_maximum, c.leader_lag), c.lag) << c.what;
    if (c.leader_lag == c.lag) continue;
    profile = c.profile;  // where it does not follow, the choice is its own
    EXPECT_EQ(choose_block_lag(profile.data(), 8, c.want_maximum), c.lag) << c.what;
  }
}

// Band and envelope fixture: U = 200, L = 8, A = 16, k = 2 (so g = 100,
// o = 4, u = 8), n = 3000 samples, Z = 14 blocks.
struct Fixture {
  static constexpr uint32_t U = 200, L = 8, A = 16, k = 2, n = 3000, Z = 14;
  static constexpr int64_t g = 100, o = 4, u = 8;
  ComplexVector* band;
  RealVector* env_ref;
  RealVector* env_this;
  IntVector* bits;

  explicit Fixture(Real envelope_level) {
    band = complex_vector_new(n);
    for (uint32_t i = 0; i < n; ++i) {
      band->re->data[i] = static_cast<Real>(std::sin(0.37 * i) + 0.001 * i);
      band->im->data[i] = static_cast<Real>(std::cos(0.37 * i));
    }
    const uint32_t env_count = (n + k - 1) / k + 2 * g;
    env_ref = real_vector_filled(env_count, envelope_level);
    env_this = real_vector_filled(env_count, envelope_level);
    for (uint32_t i = (n + k - 1) / k; i < env_count; ++i) env_ref->data[i] = env_this->data[i] = 0;
    bits = int_vector_new(Z);
  }
  ~Fixture() { complex_vector_free(band); }
  BlockPlan blocks(uint32_t m = 0, uint32_t h = 0) const { return blocks_of(U, A, L, k, Z, m, h); }
  // Makes the lag profile of block b a single spike at position u + lag.
  void spike(int64_t b, int64_t lag) {
    const int64_t j0 = 40;  // even, inside the taper of g - 4o = 84 points
    env_ref->data[u + 3 * o + b * g + j0] = 1;
    env_this->data[3 * o + b * g + u + lag + j0] = 1;
  }
};

TEST_F(EmbedBand, FlatProfilesReproduceTheBandInsideTheBlockSpan) {
  Fixture f(1);  // constant envelopes: every profile is flat, nothing shifts
  ComplexVector* out = embed_band(f.band, f.env_ref, f.env_this, f.bits, f.blocks());
  ASSERT_EQ(out->re->count, f.n);
  const uint32_t start = f.A, end = f.A + f.Z * f.U + 2 * f.L;
  for (uint32_t i = 0; i < f.n; ++i) {
    if (i < start || i >= end) {
      EXPECT_EQ(out->re->data[i], 0) << i;
      EXPECT_EQ(out->im->data[i], 0) << i;
    } else if (i >= start + 2 * f.L && i < f.A + f.Z * f.U) {
      EXPECT_NEAR(out->re->data[i], f.band->re->data[i], 1e-5) << i;
      EXPECT_NEAR(out->im->data[i], f.band->im->data[i], 1e-5) << i;
    }
  }
  complex_vector_free(out);
}

TEST_F(EmbedBand, ShiftsOnlySearchedBlocksByTheChosenLag) {
  Fixture f(0);  // silent envelopes: no extrema except where spiked
  const uint32_t m = 1, h = 1;
  for (uint32_t t = 0; t < f.Z; ++t) f.bits->data[t] = 1;
  f.spike(0, 3);           // skipped block
  f.spike(5, 3);           // searched block
  f.spike(f.Z - 2, 3);     // last unskipped block: never searched
  f.spike(f.Z - 1, 3);     // trailing skipped block
  ComplexVector* out = embed_band(f.band, f.env_ref, f.env_this, f.bits, f.blocks(m, h));
  for (uint32_t b = 0; b < f.Z; ++b) {
    const int64_t shift = b == 5 ? 3 * f.k : 0;
    // Inside the block, away from the fades of its neighbours.
    for (uint32_t i = f.A + b * f.U + 2 * f.L; i < f.A + (b + 1) * f.U; ++i) {
      ASSERT_NEAR(out->re->data[i], f.band->re->data[i + shift], 1e-5) << "block " << b << " sample " << i;
      ASSERT_NEAR(out->im->data[i], f.band->im->data[i + shift], 1e-5) << "block " << b << " sample " << i;
    }
  }
  complex_vector_free(out);
}

TEST_F(EmbedBand, BitZeroSeeksTheMinimumAndInputsStayUnchanged) {
  Fixture f(1);
  // A dip in this band's envelope makes block 4's profile a single minimum
  // at lag -2 (position u - 2).
  for (int64_t j = 0; j < 84; j += 2) f.env_this->data[3 * f.o + 4 * f.g + f.u - 2 + j] = 0.5f;
  std::vector<Real> before(f.band->re->data, f.band->re->data + f.n);
  ComplexVector* out = embed_band(f.band, f.env_ref, f.env_this, f.bits, f.blocks());
  for (uint32_t i = f.A + 4 * f.U + 2 * f.L; i < f.A + 5 * f.U; ++i)
    ASSERT_NEAR(out->re->data[i], f.band->re->data[i - 2 * f.k], 1e-5) << i;
  EXPECT_EQ(std::vector<Real>(f.band->re->data, f.band->re->data + f.n), before);
  complex_vector_free(out);
}

TEST_F(EmbedBand, FollowerShiftsReadTheLeadersShiftsPerBlockInSamples) {
  Fixture f(0);  // silent envelopes: no extrema except where spiked
  for (uint32_t t = 0; t < f.Z; ++t) f.bits->data[t] = 1;
  f.spike(4, -1);  // its own choice (weight 1 at lag -1) ...
  f.spike(4, 1);   // ... and a maximum ranked 3/4 of it
  f.spike(5, 3);
  const int32_t k = static_cast<int32_t>(f.k);
  std::vector<int32_t> leader(f.Z, 0);
  leader[0] = 3 * k;   // a skipped block stays unshifted
  leader[4] = 1 * k;   // followed
  leader[5] = -2 * k;  // not followed: the minimum next to the spike lies nearer than the spike
  const std::vector<int32_t> own = choose_block_shifts(f.env_ref, f.env_this, f.bits, f.blocks(1, 1));
  const std::vector<int32_t> followed = choose_block_shifts(f.env_ref, f.env_this, f.bits, f.blocks(1, 1), &leader);
  for (uint32_t b = 0; b < f.Z; ++b) {
    EXPECT_EQ(own[b], b == 4 ? -k : b == 5 ? 3 * k : 0) << b;
    EXPECT_EQ(followed[b], b == 4 ? k : own[b]) << b;
  }
}

TEST_P(LagProfile, SumsEveryLagExactlyInOrder) {
  // Lag counts around the kernel's groups of 8 and 48 lags, and beyond them.
  struct Case {
    int64_t terms, lags;
  };
  const Case cases[] = {{1, 1}, {5, 7}, {9, 8}, {315, 37}, {315, 33}, {40, 48}, {40, 49}, {17, 97}, {3, 130}};
  TestRandom random(12345);
  auto next = [&random] { return static_cast<Real>(random.unit()); };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.terms) + " terms, " + std::to_string(c.lags) + " lags");
    const int64_t padded = (c.lags + kLagProfileUnit - 1) / kLagProfileUnit * kLagProfileUnit;
    std::vector<Real> e(padded + c.terms), w(c.terms), r(c.terms);
    // Magnitudes over many octaves, so that any change in the order of the
    // sums or in the rounding of the products shows.
    for (Real& x : e) x = next() * static_cast<Real>(std::ldexp(1.0, static_cast<int>(next() * 40) - 20));
    for (Real& x : w) x = next();
    for (Real& x : r) x = next() * 3;
    std::vector<double> got(padded, -1.0);
    lag_profile(e.data(), w.data(), r.data(), c.terms, c.lags, got.data());
    for (int64_t p = 0; p < c.lags; ++p) {
      double want = 0;
      for (int64_t j = 0; j < c.terms; ++j) {
        const Real product = e[j + p] * w[j] * r[j];
        want += static_cast<double>(product) * product;
      }
      ASSERT_EQ(got[p], want) << "lag " << p;
    }
  }
}

TEST_F(EmbedBand, RoundedBlockLengthsNeverReadPastTheEnvelopes) {
  // U / k = 50.5 is rounded to 51 envelope samples, so the lag search runs
  // ahead of the blocks by half a sample per block; over 1000 blocks it passes
  // the zeros appended to the envelopes. Nothing outside them may be read
  // (ASan watches), and the blocks beyond still come out.
  const uint32_t U = 101, L = 4, A = 8, k = 2, Z = 1000, n = A + Z * U + L;
  ComplexVector* band = complex_vector_new(n);
  for (uint32_t i = 0; i < n; ++i) band->re->data[i] = static_cast<Real>(std::sin(0.01 * i));
  const uint32_t real_part = (n + k - 1) / k, env_count = real_part + 2 * 51;
  RealVector* env = real_vector_new(env_count);
  for (uint32_t i = 0; i < real_part; ++i) env->data[i] = static_cast<Real>(1.5 + std::sin(0.05 * i));
  IntVector* bits = int_vector_new(Z);
  ComplexVector* out = embed_band(band, env, env, bits, blocks_of(U, A, L, k, Z));
  ASSERT_EQ(out->re->count, n);
  EXPECT_NE(out->re->data[A + (Z - 1) * U + U / 2], 0);
  complex_vector_free(out);
  complex_vector_free(band);
}

// The shifted blocks come out in order, in pieces that meet without gap or
// overlap, and each sample is the plain overlap-add's, bit for bit: from zero,
// block after block. Shifts reach before the band's start and past its end.
TEST_F(EmbedBand, OverlapAddPiecesEqualThePlainOverlapAdd) {
  struct Case {
    const char* what;
    uint32_t U, A, L, n;
    std::vector<int32_t> shift;
  };
  const Case cases[] = {
      {"inner blocks", 200, 16, 8, 3000, {0, 6, -6, 12, 0, -2, 4, 0, 0, 0, 0, 0, 0, 0}},
      {"first block reads before the start", 200, 4, 8, 1000, {-12, 2, 0, 0}},
      {"last block reads past the end", 100, 10, 5, 420, {0, 0, 0, 14}},
      {"lead longer than a block", 50, 120, 10, 500, {0, 4, -4, 0, 8, 0}},
      {"no blocks", 100, 10, 5, 300, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComplexVector* band = complex_vector_new(c.n);
    for (uint32_t i = 0; i < c.n; ++i) {
      band->re->data[i] = static_cast<Real>(std::sin(0.37 * i) + 0.01 * i);
      band->im->data[i] = static_cast<Real>(std::cos(0.21 * i) - 0.5);
    }
    RealVector* w = crossfade_window(c.U, c.L);
    std::vector<Real> want_re(c.n, 0), want_im(c.n, 0);
    for (size_t i = 0; i < c.shift.size(); ++i) {
      const int64_t D = c.A + static_cast<int64_t>(i) * c.U, source = D + c.shift[i];
      for (int64_t j = 0; j < static_cast<int64_t>(w->count); ++j) {
        if (D + j >= c.n || source + j < 0 || source + j >= c.n) continue;
        want_re[D + j] += band->re->data[source + j] * w->data[j];
        want_im[D + j] += band->im->data[source + j] * w->data[j];
      }
    }
    uint32_t next = 0;
    bool same = true;
    const BlockGeometry geometry = block_geometry_of({c.U, c.A, c.L}, 1);
    overlap_add_blocks(band, c.shift, geometry, [&](uint32_t first, const Real* re, const Real* im, uint32_t count) {
      EXPECT_EQ(first, next);
      EXPECT_GT(count, 0u);
      for (uint32_t i = 0; i < count && first + i < c.n; ++i)
        same &= re[i] == want_re[first + i] && im[i] == want_im[first + i];
      next = first + count;
    });
    EXPECT_EQ(next, c.n);
    EXPECT_TRUE(same);
    real_vector_free(&w);
    complex_vector_free(band);
  }
}
