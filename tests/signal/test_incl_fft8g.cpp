#include "incl_fft8g.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <cstdint>
#include <random>
#include <vector>

#include "kernel_paths.h"

namespace {

typedef std::complex<long double> Exact;

const long double kPi = 3.141592653589793238462643383279502884L;

// Work areas sized as the wrappers size them.
struct Work {
  std::vector<int32_t> ip;
  std::vector<Real> w;
  explicit Work(uint32_t n) : ip(n < 4 ? 2 : n / 2, 0), w(n < 4 ? 1 : n / 2, 0) {}
};

// exp(sign * 2 pi i * e / n), exact enough to judge either precision.
std::vector<Exact> unit_roots(uint32_t n, int sign) {
  std::vector<Exact> r(n);
  for (uint32_t e = 0; e < n; ++e) {
    const long double angle = sign * 2 * kPi * e / n;
    r[e] = Exact(std::cos(angle), std::sin(angle));
  }
  return r;
}

// Naive DFT of interleaved complex points at bin k.
Exact naive_bin(const std::vector<Real>& x, uint32_t points, uint32_t k, const std::vector<Exact>& roots) {
  Exact sum = 0;
  for (uint32_t j = 0; j < points; ++j) {
    sum += Exact(x[2 * j], x[2 * j + 1]) * roots[(static_cast<uint64_t>(j) * k) % points];
  }
  return sum;
}

std::vector<Real> test_noise(uint32_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<Real> x(n);
  for (Real& v : x) v = static_cast<Real>(dist(gen));
  return x;
}

long double norm2(const std::vector<Real>& x) {
  long double s = 0;
  for (Real v : x) s += static_cast<long double>(v) * v;
  return std::sqrt(s);
}

// Every bin for small sizes, a spread of bins (with both ends) for large ones.
std::vector<uint32_t> bins_to_check(uint32_t count) {
  std::vector<uint32_t> bins;
  if (count <= 1024) {
    for (uint32_t k = 0; k < count; ++k) bins.push_back(k);
  } else {
    for (uint32_t k = 0; k < 8; ++k) bins.push_back(k);
    for (uint32_t k = 0; k < 8; ++k) bins.push_back(count - 1 - k);
    bins.push_back(count / 2);
    std::mt19937 gen(count);
    for (int i = 0; i < 48; ++i) bins.push_back(gen() % count);
  }
  return bins;
}

// Rounding error allowance of a transform of the given size and input norm.
long double tolerance(uint32_t points, long double input_norm) {
  const long double eps = std::numeric_limits<Real>::epsilon();
  return 4 * eps * (std::log2(static_cast<long double>(points)) + 1) * input_norm;
}

// Every transform runs on both kernel paths.
class FftComplex : public OnKernelPath {};
class FftReal : public OnKernelPath {};
class FftTables : public OnKernelPath {};
class FftFusedPasses : public OnKernelPath {};

}  // namespace

SNVL_ON_BOTH_KERNEL_PATHS(FftComplex);
SNVL_ON_BOTH_KERNEL_PATHS(FftReal);
SNVL_ON_BOTH_KERNEL_PATHS(FftTables);
SNVL_ON_BOTH_KERNEL_PATHS(FftFusedPasses);

TEST_P(FftComplex, MatchesNaiveDftAtEveryPowerOfTwo) {
  for (uint32_t points = 2; points <= 65536; points *= 2) {
    const uint32_t n = 2 * points;
    for (int sign : {+1, -1}) {
      SCOPED_TRACE(testing::Message() << "points " << points << " sign " << sign);
      const std::vector<Real> x = test_noise(n, points + (sign > 0 ? 0 : 1));
      std::vector<Real> a = x;
      Work work(2 * n);  // complex work areas: N ints, N/2 Reals
      fft_complex_inplace(n, sign, a.data(), work.ip.data(), work.w.data());
      const std::vector<Exact> roots = unit_roots(points, sign);
      const long double tol = tolerance(points, norm2(x));
      for (uint32_t k : bins_to_check(points)) {
        const Exact want = naive_bin(x, points, k, roots);
        ASSERT_LE(std::abs(Exact(a[2 * k], a[2 * k + 1]) - want), tol) << "bin " << k;
      }
    }
  }
}

