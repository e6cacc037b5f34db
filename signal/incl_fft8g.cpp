#include "incl_fft8g.h"

#include <cmath>

#include "incl_kernel_path.h"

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
//
// Speed. Every kernel is written once for a vector type V holding one or
// several complex numbers. Wide vectors (32 bytes: 4 float or 2 double
// points) run the butterflies of neighbouring offsets k side by side; the
// first stage (D = 1) instead runs neighbouring groups side by side after a
// small transpose. One-point vectors serve sizes too small for that. The hot
// routines run through run_kernel (incl_kernel_path.h): compiled for any
// x86-64 and for AVX2, both doing the same operations in the same order (no
// fused multiply-add), so they give bit-identical results.

// The wide vectors never cross a call boundary (every kernel is inlined), so
// their calling convention does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

constexpr Real kSqrtHalf = static_cast<Real>(0.70710678118654752440);

uint32_t log2_of(uint32_t n) {
  uint32_t bits = 0;
  while ((1u << bits) < n) ++bits;
  return bits;
}

uint32_t reverse_bits(uint32_t v, uint32_t bits) {
  uint32_t r = 0;
  for (uint32_t b = 0; b < bits; ++b, v >>= 1) r = (r << 1) | (v & 1u);
  return r;
}

// One complex number, and a wide vector of several (re, im, re, im, ...).
typedef Real Cx __attribute__((vector_size(2 * sizeof(Real))));
typedef Real Vx __attribute__((vector_size(32)));
constexpr uint32_t kWide = sizeof(Vx) / sizeof(Real);  // Reals per wide vector
constexpr uint32_t kWidePoints = kWide / 2;

template <class V>
constexpr uint32_t reals_in() {
  return sizeof(V) / sizeof(Real);
}

// Unaligned: the callers' arrays need only the alignment of Real (and a
// template argument would lose the typedefs' alignment attribute anyway).
template <class V>
SNVL_KERNEL V load(const Real* p) {
  V v;
  __builtin_memcpy(&v, p, sizeof(V));
  return v;
}
template <class V>
SNVL_KERNEL void store(Real* p, const V& v) {
  __builtin_memcpy(p, &v, sizeof(V));
}

// The same complex number in every point of V.
template <class V>
SNVL_KERNEL V splat(Real re, Real im) {
  V v;
  for (uint32_t i = 0; i < reals_in<V>(); i += 2) {
    v[i] = re;
    v[i + 1] = im;
  }
  return v;
}

template <class V>
SNVL_KERNEL V swap(const V& v) {  // (re, im) -> (im, re) in every point
  if constexpr (reals_in<V>() == 2) return __builtin_shufflevector(v, v, 1, 0);
  else if constexpr (reals_in<V>() == 4) return __builtin_shufflevector(v, v, 1, 0, 3, 2);
  else return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
}
template <class V>
SNVL_KERNEL V real_parts(const V& v) {  // (re, re) in every point
  if constexpr (reals_in<V>() == 2) return __builtin_shufflevector(v, v, 0, 0);
  else if constexpr (reals_in<V>() == 4) return __builtin_shufflevector(v, v, 0, 0, 2, 2);
  else return __builtin_shufflevector(v, v, 0, 0, 2, 2, 4, 4, 6, 6);
}
template <class V>
SNVL_KERNEL V imag_parts(const V& v) {  // (im, im) in every point
  if constexpr (reals_in<V>() == 2) return __builtin_shufflevector(v, v, 1, 1);
  else if constexpr (reals_in<V>() == 4) return __builtin_shufflevector(v, v, 1, 1, 3, 3);
  else return __builtin_shufflevector(v, v, 1, 1, 3, 3, 5, 5, 7, 7);
}
template <class V>
SNVL_KERNEL V times_i(const V& v) {
  return swap(v) * splat<V>(-1, 1);
}
template <class V>
SNVL_KERNEL V conj(const V& v) {
  return v * splat<V>(1, -1);
}
// v * w, point by point, with iw = i * w precomputed.
template <class V>
SNVL_KERNEL V times(const V& v, const V& w, const V& iw) {
  return real_parts(v) * w + imag_parts(v) * iw;
}

// A factor and i times it, ready for times().
template <class V>
struct Factor {
  V w, iw;
};
template <class V>
SNVL_KERNEL Factor<V> factor(const V& w) {
  return Factor<V>{w, times_i(w)};
}

