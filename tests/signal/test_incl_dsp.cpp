#include "incl_dsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernel_paths.h"
#include "test_vectors.h"

namespace {

using Dsp = testing::Test;
class Envelope : public OnKernelPath {};

const double kTol = sizeof(Real) == 4 ? 2e-5 : 1e-11;

RealVector* noise(uint32_t n, uint32_t seed) { return noise_vector(n, TestRandom(seed)); }

// Symmetric low-pass (windowed sinc) with cut-off fc in cycles per sample.
RealVector* low_pass(uint32_t taps, double fc) {
  RealVector* h = real_vector_new(taps);
  const double centre = (taps - 1) / 2.0;
  for (uint32_t i = 0; i < taps; ++i) {
    const double u = i - centre;
    const double sinc = u == 0 ? 2 * fc : std::sin(2 * M_PI * fc * u) / (M_PI * u);
    const double window = 0.5 - 0.5 * std::cos(2 * M_PI * (i + 1) / (taps + 1));
    h->data[i] = static_cast<Real>(sinc * window);
  }
  return h;
}

// Full linear convolution in double, moved d places towards the start, length values.
std::vector<double> reference_convolution(const RealVector* x, const RealVector* h, int d, size_t length) {
  const size_t s = x->count, t = h->count;
  std::vector<double> full(s + t - 1, 0), y(length, 0);
  for (size_t i = 0; i < s; ++i) {
    for (size_t j = 0; j < t; ++j) full[i + j] += static_cast<double>(x->data[i]) * h->data[j];
  }
  for (size_t m = 0; m < length; ++m) {
    const int64_t p = static_cast<int64_t>(m) + d;
    if (p >= 0 && p < static_cast<int64_t>(full.size())) y[m] = full[p];
  }
  return y;
}

double max_abs(const RealVector* v) {
  double m = 0;
  for (uint32_t i = 0; i < v->count; ++i) m = std::fmax(m, std::fabs(v->data[i]));
  return m;
}

}  // namespace

SNVL_ON_BOTH_KERNEL_PATHS(Envelope);

// Both paths (direct for short filters or short signals, FFT overlap-add
// otherwise, over several blocks with a short last one) give the delayed
// full convolution.
TEST_F(Dsp, ConvolveDirectAndFftPathsAgree) {
  const struct {
    uint32_t s, t;
    int32_t d;
  } cases[] = {
      {1000, 3, 1},     {40000, 3, 1},   // direct: short filter
      {16384, 101, 50},                  // direct: fits one block
      {40000, 101, 50}, {40000, 101, 0}, {50001, 401, 200}, {16385, 61, 30},  // FFT path
      {40000, 101, -3},                                                         // delay that shifts later
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "s " << c.s << " t " << c.t << " d " << c.d);
    RealVector* x = noise(c.s, c.s);
    RealVector* h = noise(c.t, c.t + 1);
    RealVector* y = fft_convolve(x, h, c.d);
    const std::vector<double> want = reference_convolution(x, h, c.d, c.s + c.t - 1);
    ASSERT_EQ(y->count, want.size());
    for (size_t m = 0; m < want.size(); ++m) ASSERT_NEAR(y->data[m], want[m], kTol * 10) << m;
    if (c.d > 0) {
      for (uint32_t m = y->count - c.d; m < y->count; ++m) ASSERT_NEAR(y->data[m], 0, kTol) << m;
    }
    ComplexVector* z = fft_convolve_analytic(x, h, c.d);
    ASSERT_EQ(z->re->count, c.s + c.t - 1 - c.d);
    ASSERT_EQ(z->im->count, z->re->count);
    const std::vector<double> want_analytic = reference_convolution(x, h, c.d, z->re->count);
    for (uint32_t m = 0; m < z->re->count; ++m) ASSERT_NEAR(z->re->data[m], want_analytic[m], kTol * 10) << m;
    real_vector_registry_reset();
  }
}

TEST_F(Dsp, UnitImpulseReturnsTheSignalOnBothPaths) {
  for (uint32_t s : {5000u, 40000u}) {
    for (uint32_t t : {7u, 129u}) {
      SCOPED_TRACE(testing::Message() << "s " << s << " t " << t);
      const int32_t d = static_cast<int32_t>(t / 2);
      RealVector* x = noise(s, 3);
      RealVector* h = real_vector_new(t);
      h->data[d] = 1;
      RealVector* y = fft_convolve(x, h, d);
      for (uint32_t i = 0; i < s; ++i) ASSERT_NEAR(y->data[i], x->data[i], kTol) << i;
    }
  }
}

