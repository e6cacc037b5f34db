#include "incl_filter_bank.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "incl_dsp.h"
#include "incl_kernel_path.h"
#include "incl_utils.h"

namespace {

constexpr uint32_t kDirectTaps = 60;  // as fft_convolve: shorter filters are summed directly

uint32_t blocks_for(uint64_t samples, uint32_t g) { return static_cast<uint32_t>((samples + g - 1) / g); }

// Largest power of two dividing k.
uint32_t power_of_two_part(uint32_t k) { return k & (~k + 1); }

// Block advance for filters of t taps at size n, a multiple of k (0 when none fits).
uint32_t advance_for(uint32_t n, uint32_t t, uint32_t k) {
  if (n < t + 1 + k) return 0;
  return (n - t - 1) / k * k;
}

ComplexVector* spectrum_of(const RealVector* h, uint32_t n, Real scale) {
  ComplexVector* spectrum = complex_vector_new(n);
  real_fft_segment(h, 0, h->count, 0, spectrum, n);
  if (scale != 1) complex_vector_scale_in_place(spectrum, scale);
  return spectrum;
}

// Bins 0 .. n/2 of the n-point spectrum of x[start .. start + count) with
// start possibly negative (zeros stand before the signal); the bins above are
// their conjugates.
void block_spectrum(const RealVector* x, int64_t start, uint32_t count, ComplexVector* out, uint32_t n,
                    RealVector* stage) {
  if (start >= 0) {
    real_fft_segment_half(x, static_cast<uint32_t>(start), count, out, n);
    return;
  }
  const uint32_t lead = static_cast<uint32_t>(-start);
  std::memset(stage->data, 0, sizeof(Real) * n);
  for (uint32_t i = lead; i < count && i - lead < x->count; ++i) stage->data[i] = x->data[i - lead];
  real_fft_segment_half(stage, 0, n, out, n);
}

// out[base + l] += v[2 b l] * scale where 0 <= base + l < count: every b-th
// of n interleaved points' parts, scaled as the copy out of an inverse
// transform would scale it.
void add_every(Real* out, uint32_t count, int64_t base, const Real* v, uint32_t n, uint32_t b, Real scale) {
  const uint32_t picked = (n + b - 1) / b;
  const int64_t l0 = base < 0 ? -base : 0;
  const int64_t l1 = std::min<int64_t>(picked, static_cast<int64_t>(count) - base);
  for (int64_t l = l0; l < l1; ++l) out[base + l] += v[2 * static_cast<uint64_t>(l) * b] * scale;
}

// The spectral products of the filters, as loop kernels: the product (re, im)
// of bin q assigned (assign), added, or added times i (lane 1: the second
// block of a shared inverse).
SNVL_KERNEL void fold_one(Real* __restrict fr, Real* __restrict fi, uint32_t q, Real re, Real im, bool assign,
                          uint32_t lane) {
  if (assign) {
    fr[q] = re;
    fi[q] = im;
  } else if (lane == 0) {
    fr[q] += re;
    fi[q] += im;
  } else {
    fr[q] -= im;
    fi[q] += re;
  }
}

// One stretch of bins, as the spectrum holds them (at or below n/2 when folding).
SNVL_KERNEL void fold_into(Real* __restrict fr, Real* __restrict fi, const Real* __restrict sr,
                                const Real* __restrict si, const Real* __restrict hr, const Real* __restrict hi,
                                uint32_t count, bool assign, uint32_t lane) {
  for (uint32_t q = 0; q < count; ++q)
    fold_one(fr, fi, q, sr[q] * hr[q] - si[q] * hi[q], sr[q] * hi[q] + si[q] * hr[q], assign, lane);
}

// One stretch of bins above n/2: bin q of the stretch is the conjugate of
// the bin at sr[-q], si[-q] (the same values that a full spectrum holds).
SNVL_KERNEL void fold_into_mirrored(Real* __restrict fr, Real* __restrict fi, const Real* __restrict sr,
                                    const Real* __restrict si, const Real* __restrict hr, const Real* __restrict hi,
                                    uint32_t count, bool assign, uint32_t lane) {
  for (uint32_t q = 0; q < count; ++q) {
    const Real xr = sr[-static_cast<int64_t>(q)], xi = -si[-static_cast<int64_t>(q)];
    fold_one(fr, fi, q, xr * hr[q] - xi * hi[q], xr * hi[q] + xi * hr[q], assign, lane);
  }
}

// Bins base .. base + m - 1 of a block's product folded onto fr, fi; sr, si
// hold bins 0 .. n/2.
void fold_bins(Real* fr, Real* fi, const Real* sr, const Real* si, const Real* hr, const Real* hi, uint32_t n,
               uint32_t base, uint32_t m, bool assign, uint32_t lane) {
  const uint32_t half = n / 2, end = base + m;
  const uint32_t split = std::min(std::max(base, half + 1), end);  // the first bin above n/2
  if (split > base) run_kernel<fold_into>(fr, fi, sr + base, si + base, hr + base, hi + base, split - base, assign, lane);
  if (end > split)
    run_kernel<fold_into_mirrored>(fr + (split - base), fi + (split - base), sr + (n - split), si + (n - split),
                                   hr + split, hi + split, end - split, assign, lane);
}

RealVector* head_of(RealVector** v, uint32_t n) {
  RealVector* head = real_vector_head(*v, n);
  real_vector_free(v);
  return head;
}

}  // namespace

