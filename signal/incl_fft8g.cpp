#include "incl_fft8g.h"

#include <cmath>

// How the stages work. After the bit-reversed permutation, stage s combines
// groups of 8 blocks of D = 8^s points into blocks of 8D points: for each
// offset k < D the 8 points at k, k + D, ..., k + 7D of a group go through
// an 8-point transform (inputs in bit-reversed order, outputs in natural
// order), and output q is then multiplied by rho^q. The group's factor rho
// depends on the group only and is read from the twiddle table, whose pairs
// are stored in bit-reversed order for exactly this purpose: pair 2g holds
// rho_g = exp(2 pi i rev(g) / N) and pair 2g + 1 holds rho_g^2 (for g > 0;
// group 0 needs no factor). The same prefix serves every smaller size. When
// log2 N is not a multiple of 3, a closing radix-4 or radix-2 stage over the
// whole array completes the transform; it needs no factors.

namespace {

constexpr Real kSqrtHalf = static_cast<Real>(0.70710678118654752440);

uint32_t log2_of(uint32_t n) {
  uint32_t bits = 0;
  while ((1u << bits) < n) ++bits;
  return bits;
}

// One complex number (re, im) as a two-lane vector, so that the butterflies'
// additions work on both parts at once.
typedef Real Cx __attribute__((vector_size(2 * sizeof(Real)), aligned(sizeof(Real)), may_alias));

inline Cx load(const Real* p) { return *reinterpret_cast<const Cx*>(p); }
inline void store(Real* p, Cx v) { *reinterpret_cast<Cx*>(p) = v; }
inline Cx swap(Cx v) { return Cx{v[1], v[0]}; }
inline Cx times_i(Cx v) { return swap(v) * Cx{-1, 1}; }
inline Cx conj(Cx v) { return v * Cx{1, -1}; }
// v * w with iw = i * w precomputed.
inline Cx times(Cx v, Cx w, Cx iw) { return Cx{v[0], v[0]} * w + Cx{v[1], v[1]} * iw; }

// One radix-8 group: count butterflies, the 8 points of butterfly k at
// x + 2k + q * stride (Reals). rho holds rho^q and i * rho^q for q = 1..7.
template <bool Twiddle, bool Conjugate>
void radix8_group(Real* x, uint32_t stride, uint32_t count, const Cx* rho) {
  const Cx c = {kSqrtHalf, kSqrtHalf};
  for (uint32_t j = 0; j < 2 * count; j += 2) {
    Real* p = x + j;
    const Cx v0 = load(p), v1 = load(p + stride), v2 = load(p + 2 * stride), v3 = load(p + 3 * stride);
    const Cx v4 = load(p + 4 * stride), v5 = load(p + 5 * stride), v6 = load(p + 6 * stride);
    const Cx v7 = load(p + 7 * stride);
    // first level: pairs at distance 1 (in the group's block index)
    const Cx s0 = v0 + v1, d0 = v0 - v1, s2 = v2 + v3, d2 = times_i(v2 - v3);
    const Cx s4 = v4 + v5, d4 = v4 - v5, s6 = v6 + v7, d6 = times_i(v6 - v7);
    // second level: distance 2, factors 1 and i
    const Cx a0 = s0 + s2, a2 = s0 - s2, a1 = d0 + d2, a3 = d0 - d2;
    const Cx b0 = s4 + s6, b2 = times_i(s4 - s6), b1 = d4 + d6, b3 = d4 - d6;
    // third level: distance 4, factors 1, e^{i pi/4}, i, e^{3i pi/4}
    const Cx ib1 = times_i(b1), ib3 = times_i(b3);
    const Cx c1 = c * (b1 + ib1), c3 = c * (ib3 - b3);
    Cx o[8] = {a0 + b0, a1 + c1, a2 + b2, a3 + c3, a0 - b0, a1 - c1, a2 - b2, a3 - c3};
    if (Twiddle) {
      for (int q = 1; q < 8; ++q) o[q] = times(o[q], rho[2 * q - 2], rho[2 * q - 1]);
    }
    if (Conjugate) {
      for (int q = 0; q < 8; ++q) o[q] = conj(o[q]);
    }
    for (int q = 0; q < 8; ++q) store(p + q * stride, o[q]);
  }
}

// rho^q and i * rho^q (q = 1..7) of group g from its two table pairs.
void group_factors(const Real* w, uint32_t g, Cx* rho) {
  const Cx r1 = load(w + 4 * g), r2 = load(w + 4 * g + 2);
  const Cx i2 = times_i(r2);
  const Cx r3 = times(r1, r2, i2);
  const Cx r4 = times(r2, r2, i2);
  const Cx i4 = times_i(r4);
  const Cx r[7] = {r1, r2, r3, r4, times(r1, r4, i4), times(r2, r4, i4), times(r3, r4, i4)};
  for (int q = 0; q < 7; ++q) {
    rho[2 * q] = r[q];
    rho[2 * q + 1] = times_i(r[q]);
  }
}

// A radix-8 stage combining blocks of d points (N points in all).
template <bool Conjugate>
void radix8_stage(uint32_t points, uint32_t d, Real* a, const Real* w) {
  const uint32_t groups = points / (8 * d);
  radix8_group<false, Conjugate>(a, 2 * d, d, nullptr);
  Cx rho[14];
  for (uint32_t g = 1; g < groups; ++g) {
    group_factors(w, g, rho);
    radix8_group<true, Conjugate>(a + 16 * static_cast<uint64_t>(g) * d, 2 * d, d, rho);
  }
}

// Closing radix-4 stage: blocks of N/4 points, no factors.
template <bool Conjugate>
void radix4_close(uint32_t points, Real* a) {
  const uint32_t d = 2 * (points / 4);
  Real* __restrict p0 = a;
  Real* __restrict p1 = a + d;
  Real* __restrict p2 = a + 2 * d;
  Real* __restrict p3 = a + 3 * d;
  for (uint32_t j = 0; j < d; j += 2) {
    const Real s0r = p0[j] + p1[j], s0i = p0[j + 1] + p1[j + 1];
    const Real d0r = p0[j] - p1[j], d0i = p0[j + 1] - p1[j + 1];
    const Real s2r = p2[j] + p3[j], s2i = p2[j + 1] + p3[j + 1];
    const Real d2r = p2[j] - p3[j], d2i = p2[j + 1] - p3[j + 1];
    const Real sign = Conjugate ? -1 : 1;
    p0[j] = s0r + s2r; p0[j + 1] = sign * (s0i + s2i);
    p2[j] = s0r - s2r; p2[j + 1] = sign * (s0i - s2i);
    p1[j] = d0r - d2i; p1[j + 1] = sign * (d0i + d2r);
    p3[j] = d0r + d2i; p3[j + 1] = sign * (d0i - d2r);
  }
}

// Closing radix-2 stage: two blocks of N/2 points, no factors.
template <bool Conjugate>
void radix2_close(uint32_t points, Real* a) {
  const uint32_t d = 2 * (points / 2);
  Real* __restrict p0 = a;
  Real* __restrict p1 = a + d;
  for (uint32_t j = 0; j < d; j += 2) {
    const Real sign = Conjugate ? -1 : 1;
    const Real sr = p0[j] + p1[j], si = p0[j + 1] + p1[j + 1];
    const Real dr = p0[j] - p1[j], di = p0[j + 1] - p1[j + 1];
    p0[j] = sr; p0[j + 1] = sign * si;
    p1[j] = dr; p1[j + 1] = sign * di;
  }
}

// All stages on bit-reversed data. Conjugating the last stage's outputs turns
// the forward network into the backward one for input whose imaginary parts
// were negated during the permutation.
template <bool Conjugate>
void run_stages(uint32_t n, Real* a, const Real* w) {
  const uint32_t points = n / 2;
  if (points < 2) return;
  const uint32_t bits = log2_of(points);
  const uint32_t radix8_count = bits / 3;
  const uint32_t rest = bits % 3;
  uint32_t d = 1;
  for (uint32_t s = 0; s < radix8_count; ++s, d *= 8) {
    if (s + 1 == radix8_count && rest == 0) {
      radix8_stage<Conjugate>(points, d, a, w);
    } else {
      radix8_stage<false>(points, d, a, w);
    }
  }
  if (rest == 2) radix4_close<Conjugate>(points, a);
  if (rest == 1) radix2_close<Conjugate>(points, a);
}

// Real post-processing: turns the transform of the n/2 points
// x[2j] + i x[2j+1] into the spectrum of the n real samples.
void real_post_process(uint32_t n, Real* a, uint32_t nc, const Real* c) {
  const uint32_t m = n >> 1;
  const uint32_t ks = 2 * nc / m;
  uint32_t kk = 0;
  for (uint32_t j = 2; j < m; j += 2) {
    const uint32_t k = n - j;
    kk += ks;
    const Real wkr = static_cast<Real>(0.5) - c[nc - kk];
    const Real wki = c[kk];
    const Real xr = a[j] - a[k];
    const Real xi = a[j + 1] + a[k + 1];
    const Real yr = wkr * xr - wki * xi;
    const Real yi = wkr * xi + wki * xr;
    a[j] -= yr;
    a[j + 1] -= yi;
    a[k] += yr;
    a[k + 1] -= yi;
  }
}

}  // namespace