TEST_P(FftReal, MatchesNaiveDftInPackedLayoutAtEveryPowerOfTwo) {
  for (uint32_t n = 2; n <= 65536; n *= 2) {
    SCOPED_TRACE(testing::Message() << "n " << n);
    const std::vector<Real> x = test_noise(n, 7 * n);
    std::vector<Real> a = x;
    Work work(n);
    fft_real_inplace(n, +1, a.data(), work.ip.data(), work.w.data());
    std::vector<Real> as_complex(2 * n, 0);
    for (uint32_t j = 0; j < n; ++j) as_complex[2 * j] = x[j];
    const std::vector<Exact> roots = unit_roots(n, +1);
    const long double tol = tolerance(n, norm2(x));
    for (uint32_t k : bins_to_check(n / 2)) {
      const Exact want = naive_bin(as_complex, n, k, roots);
      if (k == 0) {
        ASSERT_LE(std::abs(a[0] - want.real()), tol);
        const Exact nyquist = naive_bin(as_complex, n, n / 2, roots);
        ASSERT_LE(std::abs(a[1] - nyquist.real()), tol);
      } else {
        ASSERT_LE(std::abs(Exact(a[2 * k], a[2 * k + 1]) - want), tol) << "bin " << k;
      }
    }
  }
}

TEST_P(FftComplex, WorkedCasesAndRoundTrip) {
  struct Case {
    std::vector<Real> in, out;
  };
  const std::vector<Case> cases = {
      {{1, 0, 0, 0}, {1, 0, 1, 0}},
      {{0, 0, 1, 0, 0, 0, 0, 0}, {1, 0, 0, 1, -1, 0, 0, -1}},  // X[k] = i^k: the +1 exponent
  };
  for (const Case& c : cases) {
    std::vector<Real> a = c.in;
    Work work(2 * static_cast<uint32_t>(a.size()));
    fft_complex_inplace(static_cast<uint32_t>(a.size()), +1, a.data(), work.ip.data(), work.w.data());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], c.out[i], 1e-6) << i;
  }
  for (uint32_t points : {2u, 4u, 8u, 16u, 32u, 1024u, 2048u}) {
    const uint32_t n = 2 * points;
    const std::vector<Real> x = test_noise(n, 99 + points);
    std::vector<Real> a = x;
    Work work(2 * n);
    fft_complex_inplace(n, +1, a.data(), work.ip.data(), work.w.data());
    fft_complex_inplace(n, -1, a.data(), work.ip.data(), work.w.data());
    for (uint32_t i = 0; i < n; ++i) {
      ASSERT_NEAR(a[i], points * x[i], 2 * tolerance(points, norm2(x)) * std::sqrt(points)) << "points " << points << " i " << i;
    }
  }
}

TEST_P(FftReal, WorkedCases) {
  struct Case {
    std::vector<Real> in, out;
  };
  const std::vector<Case> cases = {
      {{1, 0}, {1, 1}},
      {{1, 0, 0, 0}, {1, 1, 1, 0}},
      {{0, 1, 0, 0}, {1, -1, 0, 1}},
      {{0, 1, 0, 0, 0, 0, 0, 0},
       {1, -1, static_cast<Real>(std::sqrt(0.5)), static_cast<Real>(std::sqrt(0.5)), 0, 1,
        static_cast<Real>(-std::sqrt(0.5)), static_cast<Real>(std::sqrt(0.5))}},
  };
  for (const Case& c : cases) {
    std::vector<Real> a = c.in;
    Work work(static_cast<uint32_t>(a.size()));
    fft_real_inplace(static_cast<uint32_t>(a.size()), +1, a.data(), work.ip.data(), work.w.data());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], c.out[i], 1e-6) << "size " << a.size() << " i " << i;
  }
}