// The 8-point transform of one butterfly (inputs in bit-reversed order) and
// its output factors; several butterflies at once when V is wide.
template <class V, bool Twiddle, bool Conjugate>
SNVL_KERNEL void butterfly8(V (&v)[8], const Factor<V>* rho) {
  const V c = splat<V>(kSqrtHalf, kSqrtHalf);
  // first level: pairs at distance 1 (in the group's block index)
  const V s0 = v[0] + v[1], d0 = v[0] - v[1], s2 = v[2] + v[3], d2 = times_i(v[2] - v[3]);
  const V s4 = v[4] + v[5], d4 = v[4] - v[5], s6 = v[6] + v[7], d6 = times_i(v[6] - v[7]);
  // second level: distance 2, factors 1 and i
  const V a0 = s0 + s2, a2 = s0 - s2, a1 = d0 + d2, a3 = d0 - d2;
  const V b0 = s4 + s6, b2 = times_i(s4 - s6), b1 = d4 + d6, b3 = d4 - d6;
  // third level: distance 4, factors 1, e^{i pi/4}, i, e^{3i pi/4}
  const V ib1 = times_i(b1), ib3 = times_i(b3);
  const V c1 = c * (b1 + ib1), c3 = c * (ib3 - b3);
  v[0] = a0 + b0;
  v[1] = a1 + c1;
  v[2] = a2 + b2;
  v[3] = a3 + c3;
  v[4] = a0 - b0;
  v[5] = a1 - c1;
  v[6] = a2 - b2;
  v[7] = a3 - c3;
  if (Twiddle) {
    for (int q = 1; q < 8; ++q) v[q] = times(v[q], rho[q - 1].w, rho[q - 1].iw);
  }
  if (Conjugate) {
    for (int q = 0; q < 8; ++q) v[q] = conj(v[q]);
  }
}

// rho^q (q = 1..7) from rho and rho^2, point by point.
template <class V>
SNVL_KERNEL void powers(const V& r1, const V& r2, Factor<V>* rho) {
  const Factor<V> f1 = factor(r1), f2 = factor(r2);
  const V r3 = times(r1, f2.w, f2.iw);
  const V r4 = times(r2, f2.w, f2.iw);
  const Factor<V> f4 = factor(r4);
  rho[0] = f1;
  rho[1] = f2;
  rho[2] = factor(r3);
  rho[3] = f4;
  rho[4] = factor(times(r1, f4.w, f4.iw));
  rho[5] = factor(times(r2, f4.w, f4.iw));
  rho[6] = factor(times(r3, f4.w, f4.iw));
}

// One group of a stage: count butterflies, the 8 points of butterfly k at
// x + 2k + q * stride (Reals); V's points take neighbouring k.
template <class V, bool Twiddle, bool Conjugate>
SNVL_KERNEL void radix8_group(Real* x, uint32_t stride, uint32_t count, const Factor<V>* rho) {
  for (uint32_t j = 0; j < 2 * count; j += reals_in<V>()) {
    Real* p = x + j;
    V v[8];
    for (int q = 0; q < 8; ++q) v[q] = load<V>(p + q * stride);
    butterfly8<V, Twiddle, Conjugate>(v, rho);
    for (int q = 0; q < 8; ++q) store(p + q * stride, v[q]);
  }
}

// A radix-8 stage combining blocks of d points, with V's points running
// neighbouring offsets (d a multiple of V's points).
template <class V, bool Conjugate>
SNVL_KERNEL void radix8_stage_by_offset(uint32_t points, uint32_t d, Real* a, const Real* w) {
  const uint32_t groups = points / (8 * d);
  radix8_group<V, false, Conjugate>(a, 2 * d, d, nullptr);
  Factor<V> rho[7];
  for (uint32_t g = 1; g < groups; ++g) {
    const Real* pair = w + 4 * g;
    powers(splat<V>(pair[0], pair[1]), splat<V>(pair[2], pair[3]), rho);
    radix8_group<V, true, Conjugate>(a + 16 * static_cast<uint64_t>(g) * d, 2 * d, d, rho);
  }
}

