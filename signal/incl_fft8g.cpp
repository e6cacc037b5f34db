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

// One radix-8 group: count butterflies, the 8 points of butterfly k at
// x + 2k + q * stride (Reals). rho holds rho^1..rho^7 as 14 Reals.
template <bool Twiddle, bool Conjugate>
void radix8_group(Real* x, uint32_t stride, uint32_t count, const Real* rho) {
  Real* __restrict p0 = x;
  Real* __restrict p1 = x + stride;
  Real* __restrict p2 = x + 2 * stride;
  Real* __restrict p3 = x + 3 * stride;
  Real* __restrict p4 = x + 4 * stride;
  Real* __restrict p5 = x + 5 * stride;
  Real* __restrict p6 = x + 6 * stride;
  Real* __restrict p7 = x + 7 * stride;
  for (uint32_t j = 0; j < 2 * count; j += 2) {
    // first level: pairs at distance 1 (in the group's block index)
    const Real s0r = p0[j] + p1[j], s0i = p0[j + 1] + p1[j + 1];
    const Real d0r = p0[j] - p1[j], d0i = p0[j + 1] - p1[j + 1];
    const Real s2r = p2[j] + p3[j], s2i = p2[j + 1] + p3[j + 1];
    const Real d2r = p2[j] - p3[j], d2i = p2[j + 1] - p3[j + 1];
    const Real s4r = p4[j] + p5[j], s4i = p4[j + 1] + p5[j + 1];
    const Real d4r = p4[j] - p5[j], d4i = p4[j + 1] - p5[j + 1];
    const Real s6r = p6[j] + p7[j], s6i = p6[j + 1] + p7[j + 1];
    const Real d6r = p6[j] - p7[j], d6i = p6[j + 1] - p7[j + 1];
    // second level: distance 2, factors 1 and i
    const Real a0r = s0r + s2r, a0i = s0i + s2i;
    const Real a2r = s0r - s2r, a2i = s0i - s2i;
    const Real a1r = d0r - d2i, a1i = d0i + d2r;
    const Real a3r = d0r + d2i, a3i = d0i - d2r;
    const Real b0r = s4r + s6r, b0i = s4i + s6i;
    const Real b2r = s4r - s6r, b2i = s4i - s6i;
    const Real b1r = d4r - d6i, b1i = d4i + d6r;
    const Real b3r = d4r + d6i, b3i = d4i - d6r;
    // third level: distance 4, factors 1, e^{i pi/4}, i, e^{3i pi/4}
    const Real c1r = kSqrtHalf * (b1r - b1i), c1i = kSqrtHalf * (b1r + b1i);
    const Real c3r = -kSqrtHalf * (b3r + b3i), c3i = kSqrtHalf * (b3r - b3i);
    Real o0r = a0r + b0r, o0i = a0i + b0i;
    Real o4r = a0r - b0r, o4i = a0i - b0i;
    Real o1r = a1r + c1r, o1i = a1i + c1i;
    Real o5r = a1r - c1r, o5i = a1i - c1i;
    Real o2r = a2r - b2i, o2i = a2i + b2r;
    Real o6r = a2r + b2i, o6i = a2i - b2r;
    Real o3r = a3r + c3r, o3i = a3i + c3i;
    Real o7r = a3r - c3r, o7i = a3i - c3i;
    if (Twiddle) {
      Real t;
      t = o1r * rho[0] - o1i * rho[1]; o1i = o1r * rho[1] + o1i * rho[0]; o1r = t;
      t = o2r * rho[2] - o2i * rho[3]; o2i = o2r * rho[3] + o2i * rho[2]; o2r = t;
      t = o3r * rho[4] - o3i * rho[5]; o3i = o3r * rho[5] + o3i * rho[4]; o3r = t;
      t = o4r * rho[6] - o4i * rho[7]; o4i = o4r * rho[7] + o4i * rho[6]; o4r = t;
      t = o5r * rho[8] - o5i * rho[9]; o5i = o5r * rho[9] + o5i * rho[8]; o5r = t;
      t = o6r * rho[10] - o6i * rho[11]; o6i = o6r * rho[11] + o6i * rho[10]; o6r = t;
      t = o7r * rho[12] - o7i * rho[13]; o7i = o7r * rho[13] + o7i * rho[12]; o7r = t;
    }
    if (Conjugate) {
      o0i = -o0i; o1i = -o1i; o2i = -o2i; o3i = -o3i;
      o4i = -o4i; o5i = -o5i; o6i = -o6i; o7i = -o7i;
    }
    p0[j] = o0r; p0[j + 1] = o0i;
    p1[j] = o1r; p1[j + 1] = o1i;
    p2[j] = o2r; p2[j + 1] = o2i;
    p3[j] = o3r; p3[j + 1] = o3i;
    p4[j] = o4r; p4[j + 1] = o4i;
    p5[j] = o5r; p5[j + 1] = o5i;
    p6[j] = o6r; p6[j + 1] = o6i;
    p7[j] = o7r; p7[j + 1] = o7i;
  }
}

// rho^1..rho^7 of group g from its two table pairs.
void group_factors(const Real* w, uint32_t g, Real* rho) {
  const Real r1r = w[4 * g], r1i = w[4 * g + 1];
  const Real r2r = w[4 * g + 2], r2i = w[4 * g + 3];
  const Real r3r = r1r * r2r - r1i * r2i, r3i = r1r * r2i + r1i * r2r;
  const Real r4r = r2r * r2r - r2i * r2i, r4i = 2 * r2r * r2i;
  rho[0] = r1r; rho[1] = r1i;
  rho[2] = r2r; rho[3] = r2i;
  rho[4] = r3r; rho[5] = r3i;
  rho[6] = r4r; rho[7] = r4i;
  rho[8] = r1r * r4r - r1i * r4i; rho[9] = r1r * r4i + r1i * r4r;
  rho[10] = r2r * r4r - r2i * r4i; rho[11] = r2r * r4i + r2i * r4r;
  rho[12] = r3r * r4r - r3i * r4i; rho[13] = r3r * r4i + r3i * r4r;
}

// A radix-8 stage combining blocks of d points (N points in all).
template <bool Conjugate>
void radix8_stage(uint32_t points, uint32_t d, Real* a, const Real* w) {
  const uint32_t groups = points / (8 * d);
  radix8_group<false, Conjugate>(a, 2 * d, d, nullptr);
  Real rho[14];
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