// Pair 2g of the table holds exp(2 pi i rev(g) / N), pair 2g + 1 its square
// (pair 1: exp(i pi / 4)); the cosine table holds 0.5 cos(2 pi j / n).
TEST_P(FftTables, LayoutOfTwiddleAndCosineTables) {
  const uint32_t n = 256;  // real transform: N = 128 points, nw = nc = 64
  Work work(n);
  std::vector<Real> a(n, 0);
  fft_real_inplace(n, +1, a.data(), work.ip.data(), work.w.data());
  ASSERT_EQ(work.ip[0], 64);
  ASSERT_EQ(work.ip[1], 64);
  const uint32_t points = n / 2, groups = points / 8;
  const double tol = 4 * std::numeric_limits<Real>::epsilon();
  auto reverse = [](uint32_t v, uint32_t bits) {
    uint32_t r = 0;
    for (uint32_t b = 0; b < bits; ++b) r |= ((v >> b) & 1u) << (bits - 1 - b);
    return r;
  };
  const Real* w = work.w.data();
  for (uint32_t g = 0; g < groups; ++g) {
    const double angle = 2 * M_PI * reverse(g, 4) / points;
    EXPECT_NEAR(w[4 * g], std::cos(angle), tol) << g;
    EXPECT_NEAR(w[4 * g + 1], std::sin(angle), tol) << g;
    const double twice = g == 0 ? M_PI / 4 : 2 * angle;
    EXPECT_NEAR(w[4 * g + 2], std::cos(twice), tol) << g;
    EXPECT_NEAR(w[4 * g + 3], std::sin(twice), tol) << g;
  }
  const Real* c = w + 64;
  EXPECT_NEAR(c[0], std::sqrt(0.5), tol);
  for (uint32_t j = 1; j < 64; ++j) EXPECT_NEAR(c[j], 0.5 * std::cos(2 * M_PI * j / n), tol) << j;
}

TEST_P(FftTables, RebuiltForLargerSizeReusedForSmaller) {
  Work work(2 * 4096);
  // small first, then larger: rebuilt; then smaller again: kept and still right
  const struct {
    uint32_t points;
    int32_t table_entries;
  } calls[] = {{64, 32}, {2048, 1024}, {16, 1024}, {512, 1024}};
  for (const auto& call : calls) {
    const uint32_t points = call.points, n = 2 * points;
    const std::vector<Real> x = test_noise(n, points);
    std::vector<Real> a = x;
    fft_complex_inplace(n, +1, a.data(), work.ip.data(), work.w.data());
    EXPECT_EQ(work.ip[0], call.table_entries);
    const std::vector<Exact> roots = unit_roots(points, +1);
    for (uint32_t k : bins_to_check(points)) {
      ASSERT_LE(std::abs(Exact(a[2 * k], a[2 * k + 1]) - naive_bin(x, points, k, roots)),
                tolerance(points, norm2(x)))
          << "points " << points << " bin " << k;
    }
  }
  // a real transform after a larger complex one keeps the twiddles and puts its
  // cosines behind them
  Work real_work(1024);
  std::vector<Real> big(2 * 512, 0);
  fft_complex_inplace(2 * 512, +1, big.data(), real_work.ip.data(), real_work.w.data());
  ASSERT_EQ(real_work.ip[1], 1);
  std::vector<Real> r = test_noise(256, 5), r_fresh = r;
  fft_real_inplace(256, +1, r.data(), real_work.ip.data(), real_work.w.data());
  EXPECT_EQ(real_work.ip[0], 256);
  EXPECT_EQ(real_work.ip[1], 64);
  Work fresh(256);
  fft_real_inplace(256, +1, r_fresh.data(), fresh.ip.data(), fresh.w.data());
  for (size_t i = 0; i < r.size(); ++i) ASSERT_NEAR(r[i], r_fresh[i], 1e-4) << i;
}