// 4x4 transpose of complex numbers held in four 4-point vectors.
template <class V>
SNVL_KERNEL void transpose4(const V& a, const V& b, const V& c, const V& d, V* out) {
  const V t0 = __builtin_shufflevector(a, b, 0, 1, 8, 9, 4, 5, 12, 13);    // a0 b0 a2 b2
  const V t1 = __builtin_shufflevector(a, b, 2, 3, 10, 11, 6, 7, 14, 15);  // a1 b1 a3 b3
  const V t2 = __builtin_shufflevector(c, d, 0, 1, 8, 9, 4, 5, 12, 13);
  const V t3 = __builtin_shufflevector(c, d, 2, 3, 10, 11, 6, 7, 14, 15);
  out[0] = __builtin_shufflevector(t0, t2, 0, 1, 2, 3, 8, 9, 10, 11);  // a0 b0 c0 d0
  out[1] = __builtin_shufflevector(t1, t3, 0, 1, 2, 3, 8, 9, 10, 11);
  out[2] = __builtin_shufflevector(t0, t2, 4, 5, 6, 7, 12, 13, 14, 15);
  out[3] = __builtin_shufflevector(t1, t3, 4, 5, 6, 7, 12, 13, 14, 15);
}

// The 8-point groups at p, one per point of V: v[q] gets point q of each.
template <class V>
SNVL_KERNEL void load_groups(const Real* p, V (&v)[8]) {
  V x[8];
  for (int k = 0; k < 8; ++k) x[k] = load<V>(p + k * reals_in<V>());
  if constexpr (reals_in<V>() == 8) {  // group i in x[2i], x[2i + 1]
    transpose4(x[0], x[2], x[4], x[6], v);
    transpose4(x[1], x[3], x[5], x[7], v + 4);
  } else {  // group 0 in x[0..3], group 1 in x[4..7]
    for (int m = 0; m < 4; ++m) {
      v[2 * m] = __builtin_shufflevector(x[m], x[4 + m], 0, 1, 4, 5);
      v[2 * m + 1] = __builtin_shufflevector(x[m], x[4 + m], 2, 3, 6, 7);
    }
  }
}

template <class V>
SNVL_KERNEL void store_groups(Real* p, const V (&v)[8]) {
  V x[8];
  if constexpr (reals_in<V>() == 8) {
    V y[8];
    transpose4(v[0], v[1], v[2], v[3], y);
    transpose4(v[4], v[5], v[6], v[7], y + 4);
    for (int i = 0; i < 4; ++i) {
      x[2 * i] = y[i];
      x[2 * i + 1] = y[4 + i];
    }
  } else {
    for (int m = 0; m < 4; ++m) {
      x[m] = __builtin_shufflevector(v[2 * m], v[2 * m + 1], 0, 1, 4, 5);
      x[4 + m] = __builtin_shufflevector(v[2 * m], v[2 * m + 1], 2, 3, 6, 7);
    }
  }
  for (int k = 0; k < 8; ++k) store(p + k * reals_in<V>(), x[k]);
}

// The table pairs (rho_g, rho_g^2) of the groups g, g + 1, ... of V's points,
// split into a vector of rho_g and one of rho_g^2.
template <class V>
SNVL_KERNEL void load_group_factors(const Real* pairs, V& r1, V& r2) {
  const V t0 = load<V>(pairs), t1 = load<V>(pairs + reals_in<V>());
  if constexpr (reals_in<V>() == 8) {
    r1 = __builtin_shufflevector(t0, t1, 0, 1, 4, 5, 8, 9, 12, 13);
    r2 = __builtin_shufflevector(t0, t1, 2, 3, 6, 7, 10, 11, 14, 15);
  } else {
    r1 = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
    r2 = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
  }
}

// The first radix-8 stage (blocks of one point) with V's points running
// neighbouring groups, each with its own factors.
template <class V, bool Conjugate>
SNVL_KERNEL void radix8_first_stage_by_group(uint32_t points, Real* a, const Real* w) {
  constexpr uint32_t per = reals_in<V>() / 2;
  for (uint32_t g = 0; g < points / 8; g += per) {
    V v[8], r1, r2;
    load_groups(a + 16 * static_cast<uint64_t>(g), v);
    load_group_factors(w + 4 * static_cast<uint64_t>(g), r1, r2);
    if (g == 0) {  // group 0's second pair is not its square: it takes no factor
      r2[0] = 1;
      r2[1] = 0;
    }
    Factor<V> rho[7];
    powers(r1, r2, rho);
    butterfly8<V, true, Conjugate>(v, rho);
    store_groups(a + 16 * static_cast<uint64_t>(g), v);
  }
}

