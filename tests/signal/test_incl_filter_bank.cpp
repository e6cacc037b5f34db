/*
 * Checks the analytic filter bank and the decimating and interpolating FIR filters. The accuracy
 * tests filter noise and compare with references built on fft_convolve and fft_convolve_analytic,
 * within a tolerance scaled to the reference's peak. The tests of watches, pieces and kernel paths
 * compare exactly, since there the same values are seen twice. Vectors are freed by hand, and the
 * fixture fails a test that leaves a real vector registered.
 */
#include "incl_filter_bank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "incl_dsp.h"
#include "incl_precalc_filter.h"
#include "incl_utils.h"
#include "kernel_paths.h"
#include "test_vectors.h"

namespace {

const bool single_precision = std::is_same<Real, float>::value;
const double tolerance = single_precision ? 2e-5 : 1e-11;  // relative to the reference's peak

RealVector* noise(uint32_t n, uint32_t seed) { return noise_vector(n, TestRandom::spread(seed)); }

// A filter of t taps that is neither symmetric nor centred, so misplaced
// samples or a wrong phase cannot hide.
RealVector* lopsided_filter(uint32_t t) {
  RealVector* h = real_vector_new(t);
  for (uint32_t i = 0; i < t; ++i) h->data[i] = static_cast<Real>(std::sin(0.37 * i + 1) / (1.0 + 0.05 * i));
  return h;
}

// The caller owns the returned vector and must free it.
RealVector* table(int32_t rate, int32_t edge, int32_t* delay) {
  RealVector* h = nullptr;
  decimation_fir_table(rate, edge, &h, delay);
  return h;
}

double peak(const Real* v, uint32_t n) {
  double p = 0;
  for (uint32_t i = 0; i < n; ++i) p = std::max(p, std::fabs(static_cast<double>(v[i])));
  return p;
}

void expect_close(const Real* got, const Real* want, uint32_t n, const std::string& what) {
  // The factor never drops below 1, so a quiet or silent reference does not demand exact equality:
  // a peak of 0.2 leaves the tolerance as it is, a peak of 3 triples it.
  const double limit = tolerance * std::max(1.0, peak(want, n));
  // ASSERT_NEAR returns from this helper alone, so the first bad sample gives one message and the
  // caller still goes on to free its vectors.
  for (uint32_t i = 0; i < n; ++i)
    ASSERT_NEAR(got[i], want[i], limit) << what << " at " << i << " of " << n;
}

class FilterBank : public ::testing::Test {
 protected:
  void TearDown() override {
    // A complex vector counts as two real ones in this registry, so a forgotten complex result is
    // caught as well.
    EXPECT_EQ(real_vector_live_count(), 0u);  // nothing left behind
  }
};

// h is borrowed. The lopsided vector stands in the list twice with different delays, so freeing
// through the list would free it twice.
struct Filter {
  const char* what;
  RealVector* h;
  int32_t d;
};

TEST_F(FilterBank, BankGivesEachFiltersAnalyticSignal) {
  RealVector* lower = nullptr;
  RealVector* upper = nullptr;
  int32_t d = 0, d_upper = 0;
  lowpass_fir_table(11025, 1590, &lower, &d);
  lowpass_fir_table(11025, 2180, &upper, &d_upper);
  ASSERT_EQ(d, d_upper);
  RealVector* band = real_vector_copy(upper);
  // Both low-passes have the same length and delay, so they can be subtracted tap by tap: what
  // passes up to 2180 Hz less what passes up to 1590 Hz leaves the band between, still with delay
  // d.
  real_vector_sub_in_place(band, lower);
  RealVector* odd = lopsided_filter(upper->count);
  std::vector<Filter> filters = {
      {"low-pass", lower, d}, {"band", band, d}, {"lopsided", odd, 3}, {"no delay", odd, 0}};

  // Shorter than a block, a few blocks with a ragged end, empty.
  for (uint32_t s : {5000u, 50001u, 0u}) {
    RealVector* x = noise(s, s + 1);
    // The bank is tied to one signal and one filter length, and the four filters then share it.
    AnalyticFilterBank* bank = analytic_filter_bank_new(x, upper->count);
    for (const Filter& f : filters) {
      SCOPED_TRACE(std::string(f.what) + ", " + std::to_string(s) + " samples");
      ComplexVector* got = analytic_filter_bank_apply(bank, f.h, f.d);
      ComplexVector* want = fft_convolve_analytic(x, f.h, f.d);
      ASSERT_EQ(got->re->count, s);
      ASSERT_EQ(got->im->count, s);
      expect_close(got->re->data, want->re->data, s, "real part");
      expect_close(got->im->data, want->im->data, s, "imaginary part");
      complex_vector_free(got);
      complex_vector_free(want);
    }
    analytic_filter_bank_free(bank);
    real_vector_free(&x);
  }
  real_vector_free(&lower);
  real_vector_free(&upper);
  real_vector_free(&band);
  real_vector_free(&odd);
}

// What the watch is handed is the result itself, in order, each sample once,
// by the time apply returns.
TEST_F(FilterBank, BankWatchSeesTheResultInOrder) {
  RealVector* h = lopsided_filter(241);
  for (uint32_t s : {5000u, 50001u, 100000u, 0u}) {
    SCOPED_TRACE(std::to_string(s) + " samples");
    RealVector* x = noise(s, s + 5);
    AnalyticFilterBank* bank = analytic_filter_bank_new(x, h->count);
    std::vector<Real> seen_re, seen_im;
    uint32_t next = 0;
    // Each call must start where the one before ended, beginning at 0, so a gap, an overlap or a
    // swapped order fails at once. As a count of 0 is refused too, an empty signal must cause no
    // call.
    ComplexVector* got = analytic_filter_bank_apply(bank, h, 120, [&](uint32_t first, const Real* re, const Real* im,
                                                                      uint32_t count) {
      EXPECT_EQ(first, next);
      EXPECT_GT(count, 0u);
      seen_re.insert(seen_re.end(), re, re + count);
      seen_im.insert(seen_im.end(), im, im + count);
      next = first + count;
    });
    // Compared without tolerance: the watch has to see the very values that end up in the result.
    EXPECT_EQ(seen_re, std::vector<Real>(got->re->data, got->re->data + s));
    EXPECT_EQ(seen_im, std::vector<Real>(got->im->data, got->im->data + s));
    complex_vector_free(got);
    analytic_filter_bank_free(bank);
    real_vector_free(&x);
  }
  real_vector_free(&h);
}

TEST_F(FilterBank, BankRefusesFiltersOfAnotherLength) {
  RealVector* x = noise(1000, 3);
  AnalyticFilterBank* bank = analytic_filter_bank_new(x, 100);
  // One tap too few and one too many are both tried, so a check that refused only longer filters
  // would not pass.
  for (uint32_t t : {99u, 101u}) {
    RealVector* h = lopsided_filter(t);
    try {
      analytic_filter_bank_apply(bank, h, 50);
      ADD_FAILURE() << "a " << t << "-tap filter in a bank for 100 taps did not raise";
    } catch (const RaisedError& e) {
      EXPECT_EQ(e.code, 102u);
    }
    real_vector_free(&h);
  }
  analytic_filter_bank_free(bank);
  // Freeing an absent bank has to do nothing.
  analytic_filter_bank_free(nullptr);
  real_vector_free(&x);
}

// With a nonzero rate the length and delay come from the table, so taps and delay are read only
// when rate is 0. k is the factor for both decimation and interpolation.
struct FactorCase {
  const char* what;
  int32_t rate, edge;  // decimation table, or rate 0 for the lopsided filter
  uint32_t taps;
  int32_t delay;
  uint32_t k;
};

// Power-of-two factors fold, odd ones pick, mixed ones do both; delays that
// are no multiple of k start the blocks early.
const FactorCase kFactors[] = {
    {"44100 Hz, k 4", 44100, 5512, 0, 0, 4},
    {"176400 Hz, k 16, delay 600", 176400, 5512, 0, 0, 16},
    {"192000 Hz, k 20", 192000, 4800, 0, 0, 20},
    {"48000 Hz, k 5", 48000, 4800, 0, 0, 5},
    {"lopsided, k 20, delay 150", 0, 0, 301, 150, 20},
    {"lopsided, k 6, delay 7", 0, 0, 301, 7, 6},
    {"lopsided, k 1", 0, 0, 301, 10, 1},
};

// The caller frees the filter. The delay decides how the blocks line up: the 44100 Hz table has
// 321 taps and so delay 160, a multiple of its k 4, while the 176400 Hz table has 1201 taps and
// delay 600, which 16 does not divide.
RealVector* factor_filter(const FactorCase& c, int32_t* d) {
  if (c.rate == 0) {
    *d = c.delay;
    return lopsided_filter(c.taps);
  }
  return table(c.rate, c.edge, d);
}

TEST_F(FilterBank, DecimatedFilteringKeepsEveryKthSampleOfTheFullFiltering) {
  for (const FactorCase& c : kFactors) {
    int32_t d = 0;
    RealVector* h = factor_filter(c, &d);
    for (uint32_t s : {100003u, 16000u, 1u}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(s) + " samples");
      RealVector* x = noise(s, s + c.k);
      RealVector* full = fft_convolve(x, h, d);
      RealVector* got = fir_filter_decimated(x, h, d, c.k);
      // Samples 0, k, 2k and so on are kept, so the count is s / k rounded up: 100003 samples at k
      // 20 give 5001, and a single sample still gives one.
      const uint32_t count = (s + c.k - 1) / c.k;
      ASSERT_EQ(got->count, count);
      std::vector<Real> want(count);
      for (uint32_t i = 0; i < count; ++i) want[i] = full->data[static_cast<uint64_t>(i) * c.k];
      expect_close(got->data, want.data(), count, "kept sample");
      real_vector_free(&got);
      real_vector_free(&full);
      real_vector_free(&x);
    }
    real_vector_free(&h);
  }
}