AnalyticFilterBank* analytic_filter_bank_new(const RealVector* x, uint32_t taps) {
  AnalyticFilterBank* bank = nullptr;
  try {
    bank = new AnalyticFilterBank{};
  } catch (const std::bad_alloc&) {
    raise_error(kOutOfMemory);
  }
  bank->signal_count = x->count;
  bank->taps = taps;
  bank->n = fft_filter_block_size(taps);
  bank->g = bank->n - taps - 1;
  bank->blocks = blocks_for(x->count, bank->g);
  const uint32_t bins = bank->n / 2 + 1;
  const uint64_t total = static_cast<uint64_t>(bank->blocks) * bins;
  if (total > UINT32_MAX) raise_error(kOutOfMemory);
  // every block's bins are copied in below
  bank->re = real_vector_new_unset(static_cast<uint32_t>(total));
  bank->im = real_vector_new_unset(static_cast<uint32_t>(total));
  ComplexVector* block = complex_vector_new(bins);
  for (uint32_t j = 0; j < bank->blocks; ++j) {
    real_fft_segment_half(x, j * bank->g, bank->g, block, bank->n);
    std::memcpy(bank->re->data + static_cast<uint64_t>(j) * bins, block->re->data, sizeof(Real) * bins);
    std::memcpy(bank->im->data + static_cast<uint64_t>(j) * bins, block->im->data, sizeof(Real) * bins);
  }
  complex_vector_free(block);
  return bank;
}

void analytic_filter_bank_free(AnalyticFilterBank* bank) {
  if (bank == nullptr) return;
  real_vector_free(&bank->re);
  real_vector_free(&bank->im);
  delete bank;
}

ComplexVector* analytic_filter_bank_apply(const AnalyticFilterBank* bank, const RealVector* h, int32_t d,
                                          const ComplexPiece& watch) {
  if (h->count != bank->taps) raise_error(kInvalidSizeOrTable);
  const uint32_t n = bank->n, half = n / 2, bins = half + 1, s = bank->signal_count;
  if (bank->blocks == 0) {
    ComplexVector* zeros = complex_vector_new(s);
    if (watch && s > 0) watch(0, zeros->re->data, zeros->im->data, s);
    return zeros;
  }
  ComplexVector* y = complex_vector_new_unset(s);  // every element written below
  uint32_t watched = 0;  // handed to watch below this index
  const auto hand_over = [&](int64_t until) {
    const uint32_t end = static_cast<uint32_t>(std::min<int64_t>(until, s));
    if (watch && end > watched) watch(watched, y->re->data + watched, y->im->data + watched, end - watched);
    watched = std::max(watched, end);
  };
  // analytic weighting folded into the filter: bins 0 and n/2 once, 1 .. n/2 - 1 twice
  ComplexVector* filter = spectrum_of(h, n, 1);
  Real* __restrict hr = filter->re->data;
  Real* __restrict hi = filter->im->data;
  for (uint32_t k = 1; k < half; ++k) {
    hr[k] *= 2;
    hi[k] *= 2;
  }
  uint32_t written = 0;
  for (uint32_t j = 0; j < bank->blocks; ++j) {
    const Real* __restrict sr = bank->re->data + static_cast<uint64_t>(j) * bins;
    const Real* __restrict si = bank->im->data + static_cast<uint64_t>(j) * bins;
    // the product is made as the inverse transform reads it; bins above n/2 are zeros
    const int64_t base = static_cast<int64_t>(j) * bank->g - d;
    complex_fft_product_inverse_add(n, sr, si, hr, hi, bins, base, y->re->data, y->im->data, s, &written);
    if (j + 1 < bank->blocks) hand_over(std::min<int64_t>(base + bank->g, written));  // the next block adds from there
  }
  for (uint32_t i = written; i < s; ++i) {
    y->re->data[i] = 0;
    y->im->data[i] = 0;
  }
  hand_over(s);
  complex_vector_free(filter);
  return y;
}