// The whole transforms fuse the permutation with the first stage (and, from
// split input, the interleaving copy too); they must give exactly what the
// building blocks give one after another.
TEST_P(FftFusedPasses, MatchBuildingBlocksBitForBit) {
  for (uint32_t points = 4; points <= 131072; points *= 2) {
    const uint32_t n = 2 * points;
    for (int sign : {+1, -1}) {
      SCOPED_TRACE(testing::Message() << "points " << points << " sign " << sign);
      const std::vector<Real> x = test_noise(n, 3 * points + (sign > 0 ? 0 : 1));
      Work work(2 * n);
      std::vector<Real> whole = x;
      fft_complex_inplace(n, sign, whole.data(), work.ip.data(), work.w.data());
      std::vector<Real> steps = x;
      fft_bit_reverse(n, work.ip.data(), steps.data(), sign < 0);
      (sign > 0 ? fft_forward_stages : fft_backward_stages)(n, steps.data(), work.w.data());
      ASSERT_EQ(0, std::memcmp(whole.data(), steps.data(), n * sizeof(Real)));

      std::vector<Real> re(points), im(points), split(n, 0);
      for (uint32_t k = 0; k < points; ++k) {
        re[k] = x[2 * k];
        im[k] = x[2 * k + 1];
      }
      Work fresh(2 * n);  // tables built by the split entry itself
      fft_complex_from_split(n, sign, re.data(), im.data(), split.data(), fresh.ip.data(), fresh.w.data());
      ASSERT_EQ(0, std::memcmp(whole.data(), split.data(), n * sizeof(Real)));
    }
  }
}

// The products made as the transform reads them, with zeros after the first
// count points, give exactly the transform of the stored products; count
// ends on and off a row of eight points, at none and at all points.
TEST_P(FftFusedPasses, ProductInputMatchesStoredProductsBitForBit) {
  for (uint32_t points = 4; points <= 32768; points *= 4) {
    const uint32_t n = 2 * points;
    const std::vector<Real> s = test_noise(n, points), h = test_noise(n, points + 1);
    const Real* sr = s.data();
    const Real* si = s.data() + points;
    const Real* hr = h.data();
    const Real* hi = h.data() + points;
    for (uint32_t count : {0u, 1u, points / 2 + 1, points / 2 + 8, points - 3, points, points + 5}) {
      for (int sign : {+1, -1}) {
        SCOPED_TRACE(testing::Message() << "points " << points << " count " << count << " sign " << sign);
        std::vector<Real> stored(n, 0);
        for (uint32_t k = 0; k < points && k < count; ++k) {
          stored[2 * k] = sr[k] * hr[k] - si[k] * hi[k];
          stored[2 * k + 1] = sr[k] * hi[k] + si[k] * hr[k];
        }
        Work work(2 * n);
        fft_complex_inplace(n, sign, stored.data(), work.ip.data(), work.w.data());
        std::vector<Real> made(n, Real(7));
        Work fresh(2 * n);
        fft_complex_from_product(n, sign, sr, si, hr, hi, count, made.data(), fresh.ip.data(), fresh.w.data());
        ASSERT_EQ(0, std::memcmp(stored.data(), made.data(), n * sizeof(Real)));
      }
    }
  }
}

// Samples read as the transform's first pass reads them, with zeros after the
// first count, give exactly the transform of the stored samples; count ends
// on and off a row of eight points, at none and at all samples.
TEST_P(FftFusedPasses, RealInputReadInPlaceMatchesStoredSamplesBitForBit) {
  for (uint32_t n = 8; n <= 65536; n *= 4) {
    const std::vector<Real> x = test_noise(n, n + 3);
    for (uint32_t count : {0u, 1u, 15u, 16u, 17u, n / 2 + 1, n - 3, n}) {
      if (count > n) continue;
      SCOPED_TRACE(testing::Message() << "n " << n << " count " << count);
      std::vector<Real> stored(n, 0);
      std::copy(x.begin(), x.begin() + count, stored.begin());
      Work work(n);
      fft_real_inplace(n, +1, stored.data(), work.ip.data(), work.w.data());
      std::vector<Real> made(n, Real(7));
      Work fresh(n);
      fft_real_from(n, x.data(), count, made.data(), fresh.ip.data(), fresh.w.data());
      ASSERT_EQ(0, std::memcmp(stored.data(), made.data(), n * sizeof(Real)));
    }
  }
}