TEST_F(FilterBank, InterpolatedFilteringEqualsFilteringTheStuffedSignal) {
  for (const FactorCase& c : kFactors) {
    int32_t d = 0;
    RealVector* h = factor_filter(c, &d);
    for (uint32_t s : {30001u, 1000u, 1u}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(s) + " samples");
      RealVector* x = noise(s, s + 2 * c.k);
      RealVector* stuffed = real_vector_upsample(x, c.k);
      RealVector* full = fft_convolve(stuffed, h, d);
      RealVector* got = fir_filter_interpolated(x, h, d, c.k);
      ASSERT_EQ(got->count, s * c.k);
      std::vector<Real> want(got->count);
      // Putting k - 1 zeros between samples lowers the signal's level by the factor k. The
      // interpolating filter makes up for that, so the reference is multiplied by k before
      // comparing.
      for (uint32_t i = 0; i < got->count; ++i) want[i] = full->data[i] * static_cast<Real>(c.k);
      expect_close(got->data, want.data(), got->count, "output sample");
      real_vector_free(&got);
      real_vector_free(&full);
      real_vector_free(&stuffed);
      real_vector_free(&x);
    }
    real_vector_free(&h);
  }
}

// The pieces come in order, meet without gap or overlap, and hold exactly the
// values of the whole vector, so a caller may consume them as they come.
TEST_F(FilterBank, InterpolatedPiecesCoverTheOutputOnceInOrder) {
  for (const FactorCase& c : kFactors) {
    int32_t d = 0;
    RealVector* h = factor_filter(c, &d);
    for (uint32_t s : {30001u, 1000u, 1u, 0u}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(s) + " samples");
      RealVector* x = noise(s, s + 3 * c.k);
      RealVector* whole = fir_filter_interpolated(x, h, d, c.k);
      uint32_t next = 0;
      // One flag gathers the comparison, so a mismatch is reported once and not for each of up to
      // 600020 values (30001 samples at k 20).
      bool same = true;
      fir_filter_interpolated_pieces(x, h, d, c.k, [&](uint32_t first, const Real* values, uint32_t count) {
        EXPECT_EQ(first, next);
        EXPECT_GT(count, 0u);
        // Added in 64 bits, so a position near the 32-bit limit cannot wrap to a small sum and
        // pass.
        EXPECT_LE(static_cast<uint64_t>(first) + count, whole->count);
        // EXPECT does not stop the callback, so the loop itself has to keep an overlong piece from
        // reading past the end of whole.
        for (uint32_t i = 0; i < count && first + i < whole->count; ++i) same &= values[i] == whole->data[first + i];
        next = first + count;
      });
      // Catches pieces that stop early, which the checks inside the callback cannot notice.
      EXPECT_EQ(next, whole->count);
      EXPECT_TRUE(same);
      real_vector_free(&whole);
      real_vector_free(&x);
    }
    real_vector_free(&h);
  }
}