template <bool Conjugate>
SNVL_KERNEL void radix8_stage(uint32_t points, uint32_t d, Real* a, const Real* w) {
  if (d >= kWidePoints) {
    radix8_stage_by_offset<Vx, Conjugate>(points, d, a, w);
  } else if (d == 1 && points / 8 >= kWidePoints) {
    radix8_first_stage_by_group<Vx, Conjugate>(points, a, w);
  } else {
    radix8_stage_by_offset<Cx, Conjugate>(points, d, a, w);
  }
}

// Closing radix-4 stage: blocks of N/4 points, no factors.
template <class V, bool Conjugate>
SNVL_KERNEL void radix4_close(uint32_t points, Real* a) {
  const uint32_t d = 2 * (points / 4);
  for (uint32_t j = 0; j < d; j += reals_in<V>()) {
    Real* p = a + j;
    const V v0 = load<V>(p), v1 = load<V>(p + d), v2 = load<V>(p + 2 * d), v3 = load<V>(p + 3 * d);
    const V s0 = v0 + v1, d0 = v0 - v1, s2 = v2 + v3, d2 = times_i(v2 - v3);
    V o[4] = {s0 + s2, d0 + d2, s0 - s2, d0 - d2};
    for (int q = 0; q < 4; ++q) store(p + q * d, Conjugate ? conj(o[q]) : o[q]);
  }
}

// Closing radix-2 stage: two blocks of N/2 points, no factors.
template <class V, bool Conjugate>
SNVL_KERNEL void radix2_close(uint32_t points, Real* a) {
  const uint32_t d = 2 * (points / 2);
  for (uint32_t j = 0; j < d; j += reals_in<V>()) {
    Real* p = a + j;
    const V v0 = load<V>(p), v1 = load<V>(p + d);
    store(p, Conjugate ? conj(v0 + v1) : v0 + v1);
    store(p + d, Conjugate ? conj(v0 - v1) : v0 - v1);
  }
}

// All stages on bit-reversed data. Conjugating the last stage's outputs turns
// the forward network into the backward one for input whose imaginary parts
// were negated during the permutation.
template <bool Conjugate>
SNVL_KERNEL void run_stages(uint32_t n, Real* a, const Real* w, uint32_t first = 0) {
  const uint32_t points = n / 2;
  if (points < 2) return;
  const uint32_t bits = log2_of(points);
  const uint32_t radix8_count = bits / 3;
  const uint32_t rest = bits % 3;
  uint32_t d = 1u << (3 * first);
  for (uint32_t s = first; s < radix8_count; ++s, d *= 8) {
    if (s + 1 == radix8_count && rest == 0) {
      radix8_stage<Conjugate>(points, d, a, w);
    } else {
      radix8_stage<false>(points, d, a, w);
    }
  }
  if (rest == 2) {
    if (points / 4 >= kWidePoints) {
      radix4_close<Vx, Conjugate>(points, a);
    } else {
      radix4_close<Cx, Conjugate>(points, a);
    }
  }
  if (rest == 1) {
    if (points / 2 >= kWidePoints) {
      radix2_close<Vx, Conjugate>(points, a);
    } else {
      radix2_close<Cx, Conjugate>(points, a);
    }
  }
}

// Bit reversal in 8x8 tiles. With the point index split as
// j = h * 2^(b-3) + m * 8 + l (h, l of 3 bits), rev(j) = rev(l) * 2^(b-3) +
// rev(m) * 8 + rev(h): the 64 points of middle part m, read as 8 rows h of 8
// neighbours l, move as a whole to the tile of rev(m), transposed. So every
// row moved is a run of neighbours, and no point needs a test of its own.
constexpr uint8_t kRev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The tile of middle part m: rows h = 0..7, row_step Reals apart.
SNVL_KERNEL void read_tile(const Real* a, uint32_t row_step, uint32_t m, Real (&tile)[8][16]) {
  for (int h = 0; h < 8; ++h) {
    const Real* row = a + h * row_step + 16 * m;
    for (int k = 0; k < 16; ++k) tile[h][k] = row[k];
  }
}