RealVector* fir_filter_decimated(const RealVector* x, const RealVector* h, int32_t d, uint32_t k) {
  if (k == 0) k = 1;
  const uint32_t s = x->count, t = h->count;
  const uint32_t count = static_cast<uint32_t>((static_cast<uint64_t>(s) + k - 1) / k);
  if (s == 0 || t == 0) return real_vector_new(count);
  const uint32_t n = fft_filter_block_size(t);
  const uint32_t g = advance_for(n, t, k);
  if (s <= n || t <= kDirectTaps || g == 0) {
    RealVector* full = fft_convolve(x, h, d);
    RealVector* y = real_vector_new(count);
    for (uint32_t i = 0; i < count; ++i) y->data[i] = full->data[static_cast<uint64_t>(i) * k];
    real_vector_free(&full);
    return y;
  }
  // Folding the n-point product by f gives every f-th sample of the block from
  // an inverse of m = n / f points; the odd rest b is picked from those. Blocks
  // start r samples early so that the kept samples fall on the folded grid,
  // and two blocks share one complex inverse (real and imaginary part).
  const uint32_t f = power_of_two_part(k), b = k / f, m = n / f;
  const int64_t r = ((-static_cast<int64_t>(d)) % k + k) % k;
  const uint32_t blocks = blocks_for(static_cast<uint64_t>(s) + r, g);
  ComplexVector* filter = spectrum_of(h, n, static_cast<Real>(1) / static_cast<Real>(f));
  ComplexVector* spectrum = complex_vector_new(n);
  ComplexVector* folded = complex_vector_new(m);
  RealVector* stage = real_vector_new(n);
  RealVector* y = real_vector_new_unset(count);
  uint32_t zeroed = 0;  // y is zeroed just ahead of each block, while it is in the cache
  const Real* __restrict hr = filter->re->data;
  const Real* __restrict hi = filter->im->data;
  const Real* __restrict sr = spectrum->re->data;
  const Real* __restrict si = spectrum->im->data;
  Real* __restrict fr = folded->re->data;
  Real* __restrict fi = folded->im->data;
  const Real scale = static_cast<Real>(1) / static_cast<Real>(m);
  for (uint32_t j = 0; j < blocks; j += 2) {
    for (uint32_t lane = 0; lane < 2; ++lane) {
      if (j + lane >= blocks) break;  // an odd block out: the imaginary lane is not read
      const int64_t start = static_cast<int64_t>(j + lane) * g - r;
      block_spectrum(x, start, g, spectrum, n, stage);
      for (uint32_t base = 0; base < n; base += m)
        fold_bins(fr, fi, sr, si, hr, hi, n, base, m, lane == 0 && base == 0, lane);
    }
    const Real* inverse = complex_fft_split_work(fr, fi, m, 1);
    for (uint32_t lane = 0; lane < 2 && j + lane < blocks; ++lane) {
      const int64_t start = static_cast<int64_t>(j + lane) * g - r;
      const int64_t base = (start - d) / k;
      const int64_t reach = std::min<int64_t>(count, base + (m + b - 1) / b);
      if (reach > zeroed) {
        std::memset(y->data + zeroed, 0, sizeof(Real) * static_cast<size_t>(reach - zeroed));
        zeroed = static_cast<uint32_t>(reach);
      }
      add_every(y->data, count, base, inverse + lane, m, b, scale);
    }
  }
  if (count > zeroed) std::memset(y->data + zeroed, 0, sizeof(Real) * (count - zeroed));
  real_vector_free(&stage);
  complex_vector_free(folded);
  complex_vector_free(spectrum);
  complex_vector_free(filter);
  return y;
}