TEST_F(Dsp, SymmetricFilterKeepsAPassBandSineInPhase) {
  const uint32_t s = 60000, t = 401;
  RealVector* x = real_vector_new(s);
  for (uint32_t i = 0; i < s; ++i) x->data[i] = static_cast<Real>(std::sin(2 * M_PI * 0.02 * i));
  RealVector* h = low_pass(t, 0.1);
  const int32_t d = (t - 1) / 2;
  RealVector* y = fft_convolve(x, h, d);
  ComplexVector* z = fft_convolve_analytic(x, h, d);
  for (uint32_t i = t; i < s - t; ++i) ASSERT_NEAR(y->data[i], x->data[i], 2e-3) << i;
  // away from the signal's start and the block edges (the quadrature part is
  // not confined to the filter's length)
  for (uint32_t i = 3000; i < 13000; ++i) {
    // analytic: sin(wj) comes out as sin(wj) + i cos(wj) (cos - i sin shifted by a quarter)
    ASSERT_NEAR(z->re->data[i], x->data[i], 2e-3) << i;
    ASSERT_NEAR(z->im->data[i], std::cos(2 * M_PI * 0.02 * i), 2e-3) << i;
  }
}

TEST_F(Dsp, AnalyticSignalWithoutFilter) {
  const uint32_t s = 20000;
  RealVector* x = real_vector_new(s);
  for (uint32_t i = 0; i < s; ++i) x->data[i] = static_cast<Real>(std::cos(2 * M_PI * 0.1 * i));
  ComplexVector* z = fft_convolve_analytic(x, nullptr, 0);
  ASSERT_EQ(z->re->count, s + 127);
  for (uint32_t i = 0; i < s; ++i) ASSERT_NEAR(z->re->data[i], x->data[i], kTol * 10) << i;
  for (uint32_t i = s; i < s + 127; ++i) ASSERT_NEAR(z->re->data[i], 0, kTol * 10) << i;
  // cos(wj) - i sin(wj) away from the block edges
  for (uint32_t i = 4000; i < 12000; ++i) ASSERT_NEAR(z->im->data[i], -std::sin(2 * M_PI * 0.1 * i), 1e-2) << i;
  // envelope of a unit cosine is 1
  RealVector* envelope = envelope_magnitude(z, 100, 0);
  for (uint32_t i = 40; i < 120; ++i) ASSERT_NEAR(envelope->data[i], 1, 1e-2) << i;
  EXPECT_EQ(real_vector_live_count(), 4u);  // x, z's parts, envelope: temporaries released
}

TEST_P(Envelope, TakesEveryKthMagnitude) {
  ComplexVector* z = complex_vector_new(10);
  for (uint32_t i = 0; i < 10; ++i) {
    z->re->data[i] = static_cast<Real>(3 * i);
    z->im->data[i] = static_cast<Real>(4 * i);
  }
  RealVector* e = envelope_magnitude(z, 4, 2);
  ASSERT_EQ(e->count, 5u);
  const double want[] = {0, 20, 40, 0, 0};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_NEAR(e->data[i], want[i], 1e-5) << i;
  RealVector* every = envelope_magnitude(z, 1, 0);
  EXPECT_EQ(every->count, 10u);
  EXPECT_NEAR(every->data[9], 45, 1e-5);
  ComplexVector* empty = complex_vector_new(0);
  RealVector* zeros = envelope_magnitude(empty, 4, 3);
  ASSERT_EQ(zeros->count, 3u);
  EXPECT_EQ(zeros->data[2], 0);
}

