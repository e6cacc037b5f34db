#include "incl_dsp.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "incl_kernel_path.h"
#include "incl_utils.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;  // M_PI is not standard C++
constexpr uint32_t kDirectTaps = 60;  // filters up to this length are summed directly
constexpr uint32_t kImpulseTaps = 128;

uint32_t block_advance(uint32_t n, uint32_t t) { return n - t - 1; }

#if defined(SNVL_REAL_FLOAT) && defined(SNVL_WIDE_KERNELS)
#define SNVL_WIDE_ENVELOPE 1
// |z| of points 0, k, 2k, ... eight at a time (k = 1 or 2); returns how many
// were done. The same multiplies, add and correctly rounded square root as
// the plain loop, so the values are the same.
template <int K>
SNVL_WIDE_TARGET uint32_t magnitudes_wide(const float* re, const float* im, uint32_t n, float* out) {
  // eight points read 8K elements: stay inside the n of each vector
  const uint32_t limit = n / K;
  uint32_t i = 0;
  for (; i + 8 <= limit; i += 8) {
    __m256 r, m;
    if (K == 1) {
      r = _mm256_loadu_ps(re + i);
      m = _mm256_loadu_ps(im + i);
    } else {
      // even elements of two vectors of eight, in order
      const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
      const __m256 r0 = _mm256_loadu_ps(re + 2 * i), r1 = _mm256_loadu_ps(re + 2 * i + 8);
      const __m256 m0 = _mm256_loadu_ps(im + 2 * i), m1 = _mm256_loadu_ps(im + 2 * i + 8);
      r = _mm256_permutevar8x32_ps(_mm256_shuffle_ps(r0, r1, _MM_SHUFFLE(2, 0, 2, 0)), order);
      m = _mm256_permutevar8x32_ps(_mm256_shuffle_ps(m0, m1, _MM_SHUFFLE(2, 0, 2, 0)), order);
    }
    _mm256_storeu_ps(out + i, _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(r, r), _mm256_mul_ps(m, m))));
  }
  return i;
}
#endif

uint32_t block_count(uint32_t s, uint32_t g) {
  return static_cast<uint32_t>((static_cast<uint64_t>(s) + g - 1) / g);
}

// Overlap-add of x's blocks against a filter spectrum of n points:
// out[j*g - d + k] += T[k] for every block j, where T is the inverse
// transform of the block spectrum times the filter spectrum. out_im may be
// null when only the real part is wanted. Every output is written, so the
// outputs may come unset.
void overlap_add(const RealVector* x, const ComplexVector* filter, uint32_t n, uint32_t g, int32_t d, Real* out_re,
                 Real* out_im, uint32_t out_count) {
  const uint32_t blocks = block_count(x->count, g);
  uint32_t written = 0;  // so the outputs need no zeroing first
  for (uint32_t j = 0; j < blocks; ++j) {
    const uint32_t start = j * g;
    fft_filter_block_add(x, start, g, filter, n, static_cast<int64_t>(start) - d, out_re, out_im, out_count,
                         &written);
  }
  for (uint32_t i = written; i < out_count; ++i) {
    out_re[i] = 0;
    if (out_im != nullptr) out_im[i] = 0;
  }
}

// The spectrum of h at size n.
ComplexVector* filter_spectrum(const RealVector* h, uint32_t n, int reverse) {
  ComplexVector* spectrum = complex_vector_new(n);
  real_fft_segment(h, 0, h->count, reverse, spectrum, n);
  return spectrum;
}

// r moved d places towards the start (zeros fill in), into a new vector of the same length.
RealVector* shifted(const RealVector* r, int32_t d) {
  RealVector* y = real_vector_new(r->count);
  for (uint32_t m = 0; m < r->count; ++m) {
    const int64_t p = static_cast<int64_t>(m) + d;
    if (p >= 0 && p < r->count) y->data[m] = r->data[p];
  }
  return y;
}

// Full cross-correlation, s + t - 1 values (lag 0 at index t - 1).
RealVector* full_correlation(const RealVector* x, const RealVector* y) {
  const uint32_t s = x->count, t = y->count;
  if (s == 0 || t == 0) return real_vector_new(s + t == 0 ? 0 : s + t - 1);
  const uint32_t n = fft_filter_block_size(t);
  if (s <= n || t <= kDirectTaps) {
    RealVector* reversed = real_vector_reversed(y);
    RealVector* r = real_vector_convolve(x, reversed);
    real_vector_free(&reversed);
    return r;
  }
  ComplexVector* spectrum = filter_spectrum(y, n, 1);
  RealVector* r = real_vector_new_unset(s + t - 1);
  overlap_add(x, spectrum, n, block_advance(n, t), 0, r->data, nullptr, r->count);
  complex_vector_free(spectrum);
  return r;
}

}  // namespace

