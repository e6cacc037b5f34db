#include "incl_filter_bank.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "incl_dsp.h"
#include "incl_kernel_path.h"
#include "incl_utils.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

// Full n-point spectrum of x[start .. start + count) with start possibly
// negative (zeros stand before the signal).
void block_spectrum(const RealVector* x, int64_t start, uint32_t count, ComplexVector* out, uint32_t n,
                    RealVector* stage) {
  if (start >= 0) {
    real_fft_segment(x, static_cast<uint32_t>(start), count, 0, out, n);
    return;
  }
  const uint32_t lead = static_cast<uint32_t>(-start);
  std::memset(stage->data, 0, sizeof(Real) * n);
  for (uint32_t i = lead; i < count && i - lead < x->count; ++i) stage->data[i] = x->data[i - lead];
  real_fft_segment(stage, 0, n, 0, out, n);
}

// out[base + i] += v[i] where 0 <= base + i < count.
void add_at(Real* out, uint32_t count, int64_t base, const Real* v, uint32_t n) {
  const int64_t i0 = base < 0 ? -base : 0;
  int64_t i1 = static_cast<int64_t>(count) - base;
  if (i1 > n) i1 = n;
  for (int64_t i = i0; i < i1; ++i) out[base + i] += v[i];
}

// out[base + l] += v[b l] where 0 <= base + l < count.
void add_every(Real* out, uint32_t count, int64_t base, const Real* v, uint32_t n, uint32_t b) {
  if (b == 1) {
    add_at(out, count, base, v, n);
    return;
  }
  const uint32_t picked = (n + b - 1) / b;
  for (uint32_t l = 0; l < picked; ++l) {
    const int64_t o = base + l;
    if (o >= 0 && o < count) out[o] += v[static_cast<uint64_t>(l) * b];
  }
}

// The spectral products of the filters, as loop kernels. lane 0 assigns the
// product, lane 1 adds it times i (the second block of a shared inverse).
SNVL_KERNEL void multiply_into(Real* __restrict pr, Real* __restrict pi, const Real* __restrict sr,
                                    const Real* __restrict si, const Real* __restrict hr, const Real* __restrict hi,
                                    uint32_t count, uint32_t lane) {
  if (lane == 0) {
    for (uint32_t q = 0; q < count; ++q) {
      pr[q] = sr[q] * hr[q] - si[q] * hi[q];
      pi[q] = sr[q] * hi[q] + si[q] * hr[q];
    }
  } else {
    for (uint32_t q = 0; q < count; ++q) {
      const Real re = sr[q] * hr[q] - si[q] * hi[q];
      const Real im = sr[q] * hi[q] + si[q] * hr[q];
      pr[q] -= im;
      pi[q] += re;
    }
  }
}

// Folding: the product of one stretch of bins assigned (assign), added, or
// added times i (lane 1).
SNVL_KERNEL void fold_into(Real* __restrict fr, Real* __restrict fi, const Real* __restrict sr,
                                const Real* __restrict si, const Real* __restrict hr, const Real* __restrict hi,
                                uint32_t count, bool assign, uint32_t lane) {
  for (uint32_t q = 0; q < count; ++q) {
    const Real re = sr[q] * hr[q] - si[q] * hi[q];
    const Real im = sr[q] * hi[q] + si[q] * hr[q];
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
}

#if defined(SNVL_REAL_FLOAT) && defined(SNVL_WIDE_KERNELS)
#define SNVL_WIDE_INTERLEAVE 1
// Eight bins at a time, interleaved by shuffles, which the compiler does not
// find on its own; the same multiplies and adds. Returns the bins done.
SNVL_WIDE_TARGET uint32_t multiply_interleaved_wide(float* p, const float* sr, const float* si,
                                                                   const float* hr, const float* hi, uint32_t count) {
  uint32_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256 a = _mm256_loadu_ps(sr + k), b = _mm256_loadu_ps(si + k);
    const __m256 c = _mm256_loadu_ps(hr + k), d = _mm256_loadu_ps(hi + k);
    const __m256 re = _mm256_sub_ps(_mm256_mul_ps(a, c), _mm256_mul_ps(b, d));
    const __m256 im = _mm256_add_ps(_mm256_mul_ps(a, d), _mm256_mul_ps(b, c));
    const __m256 low = _mm256_unpacklo_ps(re, im), high = _mm256_unpackhi_ps(re, im);
    _mm256_storeu_ps(p + 2 * k, _mm256_permute2f128_ps(low, high, 0x20));
    _mm256_storeu_ps(p + 2 * k + 8, _mm256_permute2f128_ps(low, high, 0x31));
  }
  return k;
}
#endif