SNVL_KERNEL void bit_reverse_tiles(uint32_t bits, Real* a, int negate) {
  const uint32_t row_step = 2u << (bits - 3);  // Reals between rows h and h + 1
  const uint32_t middles = 1u << (bits - 6);
  const Real im_sign = negate ? -1 : 1;
  Real first[8][16], second[8][16];
  auto write = [&](uint32_t m, const Real (&tile)[8][16]) {
    for (int r = 0; r < 8; ++r) {
      Real* row = a + r * row_step + 16 * m;
      for (int c = 0; c < 8; ++c) {
        row[2 * c] = tile[kRev3[c]][2 * kRev3[r]];
        row[2 * c + 1] = im_sign * tile[kRev3[c]][2 * kRev3[r] + 1];
      }
    }
  };
  for (uint32_t m = 0; m < middles; ++m) {
    const uint32_t mr = reverse_bits(m, bits - 6);
    if (mr < m) continue;  // done with its partner
    read_tile(a, row_step, m, first);
    if (mr == m) {
      write(m, first);
    } else {
      read_tile(a, row_step, mr, second);
      write(mr, first);
      write(m, second);
    }
  }
}

SNVL_KERNEL void bit_reverse_kernel(uint32_t n, Real* a, int negate) {
  const uint32_t points = n / 2;
  const uint32_t bits = log2_of(points);
  if (bits >= 6) {
    bit_reverse_tiles(bits, a, negate);
    return;
  }
  if (negate) {
    for (uint32_t j = 1; j < n; j += 2) a[j] = -a[j];
  }
  for (uint32_t j = 0; j < points; ++j) {
    const uint32_t r = reverse_bits(j, bits);
    if (j < r) {
      const Real xr = a[2 * j], xi = a[2 * j + 1];
      a[2 * j] = a[2 * r];
      a[2 * j + 1] = a[2 * r + 1];
      a[2 * r] = xr;
      a[2 * r + 1] = xi;
    }
  }
}

// The first radix-8 stage fused into the tiled bit reversal, which saves a
// pass over the array. Row r of the tile written at middle part m is group
// r * 2^(b-6) + m of the first stage, and its point c is column rev(r) of the
// source tile, row rev(c). So V's points run the columns c0, c0 + 1, ... (a
// plain load per input), i.e. the groups of rows rev(c0), rev(c0 + 1), ...,
// each with its own factors. Same operations per group as
// radix8_first_stage_by_group, so the results are bit-identical.

template <class V>
SNVL_KERNEL void first_stage_of_tile(uint32_t bits, uint32_t m, const Real (&tile)[8][16], Real* a, const Real* w,
                                     const V& sign) {
  constexpr uint32_t per = reals_in<V>() / 2;
  const uint32_t row_step = 2u << (bits - 3);
  const uint32_t group_step = 1u << (bits - 6);
  for (uint32_t c0 = 0; c0 < 8; c0 += per) {
    V v[8], r1, r2;
    for (int q = 0; q < 8; ++q) v[q] = load<V>(&tile[kRev3[q]][2 * c0]) * sign;
    for (uint32_t i = 0; i < per; ++i) {
      const uint64_t g = static_cast<uint64_t>(kRev3[c0 + i]) * group_step + m;
      const Real* pair = w + 4 * g;
      r1[2 * i] = pair[0];
      r1[2 * i + 1] = pair[1];
      r2[2 * i] = g == 0 ? 1 : pair[2];  // group 0 takes no factor
      r2[2 * i + 1] = g == 0 ? 0 : pair[3];
    }
    Factor<V> rho[7];
    powers(r1, r2, rho);
    butterfly8<V, true, false>(v, rho);
    Real* dest = a + 16 * static_cast<uint64_t>(m);
    if constexpr (per == 4) {
      V lo[4], hi[4];
      transpose4(v[0], v[1], v[2], v[3], lo);
      transpose4(v[4], v[5], v[6], v[7], hi);
      for (uint32_t i = 0; i < 4; ++i) {
        Real* row = dest + static_cast<uint64_t>(kRev3[c0 + i]) * row_step;
        store(row, lo[i]);
        store(row + 8, hi[i]);
      }
    } else {
      for (uint32_t i = 0; i < 2; ++i) {
        Real* row = dest + static_cast<uint64_t>(kRev3[c0 + i]) * row_step;
        for (int q = 0; q < 8; q += 2) {
          store(row + 2 * q, i == 0 ? __builtin_shufflevector(v[q], v[q + 1], 0, 1, 4, 5)
                                    : __builtin_shufflevector(v[q], v[q + 1], 2, 3, 6, 7));
        }
      }
    }
  }
}