uint32_t fft_filter_block_size(uint32_t t) {
  const uint64_t want = (3 * static_cast<uint64_t>(t)) / 2;
  uint64_t n = 16384;
  while (n < want) n *= 2;
  return static_cast<uint32_t>(n);
}

RealVector* fft_convolve(const RealVector* x, const RealVector* h, int32_t d) {
  const uint32_t s = x->count, t = h->count;
  if (s == 0 || t == 0) return real_vector_new(s + t == 0 ? 0 : s + t - 1);
  const uint32_t n = fft_filter_block_size(t);
  if (s <= n || t <= kDirectTaps) {
    RealVector* full = real_vector_convolve(x, h);
    RealVector* y = shifted(full, d);
    real_vector_free(&full);
    return y;
  }
  // accumulated straight into the result: the values past s + t - 1 would be
  // cut off anyway
  ComplexVector* spectrum = filter_spectrum(h, n, 0);
  RealVector* y = real_vector_new_unset(s + t - 1);
  overlap_add(x, spectrum, n, block_advance(n, t), d, y->data, nullptr, y->count);
  complex_vector_free(spectrum);
  return y;
}

ComplexVector* fft_convolve_analytic(const RealVector* x, const RealVector* h, int32_t d) {
  RealVector* impulse = nullptr;
  if (h == nullptr) {
    impulse = real_vector_new(kImpulseTaps);
    impulse->data[0] = 1;
    h = impulse;
  }
  const uint32_t s = x->count, t = h->count;
  const uint32_t n = fft_filter_block_size(t);
  ComplexVector* spectrum = filter_spectrum(h, n, 0);
  // analytic weighting: keep bin 0 and n/2, double 1 .. n/2 - 1, drop the rest
  for (uint32_t k = 1; k < n / 2; ++k) {
    spectrum->re->data[k] *= 2;
    spectrum->im->data[k] *= 2;
  }
  for (uint32_t k = n / 2 + 1; k < n; ++k) {
    spectrum->re->data[k] = 0;
    spectrum->im->data[k] = 0;
  }
  const int64_t keep = static_cast<int64_t>(s) + t - 1 - d;
  const uint32_t length = keep > 0 ? static_cast<uint32_t>(keep) : 0;
  ComplexVector* y = t > 0 ? complex_vector_new_unset(length) : complex_vector_new(length);
  if (t > 0) overlap_add(x, spectrum, n, block_advance(n, t), d, y->re->data, y->im->data, y->re->count);
  complex_vector_free(spectrum);
  real_vector_free(&impulse);
  return y;
}

RealVector* fft_correlate(const RealVector* x, const RealVector* y, uint32_t m) {
  const uint32_t s = x->count, t = y->count;
  RealVector* r = full_correlation(x, y);
  const uint32_t full = r->count;
  const uint32_t length = m == 0 ? 0 : 2 * m - 1;
  if (length == full) return r;
  RealVector* shaped = nullptr;
  if (length > full) {
    shaped = real_vector_placed(r, length, s > t ? length - full : 0);
  } else {
    shaped = real_vector_slice(r, (full - length) / 2, length);
  }
  real_vector_free(&r);
  return shaped;
}

RealVector* correlate_normalised(const RealVector* x, const RealVector* y, uint32_t m) {
  RealVector* r = fft_correlate(x, y, m);
  const Real scale = static_cast<Real>(1) / (real_vector_norm(x) * real_vector_norm(y));
  real_vector_scale_in_place(r, scale);
  return r;
}

RealVector* correlate_full(const RealVector* x, const RealVector* y) {
  return fft_correlate(x, y, max_unsigned(x->count, y->count));
}

void magnitudes_every(const Real* re, const Real* im, uint32_t n, uint32_t k, Real* out) {
  if (k == 0) k = 1;  // a step of 0 would never advance
  const uint32_t count = static_cast<uint32_t>((static_cast<uint64_t>(n) + k - 1) / k);
  uint32_t i = 0;
#ifdef SNVL_WIDE_ENVELOPE
  const bool wide = wide_kernels();
  if (wide && k == 1) i = magnitudes_wide<1>(re, im, n, out);
  if (wide && k == 2) i = magnitudes_wide<2>(re, im, n, out);
#endif
  for (; i < count; ++i) {
    const uint64_t j = static_cast<uint64_t>(i) * k;
    out[i] = std::sqrt(re[j] * re[j] + im[j] * im[j]);
  }
}