TEST_F(FilterBank, EmptySignalsGiveEmptyResults) {
  RealVector* x = real_vector_new(0);
  int32_t d = 0;
  // The filter is a real one of 321 taps and only the signal is empty, so a result stretched by
  // the filter's length would show.
  RealVector* h = table(44100, 5512, &d);
  RealVector* a = fir_filter_decimated(x, h, d, 4);
  RealVector* b = fir_filter_interpolated(x, h, d, 4);
  EXPECT_EQ(a->count, 0u);
  EXPECT_EQ(b->count, 0u);
  real_vector_free(&a);
  real_vector_free(&b);
  real_vector_free(&h);
  real_vector_free(&x);
}

// The products of the filters' spectra have a wide path beside the FFT's:
// every filtering gives the plain path's bits on it.
TEST_F(FilterBank, KernelPathsGiveIdenticalBits) {
  if (!wide_kernels_available()) GTEST_SKIP() << "this processor has no wide path";
  RealVector* h = lopsided_filter(301);
  RealVector* x = noise(50001, 21);
  // Copies the samples out and frees the vector. The pointer comes in by value, so only the
  // lambda's own copy is passed to the free.
  auto values = [](RealVector* v) {
    std::vector<Real> out(v->data, v->data + v->count);
    real_vector_free(&v);
    return out;
  };
  const auto analytic = on_both_kernel_paths([&] {
    AnalyticFilterBank* bank = analytic_filter_bank_new(x, h->count);
    ComplexVector* z = analytic_filter_bank_apply(bank, h, 7);
    std::vector<Real> out(z->re->data, z->re->data + z->re->count);
    // The imaginary part is appended to the real one, so a single comparison covers both.
    out.insert(out.end(), z->im->data, z->im->data + z->im->count);
    complex_vector_free(z);
    analytic_filter_bank_free(bank);
    return out;
  });
  EXPECT_TRUE(same_bits(analytic.first, analytic.second)) << "filter bank";
  // Factor 1 keeps every sample, while 6 = 2 * 3 is a mixed factor that both folds and picks;
  // delay 7 is no multiple of 6.
  for (uint32_t k : {1u, 6u}) {
    const auto decimated = on_both_kernel_paths([&] { return values(fir_filter_decimated(x, h, 7, k)); });
    EXPECT_TRUE(same_bits(decimated.first, decimated.second)) << "decimated by " << k;
    const auto interpolated = on_both_kernel_paths([&] { return values(fir_filter_interpolated(x, h, 7, k)); });
    EXPECT_TRUE(same_bits(interpolated.first, interpolated.second)) << "interpolated by " << k;
  }
  real_vector_free(&x);
  real_vector_free(&h);
}

}  // namespace