// In place: bit reversal and first stage of the n/2 interleaved points
// (at least 64) of a, negating the imaginary parts when asked.
SNVL_KERNEL void reverse_and_first_stage(uint32_t n, Real* a, const Real* w, int negate) {
  const uint32_t bits = log2_of(n / 2);
  const uint32_t row_step = 2u << (bits - 3);
  const uint32_t middles = 1u << (bits - 6);
  const Vx sign = splat<Vx>(1, negate ? -1 : 1);
  alignas(32) Real first[8][16];
  alignas(32) Real second[8][16];
  for (uint32_t m = 0; m < middles; ++m) {
    const uint32_t mr = reverse_bits(m, bits - 6);
    if (mr < m) continue;  // done with its partner
    read_tile(a, row_step, m, first);
    if (mr != m) read_tile(a, row_step, mr, second);
    first_stage_of_tile<Vx>(bits, mr, first, a, w, sign);
    if (mr != m) first_stage_of_tile<Vx>(bits, m, second, a, w, sign);
  }
}

// The same from points held elsewhere: fill(first, row) writes the 8
// interleaved points from point `first` on into row, and the copy into the
// interleaved layout comes for free with the tile reads.
template <class Fill>
SNVL_KERNEL void reverse_and_first_stage_from(uint32_t n, Real* a, const Real* w, int negate, const Fill& fill) {
  const uint32_t bits = log2_of(n / 2);
  const uint32_t row_points = 1u << (bits - 3);
  const uint32_t middles = 1u << (bits - 6);
  const Vx sign = splat<Vx>(1, negate ? -1 : 1);
  alignas(32) Real tile[8][16];
  for (uint32_t m = 0; m < middles; ++m) {
    for (uint32_t h = 0; h < 8; ++h) fill(h * row_points + 8 * m, tile[h]);
    first_stage_of_tile<Vx>(bits, reverse_bits(m, bits - 6), tile, a, w, sign);
  }
}

// Half a wide vector's points.
typedef Real Hx __attribute__((vector_size(sizeof(Real) * kWide / 2)));

// (re0, im0, re1, im1, ...) from the real and the imaginary parts.
template <class H>
SNVL_KERNEL Vx interleave(const H& re, const H& im) {
  if constexpr (sizeof(H) / sizeof(Real) == 4) return __builtin_shufflevector(re, im, 0, 4, 1, 5, 2, 6, 3, 7);
  else return __builtin_shufflevector(re, im, 0, 2, 1, 3);
}

// The points re[k] + i im[k].
SNVL_KERNEL void reverse_and_first_stage_split(uint32_t n, const Real* re, const Real* im, Real* a, const Real* w,
                                               int negate) {
  reverse_and_first_stage_from(n, a, w, negate, [&](uint32_t first, Real* row) {
    for (uint32_t k = 0; k < 8; k += kWide / 2)
      store(row + 2 * k, interleave(load<Hx>(re + first + k), load<Hx>(im + first + k)));
  });
}

// The products (sr hr - si hi) + i (sr hi + si hr) of the first `count`
// points and zeros after them, made in the tile reads and never stored
// whole. They are the plain loop's (no fused multiply-add), so the transform
// is bit-identical to that of the stored products.
SNVL_KERNEL void reverse_and_first_stage_product(uint32_t n, const Real* sr, const Real* si, const Real* hr,
                                                 const Real* hi, uint32_t count, Real* a, const Real* w, int negate) {
  reverse_and_first_stage_from(n, a, w, negate, [&](uint32_t first, Real* row) {
    const uint32_t used = first >= count ? 0 : count - first < 8 ? count - first : 8;
    if (used == 0) {  // the upper half of an analytic product
      for (uint32_t k = 0; k < 16; k += kWide) store(row + k, Vx{});
      return;
    }
    if (used == 8) {
      for (uint32_t k = 0; k < 8; k += kWide / 2) {
        const Hx p = load<Hx>(sr + first + k), q = load<Hx>(si + first + k);
        const Hx c = load<Hx>(hr + first + k), d = load<Hx>(hi + first + k);
        store(row + 2 * k, interleave(p * c - q * d, p * d + q * c));
      }
      return;
    }
    for (uint32_t k = 0; k < 8; ++k) {
      const uint32_t j = first + k;
      row[2 * k] = k < used ? sr[j] * hr[j] - si[j] * hi[j] : Real(0);
      row[2 * k + 1] = k < used ? sr[j] * hi[j] + si[j] * hr[j] : Real(0);
    }
  });
}