void fir_filter_interpolated_pieces(const RealVector* x, const RealVector* h, int32_t d, uint32_t k,
                                    const InterpolatedPiece& take) {
  if (k == 0) k = 1;
  const uint32_t c = x->count, t = h->count;
  const uint64_t total64 = static_cast<uint64_t>(c) * k;
  if (total64 > UINT32_MAX) raise_error(kOutOfMemory);
  const uint32_t total = static_cast<uint32_t>(total64);
  if (c == 0 || t == 0) {
    RealVector* zeros = real_vector_new(total);
    if (total > 0) take(0, zeros->data, total);
    real_vector_free(&zeros);
    return;
  }
  const uint32_t n = fft_filter_block_size(t);
  const uint32_t g = advance_for(n, t, k);
  if (total <= n || t <= kDirectTaps || g == 0) {
    RealVector* stuffed = real_vector_upsample(x, k);
    RealVector* full = fft_convolve(stuffed, h, d);
    real_vector_free(&stuffed);
    RealVector* y = head_of(&full, total);
    real_vector_scale_in_place(y, static_cast<Real>(k));
    take(0, y->data, total);
    real_vector_free(&y);
    return;
  }
  // A block of the stuffed signal has the spectrum of its b-stuffed low-rate
  // samples (m = n / f points) repeated f times. Two blocks share one complex
  // inverse. Their sums gather in a window of n + g samples from the first
  // block's start; what lies before the next pair's start is final, and the
  // n - g samples after it are carried to the next window's start. The rest
  // of a window is first written by the pair's lanes.
  const uint32_t f = power_of_two_part(k), b = k / f, m = n / f;
  const uint32_t low = g / k;  // low-rate samples per block
  const uint32_t upper = m / 2 + 1;  // the first bin above m/2
  const uint32_t blocks = blocks_for(total, g);
  ComplexVector* filter = spectrum_of(h, n, static_cast<Real>(k));
  ComplexVector* spectrum = complex_vector_new(upper);
  ComplexVector* product = complex_vector_new(n);
  RealVector* stage = b > 1 ? real_vector_new(m) : nullptr;
  RealVector* window = real_vector_new(n + g);
  const Real* __restrict hr = filter->re->data;
  const Real* __restrict hi = filter->im->data;
  const Real* __restrict sr = spectrum->re->data;
  const Real* __restrict si = spectrum->im->data;
  Real* __restrict pr = product->re->data;
  Real* __restrict pi = product->im->data;
  Real* __restrict sum = window->data;
  const Real scale = static_cast<Real>(1) / static_cast<Real>(n);
  for (uint32_t j = 0; j < blocks; j += 2) {
    for (uint32_t lane = 0; lane < 2; ++lane) {
      if (j + lane >= blocks) break;  // an odd block out: the imaginary lane is not read
      const uint64_t first = static_cast<uint64_t>(j + lane) * low;
      if (stage == nullptr) {
        real_fft_segment_half(x, static_cast<uint32_t>(first), low, spectrum, m);
      } else {
        std::memset(stage->data, 0, sizeof(Real) * m);
        for (uint32_t i = 0; i < low && first + i < c; ++i) stage->data[static_cast<uint64_t>(i) * b] = x->data[first + i];
        real_fft_segment_half(stage, 0, m, spectrum, m);
      }
      // bins above m/2 are the conjugates of those below
      for (uint32_t base = 0; base < n; base += m) {
        run_kernel<fold_into>(pr + base, pi + base, sr, si, hr + base, hi + base, upper, lane == 0, lane);
        run_kernel<fold_into_mirrored>(pr + base + upper, pi + base + upper, sr + (m - upper), si + (m - upper),
                                       hr + base + upper, hi + base + upper, m - upper, lane == 0, lane);
      }
    }
    const Real* inverse = complex_fft_split_work(pr, pi, n, 1);
    const uint32_t carried = n - g;
    add_scaled_part(sum, inverse, carried, scale, false);
    add_scaled_part(sum + carried, inverse + 2 * carried, g, scale, true);
    if (j + 1 < blocks) {
      add_scaled_part(sum + g, inverse + 1, carried, scale, false);
      add_scaled_part(sum + n, inverse + 1 + 2 * carried, g, scale, true);
    } else {
      std::memset(sum + n, 0, sizeof(Real) * g);
    }
    const bool last = j + 2 >= blocks;
    const uint32_t done = last ? n + g : 2 * g;
    const int64_t start = static_cast<int64_t>(j) * g - d;
    const int64_t from = start < 0 ? -start : 0;
    const int64_t to = std::min<int64_t>(done, static_cast<int64_t>(total) - start);
    if (to > from) take(static_cast<uint32_t>(start + from), sum + from, static_cast<uint32_t>(to - from));
    if (last) break;
    std::memmove(sum, sum + 2 * g, sizeof(Real) * carried);
  }
  real_vector_free(&window);
  real_vector_free(&stage);
  complex_vector_free(product);
  complex_vector_free(spectrum);
  complex_vector_free(filter);
}

RealVector* fir_filter_interpolated(const RealVector* x, const RealVector* h, int32_t d, uint32_t k) {
  const uint64_t total = static_cast<uint64_t>(x->count) * (k == 0 ? 1 : k);
  if (total > UINT32_MAX) raise_error(kOutOfMemory);
  RealVector* y = real_vector_new_unset(static_cast<uint32_t>(total));  // the pieces cover every sample
  fir_filter_interpolated_pieces(x, h, d, k, [y](uint32_t first, const Real* values, uint32_t count) {
    std::memcpy(y->data + first, values, sizeof(Real) * count);
  });
  return y;
}