// Steps and lengths around the eight-point groups of the vector path: every
// value is the plain magnitude, bit for bit, and the padding is zero.
TEST_P(Envelope, IsExactAtEveryStepAndLength) {
  const struct {
    uint32_t k, n, e;
  } cases[] = {{1, 7, 0}, {1, 8, 1}, {1, 17, 3}, {1, 1003, 2}, {2, 15, 0}, {2, 16, 2},
               {2, 17, 1}, {2, 33, 4}, {2, 1001, 3}, {3, 50, 2}, {6, 61, 0}};
  for (const auto& c : cases) {
    ComplexVector* z = complex_vector_new(c.n);
    for (uint32_t i = 0; i < c.n; ++i) {
      z->re->data[i] = static_cast<Real>(std::sin(0.37 * i) * (1 + i % 5));
      z->im->data[i] = static_cast<Real>(std::cos(0.11 * i * i) - 0.3);
    }
    RealVector* e = envelope_magnitude(z, c.k, c.e);
    const uint32_t count = (c.n + c.k - 1) / c.k;
    ASSERT_EQ(e->count, count + c.e) << c.k << " " << c.n;
    for (uint32_t i = 0; i < count; ++i) {
      const Real re = z->re->data[i * c.k], im = z->im->data[i * c.k];
      const Real squares = re * re + im * im;
      ASSERT_EQ(e->data[i], std::sqrt(squares)) << c.k << " " << c.n << " " << i;
    }
    for (uint32_t i = count; i < count + c.e; ++i) ASSERT_EQ(e->data[i], 0) << c.k << " " << c.n;
    real_vector_free(&e);
    complex_vector_free(z);
  }
}

TEST_F(Dsp, HannWindow) {
  RealVector* w = hann_window(8);
  const double want[] = {0, 0.1882550990706332, 0.6112604669781572, 0.9504844339512095,
                         0.9504844339512095, 0.6112604669781572, 0.1882550990706332, 0};
  const double tol = sizeof(Real) == 4 ? 1e-7 : 1e-15;
  for (uint32_t i = 0; i < 8; ++i) EXPECT_NEAR(w->data[i], want[i], tol) << i;
  RealVector* long_window = hann_window(1000);
  for (uint32_t i = 0; i < 1000; ++i) {
    const double v = std::sin(i * (M_PI / 999));
    ASSERT_NEAR(long_window->data[i], v * v, tol) << i;
    ASSERT_NEAR(long_window->data[i], long_window->data[999 - i], tol) << i;
  }
  EXPECT_EQ(hann_window(0)->count, 0u);
}

TEST_F(Dsp, FrequencyShiftRotatesThenSwaps) {
  ComplexVector* z = complex_vector_new(3);
  for (uint32_t i = 0; i < 3; ++i) {
    z->re->data[i] = 1;
    z->im->data[i] = 2;
  }
  frequency_shift(z, 4, 1);  // theta = -pi/2 * n
  // n = 0: swap only; n = 1: re' = -re, im' = im; n = 2: theta = -pi
  const double want_re[] = {2, -1, -2}, want_im[] = {1, 2, -1};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(z->re->data[i], want_re[i], 1e-6) << i;
    EXPECT_NEAR(z->im->data[i], want_im[i], 1e-6) << i;
  }
}

TEST_F(Dsp, CorrelationShapesAndPeaks) {
  RealVector* x = vector_of({1, 2, 3, 4, 5});
  RealVector* y = vector_of({1, 0, -1});
  // full: lags -2 .. 4; R[p] = sum_j x[j + p - 2] y[j]
  const std::vector<double> full = {-1, -2, -2, -2, -2, 4, 5};
  const struct {
    const RealVector* a;
    const RealVector* b;
    uint32_t m;
    std::vector<double> want;
  } cases[] = {
      {x, y, 4, full},
      {x, y, 5, {0, 0, -1, -2, -2, -2, -2, 4, 5}},  // s > t: zeros in front
      {x, y, 2, {-2, -2, -2}},                        // cut to the middle
      {y, x, 5, {5, 4, -2, -2, -2, -2, -1, 0, 0}},    // s < t: zeros behind
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m);
    RealVector* r = fft_correlate(c.a, c.b, c.m);
    ASSERT_EQ(r->count, c.want.size());
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_NEAR(r->data[i], c.want[i], 1e-5) << i;
  }
  // a signal with itself: the sum of squares at the middle, 1 when normalised;
  // long enough for the FFT path, checked against a direct sum
  RealVector* s = noise(30000, 9);
  RealVector* t = real_vector_slice(s, 1000, 200);
  RealVector* self = correlate_full(s, s);
  ASSERT_EQ(self->count, 2 * 30000u - 1);
  uint32_t peak = 0;
  real_vector_max(self, &peak);
  EXPECT_EQ(peak, 29999u);
  const double energy = real_vector_energy(s);
  EXPECT_NEAR(self->data[29999], energy, 1e-4 * energy);
  RealVector* normalised = correlate_normalised(s, s, 30000);
  EXPECT_NEAR(normalised->data[29999], 1, 1e-5);
  RealVector* r = correlate_full(s, t);  // lag 1000 matches
  ASSERT_EQ(r->count, 2 * 30000u - 1);
  for (uint32_t i = 0; i < r->count; i += 97) {
    // s > t: the 30199 values of the full correlation stand behind the zeros
    const int64_t p = static_cast<int64_t>(i) - (r->count - (30000 + 200 - 1));
    double want = 0;
    for (int64_t j = 0; j < 200 && p >= 0; ++j) {
      const int64_t k = j + p - 199;
      if (k >= 0 && k < 30000) want += static_cast<double>(s->data[k]) * t->data[j];
    }
    ASSERT_NEAR(r->data[i], want, 1e-3) << i;
  }
  EXPECT_NEAR(r->data[(r->count - 30199) + 1000 + 199], real_vector_energy(t), 1e-4 * energy);
}