// The points x[2k] + i x[2k+1] of the first `count` samples and zeros after
// them.
SNVL_KERNEL void reverse_and_first_stage_reals(uint32_t n, const Real* x, uint32_t count, Real* a, const Real* w) {
  reverse_and_first_stage_from(n, a, w, 0, [&](uint32_t first, Real* row) {
    const uint32_t at = 2 * first;
    if (at + 16 <= count) {
      for (uint32_t k = 0; k < 16; k += kWide) store(row + k, load<Vx>(x + at + k));
      return;
    }
    for (uint32_t k = 0; k < 16; ++k) row[k] = at + k < count ? x[at + k] : Real(0);
  });
}

// Real post-processing: turns the transform of the n/2 points
// x[2j] + i x[2j+1] into the spectrum of the n real samples.
// Point p pairs with point N - p (N = n/2 points) under the factor
// (1/2 - c[nc - kk], c[kk]), kk = p * ks. With tables made for this very
// size (ks = 1) V's points run neighbouring p: the partners and the first
// half of the factors come reversed. Same operations per pair as the scalar
// loop, which finishes the rest.
template <class V>
SNVL_KERNEL V reverse_points(const V& v) {
  if constexpr (reals_in<V>() == 8) return __builtin_shufflevector(v, v, 6, 7, 4, 5, 2, 3, 0, 1);
  else return __builtin_shufflevector(v, v, 2, 3, 0, 1);
}