RealVector* envelope_magnitude(const ComplexVector* z, uint32_t k, uint32_t e) {
  if (k == 0) k = 1;
  const uint32_t n = z->re->count;
  const uint32_t count = static_cast<uint32_t>((static_cast<uint64_t>(n) + k - 1) / k);
  RealVector* envelope = real_vector_new_unset(count + e);
  magnitudes_every(z->re->data, z->im->data, n, k, envelope->data);
  for (uint32_t p = count; p < count + e; ++p) envelope->data[p] = 0;
  return envelope;
}

RealVector* hann_window(uint32_t n) {
  RealVector* w = real_vector_new(n);
  if (n == 1) {
    w->data[0] = 1;
    return w;
  }
  const double step = kPi / (n - 1.0);
  for (uint32_t i = 0; i < n; ++i) {
    const double v = std::sin(i * step);
    w->data[i] = static_cast<Real>(v * v);
  }
  return w;
}

void frequency_shift(ComplexVector* z, uint32_t rate, int32_t f) {
  const uint32_t n = z->re->count;
  for (uint32_t j = 0; j < n; ++j) {
    const double theta = -2 * kPi * f * static_cast<double>(j) / rate;
    const double c = std::cos(theta), s = std::sin(theta);
    const double re = z->re->data[j], im = z->im->data[j];
    z->re->data[j] = static_cast<Real>(re * s + im * c);
    z->im->data[j] = static_cast<Real>(re * c - im * s);
  }
}

RealVector* peak_limiter(const RealVector* x, uint32_t rate, uint32_t lookahead_ms, uint32_t release_ms, Real ceiling) {
  const uint32_t count = x->count;
  const uint32_t hold = static_cast<uint32_t>(max_int(round_half_away(0.024 * rate), 0));
  // at least one sample each: a zero would divide by zero
  const uint32_t ahead = static_cast<uint32_t>(max_int(round_half_away(lookahead_ms * (double)rate * 0.001), 1));
  const uint32_t release = static_cast<uint32_t>(max_int(round_half_away(release_ms * (double)rate * 0.001), 1));
  const Real limit = static_cast<Real>(min_double(ceiling, 0.995));

  // peak follower: hold the largest recent magnitude for `hold` samples
  Real held = 0;
  uint32_t counter = 0;
  auto wanted_gain = [&](uint64_t i) -> Real {
    const Real sample = i < count ? std::fabs(x->data[i]) : 0;
    if (sample >= held || counter == 0) {
      held = sample;
      counter = hold;
    } else {
      --counter;
    }
    return held > limit ? limit / held : 1;
  };

  // The ring holds the wanted gains of the last `ahead` samples; `order` keeps
  // the indexes of its increasing minima (front = smallest), so the smallest
  // gain in the ring costs no rescan.
  RealVector* ring = real_vector_new(ahead);
  std::vector<uint64_t> order;
  try {
    order.resize(ahead + 2u);  // room for the window and the newest index
  } catch (const std::bad_alloc&) {
    raise_error(kOutOfMemory);
  }
  size_t front = 0, back = 0;  // order[front .. back) in a circle
  auto next = [&](size_t p) { return p + 1 == order.size() ? 0 : p + 1; };
  auto previous = [&](size_t p) { return p == 0 ? order.size() - 1 : p - 1; };
  auto store = [&](uint64_t i, Real g) {
    ring->data[i % ahead] = g;
    while (front != back && ring->data[order[previous(back)] % ahead] >= g) back = previous(back);
    order[back] = i;
    back = next(back);
    if (order[front] + ahead <= i) front = next(front);
  };
  auto ring_minimum = [&]() { return ring->data[order[front] % ahead]; };

  for (uint32_t i = 0; i < ahead; ++i) store(i, wanted_gain(i));
  Real gain = ring_minimum();

  RealVector* y = real_vector_new(count);
  Real target = 1;  // not the smallest primed gain: see the header
  Real step = 0;
  for (uint64_t i = ahead; i < static_cast<uint64_t>(ahead) + count; ++i) {
    const Real g = wanted_gain(i);
    store(i, g);
    target = g <= target ? g : ring_minimum();
    const Real difference = target - gain;
    if (target > gain && difference / release > step) {
      step = difference / release;
    } else if (target < gain && difference / ahead < step) {
      step = difference / ahead;
    } else if (target == gain) {
      step = 0;
    }
    gain += step;
    y->data[i - ahead] = x->data[i - ahead] * gain;
  }
  real_vector_free(&ring);
  return y;
}