// The real transform is the half-size complex one followed by the split step
// below, done pair by pair; its vectorised form must not change a bit.
TEST_P(FftFusedPasses, RealTransformMatchesScalarSplitStep) {
  for (uint32_t n = 8; n <= 262144; n *= 2) {
    SCOPED_TRACE(testing::Message() << "n " << n);
    const std::vector<Real> x = test_noise(n, n + 11);
    Work work(n);
    std::vector<Real> whole = x;
    fft_real_inplace(n, +1, whole.data(), work.ip.data(), work.w.data());
    const uint32_t nw = static_cast<uint32_t>(work.ip[0]), nc = static_cast<uint32_t>(work.ip[1]);
    const Real* c = work.w.data() + nw;
    std::vector<Real> a = x;
    fft_bit_reverse(n, work.ip.data(), a.data(), 0);
    fft_forward_stages(n, a.data(), work.w.data());
    const uint32_t m = n / 2, ks = 2 * nc / m;
    uint32_t kk = 0;
    for (uint32_t j = 2; j < m; j += 2) {
      const uint32_t k = n - j;
      kk += ks;
      const Real wkr = static_cast<Real>(0.5) - c[nc - kk], wki = c[kk];
      const Real xr = a[j] - a[k], xi = a[j + 1] + a[k + 1];
      const Real yr = wkr * xr - wki * xi, yi = wkr * xi + wki * xr;
      a[j] -= yr;
      a[j + 1] -= yi;
      a[k] += yr;
      a[k + 1] -= yi;
    }
    const Real d = a[0] - a[1];
    a[0] += a[1];
    a[1] = d;
    ASSERT_EQ(0, std::memcmp(whole.data(), a.data(), n * sizeof(Real)));
  }
}

// The wide path is only faster: every transform, whatever its size and
// direction, gives the plain path's bits.
TEST(FftKernelPaths, GiveIdenticalBits) {
  if (!wide_kernels_available()) GTEST_SKIP() << "this processor has no wide path";
  for (uint32_t points = 1; points <= 131072; points *= 2) {
    const uint32_t n = 2 * points;
    SCOPED_TRACE(testing::Message() << "points " << points);
    const std::vector<Real> x = test_noise(n, 5 * points + 1);
    for (int sign : {+1, -1}) {
      const auto complex = on_both_kernel_paths([&] {
        std::vector<Real> a = x;
        Work work(2 * n);
        fft_complex_inplace(n, sign, a.data(), work.ip.data(), work.w.data());
        return a;
      });
      ASSERT_TRUE(same_bits(complex.first, complex.second)) << "complex, sign " << sign;
      const auto split = on_both_kernel_paths([&] {
        std::vector<Real> re(points), im(points), a(n, 0);
        for (uint32_t k = 0; k < points; ++k) {
          re[k] = x[2 * k];
          im[k] = x[2 * k + 1];
        }
        Work work(2 * n);
        fft_complex_from_split(n, sign, re.data(), im.data(), a.data(), work.ip.data(), work.w.data());
        return a;
      });
      ASSERT_TRUE(same_bits(split.first, split.second)) << "from split, sign " << sign;
    }
    const auto real = on_both_kernel_paths([&] {
      std::vector<Real> a = x;
      Work work(n);
      fft_real_inplace(n, +1, a.data(), work.ip.data(), work.w.data());
      return a;
    });
    ASSERT_TRUE(same_bits(real.first, real.second)) << "real";
  }
}
