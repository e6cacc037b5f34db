// In-place radix-8 FFTs of power-of-two length on plain arrays of Real.
//
// Sizes are counted in Reals: n = 2N for N interleaved complex points
// (a[2k] real, a[2k+1] imaginary part of point k), n for n real samples.
// Sign convention: the forward direction (sign +1) is
//   X[k] = sum_j x[j] * exp(+2 pi i jk / N),
// unscaled; the complex transform with -1 is its inverse up to the factor N.
// The real transform runs forward only and leaves its spectrum packed:
//   a[0] = X[0], a[1] = X[n/2], a[2k] = Re X[k], a[2k+1] = Im X[k] (0 < k < n/2).
//
// Work areas belong to the caller and carry the tables between calls:
//   ip: ip[0] = nw (entries of the twiddle table built, 0 = none),
//       ip[1] = nc (entries of the cosine table built), ip[2...] scratch
//       (the tiled bit reversal needs none of it);
//   w:  twiddle table of nw entries, then (real transform) the cosine table.
// Tables are rebuilt only when the recorded counts are too small for n, so a
// table built for a size serves every smaller size too. Sized by the callers
// (incl_complex_func): ip N ints and w N/2 Reals for complex data, ip n/2
// (at least 2) ints and w n/2 Reals for real data.
#pragma once

#include <cstdint>

#include "real.h"

// n = 2N Reals, N = 1, 2, 4, ...; sign +1 forward, -1 backward.
void fft_complex_inplace(uint32_t n, int sign, Real* a, int32_t* ip, Real* w);
// As fft_complex_inplace, of the points re[k] + i im[k] (k < n/2) into a;
// neither re nor im may overlap a.
void fft_complex_from_split(uint32_t n, int sign, const Real* re, const Real* im, Real* a, int32_t* ip, Real* w);
// As fft_complex_from_split, of the products (sr[k] hr[k] - si[k] hi[k]) +
// i (sr[k] hi[k] + si[k] hr[k]) for k < count and zeros for the points after
// them: the transform of those values stored first, bit for bit.
void fft_complex_from_product(uint32_t n, int sign, const Real* sr, const Real* si, const Real* hr, const Real* hi,
                              uint32_t count, Real* a, int32_t* ip, Real* w);
// n = 2, 4, 8, ... real samples; sign must be +1.
void fft_real_inplace(uint32_t n, int sign, Real* a, int32_t* ip, Real* w);
// As fft_real_inplace into a, of the samples x[0 .. count) followed by zeros
// up to n (count <= n): the transform of those values stored first, bit for
// bit; x may not overlap a.
void fft_real_from(uint32_t n, const Real* x, uint32_t count, Real* a, int32_t* ip, Real* w);

// Building blocks, exposed for the tests, which check the whole transforms
// against them. Bit-reversed order of the n/2 interleaved points; negate != 0
// also negates every imaginary part. ip is not used.
void fft_bit_reverse(uint32_t n, int32_t* ip, Real* a, int negate);
// Every stage after the permutation, on tables already built for n.
void fft_forward_stages(uint32_t n, Real* a, const Real* w);
void fft_backward_stages(uint32_t n, Real* a, const Real* w);