void fft_make_twiddles(uint32_t nw, int32_t* ip, Real* w) {
  ip[0] = static_cast<int32_t>(nw);
  ip[1] = 1;
  if (nw <= 2) return;
  const uint32_t nwh = nw >> 1;
  const double delta = std::atan(1.0) / nwh;
  w[0] = 1;
  w[1] = 0;
  w[nwh] = static_cast<Real>(std::cos(delta * nwh));
  w[nwh + 1] = w[nwh];
  if (nwh > 2) {
    for (uint32_t j = 2; j < nwh; j += 2) {
      const Real x = static_cast<Real>(std::cos(delta * j));
      const Real y = static_cast<Real>(std::sin(delta * j));
      w[j] = x;
      w[j + 1] = y;
      w[nw - j] = y;
      w[nw - j + 1] = x;
    }
    for (uint32_t j = nwh - 2; j >= 2; j -= 2) {
      w[nwh + j] = w[2 * j];
      w[nwh + j + 1] = w[2 * j + 1];
    }
  }
  fft_bit_reverse(nw, ip, w, 0);
}

void fft_make_cosines(uint32_t nc, int32_t* ip, Real* c) {
  ip[1] = static_cast<int32_t>(nc);
  if (nc <= 1) return;
  const uint32_t nch = nc >> 1;
  const double delta = std::atan(1.0) / nch;
  c[0] = static_cast<Real>(std::cos(delta * nch));
  c[nch] = static_cast<Real>(0.5) * c[0];
  for (uint32_t j = 1; j < nch; ++j) {
    c[j] = static_cast<Real>(0.5 * std::cos(delta * j));
    c[nc - j] = static_cast<Real>(0.5 * std::sin(delta * j));
  }
}