SNVL_KERNEL void real_post_process(uint32_t n, Real* a, uint32_t nc, const Real* c) {
  const uint32_t m = n >> 1;
  const uint32_t ks = 2 * nc / m;
  uint32_t kk = 0;
  uint32_t j = 2;
  if (ks == 1) {
    constexpr uint32_t per = kWidePoints;
    const Vx flip = splat<Vx>(1, -1);
    for (; j + 2 * per <= m; j += 2 * per, kk += per) {
      const uint32_t k = n - j - 2 * (per - 1);  // lowest partner, in Reals
      const Hx cos_part = load<Hx>(c + nc - kk - per);  // c[nc - kk - per .. nc - kk - 1]
      const Hx sin_part = load<Hx>(c + kk + 1);
      Vx wr;  // (1/2 - c[nc - kk'], c[kk']) for kk' = kk + 1, kk + 2, ...
      for (uint32_t i = 0; i < per; ++i) {
        wr[2 * i] = static_cast<Real>(0.5) - cos_part[per - 1 - i];
        wr[2 * i + 1] = sin_part[i];
      }
      const Vx x = load<Vx>(a + j), y = reverse_points(load<Vx>(a + k));
      const Vx d = x - y * flip;  // (xr - yr, xi + yi)
      const Vx t = times(d, wr, times_i(wr));
      store(a + j, x - t);
      store(a + k, reverse_points(y + t * flip));
    }
  }
  for (; j < m; j += 2) {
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

// The hot routines as a whole, each run through run_kernel. The stages from
// `first` on, conjugated (backward) when asked.
SNVL_KERNEL void stages_kernel(uint32_t n, Real* a, const Real* w, bool conjugate, uint32_t first) {
  if (conjugate) {
    run_stages<true>(n, a, w, first);
  } else {
    run_stages<false>(n, a, w, first);
  }
}

// Whole transforms of at least 64 points, the first stage fused into the
// permutation; backward when negate is set.
SNVL_KERNEL void fused_kernel(uint32_t n, Real* a, const Real* w, int negate) {
  reverse_and_first_stage(n, a, w, negate);
  stages_kernel(n, a, w, negate, 1);
}

SNVL_KERNEL void fused_split_kernel(uint32_t n, const Real* re, const Real* im, Real* a, const Real* w,
                                    int negate) {
  reverse_and_first_stage_split(n, re, im, a, w, negate);
  stages_kernel(n, a, w, negate, 1);
}

SNVL_KERNEL void fused_product_kernel(uint32_t n, const Real* sr, const Real* si, const Real* hr, const Real* hi,
                                      uint32_t count, Real* a, const Real* w, int negate) {
  reverse_and_first_stage_product(n, sr, si, hr, hi, count, a, w, negate);
  stages_kernel(n, a, w, negate, 1);
}

SNVL_KERNEL void fused_reals_kernel(uint32_t n, const Real* x, uint32_t count, Real* a, const Real* w) {
  reverse_and_first_stage_reals(n, x, count, a, w);
  stages_kernel(n, a, w, false, 1);
}

void make_twiddles(uint32_t nw, int32_t* ip, Real* w) {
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

void make_cosines(uint32_t nc, int32_t* ip, Real* c) {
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

}  // namespace

void fft_bit_reverse(uint32_t n, int32_t* ip, Real* a, int negate) {
  (void)ip;  // the tiles need no index list
  run_kernel<bit_reverse_kernel>(n, a, negate);
}

void fft_forward_stages(uint32_t n, Real* a, const Real* w) { run_kernel<stages_kernel>(n, a, w, false, 0u); }

void fft_backward_stages(uint32_t n, Real* a, const Real* w) { run_kernel<stages_kernel>(n, a, w, true, 0u); }

void fft_complex_inplace(uint32_t n, int sign, Real* a, int32_t* ip, Real* w) {
  if (4 * static_cast<uint64_t>(ip[0]) < n) make_twiddles(n >> 2, ip, w);
  if (n >= 128) {
    run_kernel<fused_kernel>(n, a, w, sign < 0);
  } else if (n > 4) {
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

namespace {

// The twiddle and cosine tables for a real transform of n; returns nw.
uint32_t real_tables(uint32_t n, int32_t* ip, Real* w) {
  uint32_t nw = static_cast<uint32_t>(ip[0]);
  if (4 * static_cast<uint64_t>(nw) < n) {
    nw = n >> 2;
    make_twiddles(nw, ip, w);
  }
  const uint32_t nc = static_cast<uint32_t>(ip[1]);
  if (4 * static_cast<uint64_t>(nc) < n) make_cosines(n >> 2, ip, w + nw);
  return nw;
}

void real_last_step(Real* a) {
  const Real x = a[0] - a[1];
  a[0] += a[1];
  a[1] = x;
}

}  // namespace

void fft_real_from(uint32_t n, const Real* x, uint32_t count, Real* a, int32_t* ip, Real* w) {
  if (n < 128) {
    for (uint32_t i = 0; i < n; ++i) a[i] = i < count ? x[i] : Real(0);
    fft_real_inplace(n, +1, a, ip, w);
    return;
  }
  const uint32_t nw = real_tables(n, ip, w);
  run_kernel<fused_reals_kernel>(n, x, count, a, w);
  run_kernel<real_post_process>(n, a, static_cast<uint32_t>(ip[1]), w + nw);
  real_last_step(a);
}

void fft_real_inplace(uint32_t n, int sign, Real* a, int32_t* ip, Real* w) {
  (void)sign;  // forward only
  const uint32_t nw = real_tables(n, ip, w);
  if (n >= 128) {
    run_kernel<fused_kernel>(n, a, w, 0);
    run_kernel<real_post_process>(n, a, static_cast<uint32_t>(ip[1]), w + nw);
  } else if (n > 4) {
    fft_bit_reverse(n, ip, a, 0);
    fft_forward_stages(n, a, w);
    run_kernel<real_post_process>(n, a, static_cast<uint32_t>(ip[1]), w + nw);
  } else if (n == 4) {
    fft_forward_stages(n, a, w);
  }
  real_last_step(a);
}

void fft_complex_from_split(uint32_t n, int sign, const Real* re, const Real* im, Real* a, int32_t* ip, Real* w) {
  if (n < 128) {
    for (uint32_t k = 0; k < n / 2; ++k) {
      a[2 * k] = re[k];
      a[2 * k + 1] = im[k];
    }
    fft_complex_inplace(n, sign, a, ip, w);
    return;
  }
  if (4 * static_cast<uint64_t>(ip[0]) < n) make_twiddles(n >> 2, ip, w);
  run_kernel<fused_split_kernel>(n, re, im, a, w, sign < 0);
}

void fft_complex_from_product(uint32_t n, int sign, const Real* sr, const Real* si, const Real* hr, const Real* hi,
                              uint32_t count, Real* a, int32_t* ip, Real* w) {
  if (count > n / 2) count = n / 2;
  if (n < 128) {
    for (uint32_t k = 0; k < n / 2; ++k) {
      a[2 * k] = k < count ? sr[k] * hr[k] - si[k] * hi[k] : Real(0);
      a[2 * k + 1] = k < count ? sr[k] * hi[k] + si[k] * hr[k] : Real(0);
    }
    fft_complex_inplace(n, sign, a, ip, w);
    return;
  }
  if (4 * static_cast<uint64_t>(ip[0]) < n) make_twiddles(n >> 2, ip, w);
  run_kernel<fused_product_kernel>(n, sr, si, hr, hi, count, a, w, sign < 0);
}
