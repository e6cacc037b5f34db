#include "symbol_demodulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "decode_geometry.h"
#include "envelope_fixtures.h"
#include "incl_config.h"
#include "incl_dsp.h"

namespace {

using envelope_fixtures::free_pair;
using envelope_fixtures::make_pair;
using envelope_fixtures::Pair;

using DemodulatorTest = ::testing::Test;

// A profile over lags -8 .. 8 through the control points (lag, value), linear
// between them, so that its only extrema are the interior control points.
std::vector<Real> profile_through(const std::vector<std::pair<int, double>>& points) {
  const int lag_range = 8;
  std::vector<Real> p(2 * lag_range + 1);
  for (size_t k = 0; k + 1 < points.size(); ++k) {
    const auto [x0, y0] = points[k];
    const auto [x1, y1] = points[k + 1];
    for (int x = x0; x <= x1; ++x) p[x + lag_range] = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
  }
  return p;
}

TEST_F(DemodulatorTest, DecisionFromTheExtremaNearestToLagZero) {
  struct Case {
    std::vector<std::pair<int, double>> points;
    int bit;
    double confidence;
  };
  const Case cases[] = {
      {{{-8, 10}, {8, 10}}, kErasure, 0},                        // flat: no extremum
      {{{-8, 5}, {0, 20}, {5, 0}, {8, 10}}, 1, 1},               // maximum at zero lag
      {{{-8, 5}, {-4, 20}, {0, 0}, {8, 10}}, 0, 1},              // minimum at zero lag
      {{{-8, 10}, {-3, 0}, {3, 20}, {8, 10}}, kErasure, 0},      // equally far
      {{{-8, 5}, {2, 20}, {5, 0}, {8, 10}}, 1, 0.6},             //
      {{{-8, 5}, {4, 20}, {6, 0}, {8, 10}}, kErasure, 1 - 4.0 / 6},  // below the floor, confidence kept
      {{{-8, 0}, {6, 20}, {8, 10}}, kErasure, 0},                // no minimum
      // Of two minima at -2 and 1 the one at -2 is held (a negative lag wins
      // the tie of |x + 1|); of -3 and 1, or -2 and 0, the later one.
      {{{-8, 10}, {-2, 0}, {-1, 20}, {1, 0}, {4, 20}, {8, 10}}, 1, 0.5},
      {{{-8, 10}, {-3, 0}, {-2, 20}, {1, 0}, {4, 20}, {8, 10}}, 0, 0.5},
      {{{-8, 10}, {-2, 0}, {-1, 20}, {0, 0}, {4, 20}, {8, 10}}, 0, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::vector<Real> p = profile_through(cases[i].points);
    int32_t bit = -1;
    Real confidence = -1;
    decide_from_profile(p.data(), 8, &bit, &confidence);
    EXPECT_EQ(bit, cases[i].bit) << "case " << i;
    EXPECT_NEAR(confidence, cases[i].confidence, 1e-12) << "case " << i;
  }
}

TEST_F(DemodulatorTest, ProfilesOfFewerThanThreePointsAreErasures) {
  Real p[1] = {3};
  int32_t bit = 0;
  Real confidence = 1;
  decide_from_profile(p, 0, &bit, &confidence);
  EXPECT_EQ(bit, kErasure);
  EXPECT_EQ(confidence, 0);
}

// Symbol s of a run at offset E starts at lag_range + length*s + E +
// 3*margin; blocks laid out at that place read back as written, with both
// sample steps.
TEST_F(DemodulatorTest, ReadsBackTheBitsOfShiftedBlocks) {
  const uint32_t length = 100, margin = 10, lag_range = 10, offset = 7;
  const std::vector<int> written = {1, 0, 0, 1, 0, 1, 1, 1, 0};
  Pair p = make_pair(1200, lag_range + offset, length, written);
  for (uint32_t fast_calcs : {0u, 1u}) {
    settings.fast_calcs = fast_calcs;
    IntVector* bits = nullptr;
    RealVector* confidences = nullptr;
    demodulate_symbols(p.a, p.b, length, lag_range, margin, static_cast<uint32_t>(written.size()), offset, &bits,
                       &confidences);
    ASSERT_EQ(bits->count, written.size());
    for (size_t i = 0; i < written.size(); ++i) {
      EXPECT_EQ(bits->data[i], written[i]) << "symbol " << i << " fast_calcs " << fast_calcs;
      EXPECT_GE(confidences->data[i], 0.5);
    }
    int_vector_free(&bits);
    real_vector_free(&confidences);
  }
  free_pair(&p);
}

TEST_F(DemodulatorTest, SilenceGivesErasures) {
  RealVector* zero = real_vector_new(1000);
  IntVector* bits = nullptr;
  RealVector* confidences = nullptr;
  demodulate_symbols(zero, zero, 100, 10, 10, 5, 0, &bits, &confidences);
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(bits->data[i], kErasure);
    EXPECT_EQ(confidences->data[i], 0);
  }
}

// Symbols that reach past the end of the envelopes decide as if the envelopes
// went on with zeros (and, under the sanitizer, read nothing outside them).
TEST_F(DemodulatorTest, ReadsPastTheEndSeeZeros) {
  const uint32_t length = 100, margin = 10, lag_range = 10, offset = 95;
  Pair p = make_pair(640, lag_range + offset, length, {1, 0, 1});
  RealVector* a_padded = real_vector_padded(p.a, 2000);
  RealVector* b_padded = real_vector_padded(p.b, 2000);
  const uint32_t count = 6;  // the last symbol reads up to index 714
  IntVector *bits = nullptr, *bits_padded = nullptr;
  RealVector *confidences = nullptr, *confidences_padded = nullptr;
  demodulate_symbols(p.a, p.b, length, lag_range, margin, count, offset, &bits, &confidences);
  demodulate_symbols(a_padded, b_padded, length, lag_range, margin, count, offset, &bits_padded,
                     &confidences_padded);
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(bits->data[i], bits_padded->data[i]) << i;
    EXPECT_EQ(confidences->data[i], confidences_padded->data[i]) << i;
  }
  free_pair(&p);
}