// The analytic product into the transform's interleaved buffer.
void multiply_interleaved(Real* __restrict p, const Real* __restrict sr, const Real* __restrict si,
                          const Real* __restrict hr, const Real* __restrict hi, uint32_t count) {
  uint32_t k = 0;
#ifdef SNVL_WIDE_INTERLEAVE
  if (wide_kernels()) k = multiply_interleaved_wide(p, sr, si, hr, hi, count);
#endif
  for (; k < count; ++k) {
    p[2 * k] = sr[k] * hr[k] - si[k] * hi[k];
    p[2 * k + 1] = sr[k] * hi[k] + si[k] * hr[k];
  }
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
  ComplexVector* block = complex_vector_new(bank->n);
  for (uint32_t j = 0; j < bank->blocks; ++j) {
    real_fft_segment(x, j * bank->g, bank->g, 0, block, bank->n);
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
    // the product goes straight into the transform's interleaved buffer,
    // which the previous block's inverse has overwritten: bins above n/2 are
    // zeroed again each time
    Real* __restrict p = complex_fft_work(n);
    multiply_interleaved(p, sr, si, hr, hi, bins);
    std::memset(p + 2 * bins, 0, sizeof(Real) * 2 * (n - bins));
    const int64_t base = static_cast<int64_t>(j) * bank->g - d;
    complex_fft_work_inverse_add(n, base, y->re->data, y->im->data, s, &written);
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
  for (uint32_t j = 0; j < blocks; j += 2) {
    for (uint32_t lane = 0; lane < 2; ++lane) {
      if (j + lane >= blocks) break;  // an odd block out: the imaginary lane is not read
      const int64_t start = static_cast<int64_t>(j + lane) * g - r;
      block_spectrum(x, start, g, spectrum, n, stage);
      for (uint32_t base = 0; base < n; base += m)
        run_kernel<fold_into>(fr, fi, sr + base, si + base, hr + base, hi + base, m, lane == 0 && base == 0, lane);
    }
    complex_fft(folded, folded, m, 1);
    for (uint32_t lane = 0; lane < 2 && j + lane < blocks; ++lane) {
      const int64_t start = static_cast<int64_t>(j + lane) * g - r;
      const int64_t base = (start - d) / k;
      const int64_t reach = std::min<int64_t>(count, base + (m + b - 1) / b);
      if (reach > zeroed) {
        std::memset(y->data + zeroed, 0, sizeof(Real) * static_cast<size_t>(reach - zeroed));
        zeroed = static_cast<uint32_t>(reach);
      }
      add_every(y->data, count, base, lane == 0 ? fr : fi, m, b);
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
  // block's start; what lies before the next pair's start is final.
  const uint32_t f = power_of_two_part(k), b = k / f, m = n / f;
  const uint32_t low = g / k;  // low-rate samples per block
  const uint32_t blocks = blocks_for(total, g);
  ComplexVector* filter = spectrum_of(h, n, static_cast<Real>(k));
  ComplexVector* spectrum = complex_vector_new(m);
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
  for (uint32_t j = 0; j < blocks; j += 2) {
    for (uint32_t lane = 0; lane < 2; ++lane) {
      if (j + lane >= blocks) break;  // an odd block out: the imaginary lane is not read
      const uint64_t first = static_cast<uint64_t>(j + lane) * low;
      if (stage == nullptr) {
        real_fft_segment(x, static_cast<uint32_t>(first), low, 0, spectrum, m);
      } else {
        std::memset(stage->data, 0, sizeof(Real) * m);
        for (uint32_t i = 0; i < low && first + i < c; ++i) stage->data[static_cast<uint64_t>(i) * b] = x->data[first + i];
        real_fft_segment(stage, 0, m, 0, spectrum, m);
      }
      for (uint32_t base = 0; base < n; base += m)
        run_kernel<multiply_into>(pr + base, pi + base, sr, si, hr + base, hi + base, m, lane);
    }
    complex_fft(product, product, n, 1);
    for (uint32_t i = 0; i < n; ++i) sum[i] += pr[i];
    if (j + 1 < blocks)
      for (uint32_t i = 0; i < n; ++i) sum[g + i] += pi[i];
    const bool last = j + 2 >= blocks;
    const uint32_t done = last ? n + g : 2 * g;
    const int64_t start = static_cast<int64_t>(j) * g - d;
    const int64_t from = start < 0 ? -start : 0;
    const int64_t to = std::min<int64_t>(done, static_cast<int64_t>(total) - start);
    if (to > from) take(static_cast<uint32_t>(start + from), sum + from, static_cast<uint32_t>(to - from));
    if (last) break;
    std::memmove(sum, sum + 2 * g, sizeof(Real) * (n - g));
    std::memset(sum + (n - g), 0, sizeof(Real) * 2 * g);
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