TEST_F(Dsp, LimiterLeavesQuietSignalsAlone) {
  RealVector* x = noise(5000, 4);
  real_vector_scale_in_place(x, 1.9f);  // peaks below 0.95
  RealVector* y = peak_limiter(x, 44100, 30, 50, 1.0);
  ASSERT_EQ(y->count, x->count);
  for (uint32_t i = 0; i < x->count; ++i) ASSERT_EQ(y->data[i], x->data[i]) << i;
  RealVector* empty = real_vector_new(0);
  EXPECT_EQ(peak_limiter(empty, 44100, 30, 50, 1.0)->count, 0u);
}

// 44100 Hz: hold H = 1058, look-ahead L = 1323, release R = 2205 samples.
TEST_F(Dsp, LimiterRampsAroundASinglePeak) {
  const uint32_t n = 12000, p = 3000, H = 1058, L = 1323, R = 2205;
  RealVector* x = real_vector_filled(n, 0.5);
  x->data[p] = 2;
  RealVector* y = peak_limiter(x, 44100, 30, 50, 1.0);
  auto gain = [&](uint32_t i) { return y->data[i] / x->data[i]; };
  const double fall = (1 - 0.4975) / L, rise = (1 - 0.4975) / R;
  const double tol = sizeof(Real) == 4 ? 1e-4 : 1e-9;
  EXPECT_EQ(gain(p - L - 1), 1);
  for (uint32_t q = 0; q < L; ++q) ASSERT_NEAR(gain(p - L + q), 1 - (q + 1) * fall, tol) << q;
  EXPECT_LE(y->data[p], 0.995 + tol);
  EXPECT_GE(y->data[p], 2 * (0.4975 - fall) - tol);
  for (uint32_t i = p; i < p + H; ++i) ASSERT_NEAR(gain(i), 0.4975, fall + tol) << i;
  // the rise keeps the slope that reaches 1 within R samples from where it starts
  const double held = gain(p + H - 1), slope = (1 - held) / R;
  EXPECT_NEAR(slope, rise, fall / R + tol);
  for (uint32_t q = 0; q + 1 < R; ++q) ASSERT_NEAR(gain(p + H + q), held + (q + 1) * slope, tol) << q;
  double highest = 0;
  for (uint32_t i = p + H; i < n; ++i) highest = std::fmax(highest, gain(i));
  EXPECT_GT(highest, 1);
  EXPECT_LE(highest, 1 + slope + tol);  // passes 1 by one step
  EXPECT_NEAR(gain(n - 1), 1, tol);
  EXPECT_LE(max_abs(y), 0.995 + tol);
}

// The target starts at 1, not at the smallest primed gain, so a peak within
// the first L - H samples comes out slightly above the ceiling.
TEST_F(Dsp, LimiterEarlyPeakOvershootsSlightly) {
  RealVector* x = real_vector_filled(5000, 0.5);
  x->data[10] = 2;
  RealVector* y = peak_limiter(x, 44100, 30, 50, 1.0);
  EXPECT_NEAR(y->data[10], 1.0000136, 3e-6);
  // the limiter's own ceiling is 0.995 even when a higher one is asked for
  x->data[10] = 0.5;
  x->data[3000] = 3;
  RealVector* z = peak_limiter(x, 44100, 30, 50, 1.5);
  EXPECT_LE(z->data[3000], 0.995 + 2e-5);
  EXPECT_GE(z->data[3000], 0.99);
}