// The demodulation geometry of a candidate at the extreme settings: 8000 Hz
// input (envelope step 1), the largest aggressiveness, the smallest density and
// the largest stretch. The last symbols of a candidate near 1.1 symbol lengths
// reach past the envelopes; the whole run must stay inside them.
TEST_F(DemodulatorTest, ExtremeGeometryStaysInsideTheEnvelopes) {
  settings.aggressiveness = 3.0;
  settings.density = 0.5;
  const DecodeGeometry g = decode_geometry_compute(8000, 1, 1, 1);
  const int32_t max_stretch =
      static_cast<int32_t>(std::lround(1.5 * g.symbol_length)) - static_cast<int32_t>(g.symbol_length);
  for (int32_t stretch : {-max_stretch, 0, max_stretch}) {
    // An envelope length that leaves no spare room after the last symbol.
    const CandidateGeometry shape = candidate_geometry(&g, 0, stretch);
    const uint32_t n = shape.length * 60 + (shape.lag_range - g.lag_range + settings.max_shift) +
                       (shape.margin - g.margin + settings.fade_length);
    const CandidateGeometry c = candidate_geometry(&g, n, stretch);
    ASSERT_EQ(c.count, 59u);
    const uint32_t offset = static_cast<uint32_t>(std::lround(1.1 * c.length));
    const uint64_t last_read = 2ull * c.lag_range + static_cast<uint64_t>(c.length) * c.count + offset - c.margin - 1;
    EXPECT_GE(last_read, n) << "the case should reach past the end (stretch " << stretch << ")";
    RealVector* a = real_vector_new(n);
    RealVector* b = real_vector_new(n);
    for (uint32_t i = 0; i < n; ++i) {
      a->data[i] = envelope_fixtures::pulse(i * 7);
      b->data[i] = envelope_fixtures::pulse(i * 3);
    }
    IntVector* bits = nullptr;
    RealVector* confidences = nullptr;
    demodulate_symbols(a, b, c.length, c.lag_range, c.margin, c.count, offset, &bits, &confidences);
    EXPECT_EQ(bits->count, c.count);
    int_vector_free(&bits);
    real_vector_free(&confidences);
    real_vector_free(&a);
    real_vector_free(&b);
  }
}

TEST_F(DemodulatorTest, CandidateGeometryFollowsTheStretchStep) {
  const DecodeGeometry g = decode_geometry_compute(11025, 4, 2, 4);  // L 750, M 30, lag range 36
  ASSERT_EQ(g.symbol_length, 750u);
  struct Case {
    int32_t stretch;
    uint32_t length, margin, lag_range;
  };
  for (const Case& c : {Case{0, 750, 30, 36}, Case{10, 760, 30, 36}, Case{-40, 710, 28, 34}, Case{30, 780, 31, 37}}) {
    const CandidateGeometry cg = candidate_geometry(&g, 20000, c.stretch);
    EXPECT_EQ(cg.length, c.length);
    EXPECT_EQ(cg.margin, c.margin);
    EXPECT_EQ(cg.lag_range, c.lag_range);
  }
  // Symbols: floor((Nb - (lag shift + max_shift) - (margin shift + fade_length)) / length) - 1.
  EXPECT_EQ(candidate_geometry(&g, 20000, 0).count, (20000u - 72 - 60) / 750 - 1);
  EXPECT_EQ(candidate_geometry(&g, 100, 0).count, 0u);
}

}  // namespace