void fft_bit_reverse(uint32_t n, int32_t* ip, Real* a, int negate) {
  const uint32_t points = n / 2;
  if (negate) {
    for (uint32_t j = 1; j < n; j += 2) a[j] = -a[j];
  }
  if (points < 4) return;  // one or two points are their own reversal
  // index j = h * 2^low_bits + l; rev(j) = rev_low(l) * 2^high_bits + rev_high(h)
  const uint32_t bits = log2_of(points);
  const uint32_t high_bits = bits / 2;
  const uint32_t low_bits = bits - high_bits;
  const uint32_t shift = low_bits - high_bits;
  int32_t* list = ip + 2;
  list[0] = 0;
  for (uint32_t t = 1; t < (1u << low_bits); ++t) {
    list[t] = (list[t >> 1] >> 1) | static_cast<int32_t>((t & 1u) << (low_bits - 1));
  }
  for (uint32_t h = 0; h < (1u << high_bits); ++h) {
    const uint32_t rev_h = static_cast<uint32_t>(list[h]) >> shift;
    for (uint32_t l = 0; l < (1u << low_bits); ++l) {
      const uint32_t j = (h << low_bits) | l;
      const uint32_t r = (static_cast<uint32_t>(list[l]) << high_bits) | rev_h;
      if (j < r) {
        const Real xr = a[2 * j], xi = a[2 * j + 1];
        a[2 * j] = a[2 * r];
        a[2 * j + 1] = a[2 * r + 1];
        a[2 * r] = xr;
        a[2 * r + 1] = xi;
      }
    }
  }
}

void fft_forward_stages(uint32_t n, Real* a, const Real* w) { run_stages<false>(n, a, w); }

void fft_backward_stages(uint32_t n, Real* a, const Real* w) { run_stages<true>(n, a, w); }

void fft_radix8_first_stage(uint32_t n, Real* a, const Real* w) { radix8_stage<false>(n / 2, 1, a, w); }

void fft_radix8_middle_stage(uint32_t n, uint32_t span, Real* a, const Real* w) {
  radix8_stage<false>(n / 2, span / 2, a, w);
}

void fft_complex_inplace(uint32_t n, int sign, Real* a, int32_t* ip, Real* w) {
  if (4 * static_cast<uint64_t>(ip[0]) < n) fft_make_twiddles(n >> 2, ip, w);
  if (n > 4) {
    if (sign >= 0) {
      fft_bit_reverse(n, ip, a, 0);
      fft_forward_stages(n, a, w);
    } else {
      fft_bit_reverse(n, ip, a, 1);
      fft_backward_stages(n, a, w);
    }
  } else if (n == 4) {
    fft_forward_stages(n, a, w);
  }
}

void fft_real_inplace(uint32_t n, int sign, Real* a, int32_t* ip, Real* w) {
  (void)sign;  // forward only
  uint32_t nw = static_cast<uint32_t>(ip[0]);
  if (4 * static_cast<uint64_t>(nw) < n) {
    nw = n >> 2;
    fft_make_twiddles(nw, ip, w);
  }
  const uint32_t nc = static_cast<uint32_t>(ip[1]);
  if (4 * static_cast<uint64_t>(nc) < n) fft_make_cosines(n >> 2, ip, w + nw);
  if (n > 4) {
    fft_bit_reverse(n, ip, a, 0);
    fft_forward_stages(n, a, w);
    real_post_process(n, a, static_cast<uint32_t>(ip[1]), w + nw);
  } else if (n == 4) {
    fft_forward_stages(n, a, w);
  }
  const Real x = a[0] - a[1];
  a[0] += a[1];
  a[1] = x;
}
