// Signal primitives: FIR filtering of long signals by FFT overlap-add with the
// filter delay removed (real and analytic), cross-correlation, envelopes,
// the sine-squared window, a complex rotation and the look-ahead peak limiter.
//
// Every result is a new vector owned by the caller; inputs are only read
// (frequency_shift changes z in place). Filters are RealVectors of t taps.
// FFT blocks: n = the smallest power of two >= floor(3t/2), at least 16384;
// each block takes g = n - t - 1 new input samples, so nothing wraps around.
// Short filters (t <= 60) and signals that fit one block (s <= n) are summed
// directly; both paths give the same values within rounding.
//
// Analytic signals: the real part is the filtered signal, the imaginary part
// the negative of its Hilbert transform, so cos(wj) in the pass band comes out
// as cos(wj) - i sin(wj) (the forward transform has the +1 exponent).
#pragma once

#include <cstdint>

#include "incl_complex_func.h"
#include "incl_real_func.h"
#include "real.h"

// y[m] = (x*h)[m + d] while m + d < s + t - 1, then zeros; s + t - 1 values.
RealVector* fft_convolve(const RealVector* x, const RealVector* h, int32_t d);
// Analytic signal of x*h from index d on: s + t - 1 - d values. Without a
// filter (h null), the analytic signal of x itself (t = 128).
ComplexVector* fft_convolve_analytic(const RealVector* x, const RealVector* h, int32_t d);

// Cross-correlation R[p] = sum_j x[j + p - (t-1)] y[j] (lag 0 at index t - 1),
// shaped to 2m - 1 values: padded with zeros in front when s > t, behind
// otherwise, or cut to its middle.
RealVector* fft_correlate(const RealVector* x, const RealVector* y, uint32_t m);
RealVector* correlate_normalised(const RealVector* x, const RealVector* y, uint32_t m);
RealVector* correlate_full(const RealVector* x, const RealVector* y);  // m = max(s, t)

// |z| at every k-th element (ceil(n/k) values), then e zeros.
RealVector* envelope_magnitude(const ComplexVector* z, uint32_t k, uint32_t e);
// The same magnitudes of n points given as arrays: out[i] = |z[i k]| for
// i < ceil(n / k).
void magnitudes_every(const Real* re, const Real* im, uint32_t n, uint32_t k, Real* out);
// w[i] = sin^2(pi i / (n - 1)).
RealVector* hann_window(uint32_t n);
// Element n times exp(i theta), theta = -2 pi f n / rate, then real and
// imaginary parts exchanged.
void frequency_shift(ComplexVector* z, uint32_t rate, int32_t f);
// Look-ahead limiter: hold 24 ms, the given look-ahead and release times,
// ceiling at most 0.995. A peak within the first look-ahead minus hold samples
// may exceed the ceiling slightly, because the target starts at 1.
RealVector* peak_limiter(const RealVector* x, uint32_t rate, uint32_t lookahead_ms, uint32_t release_ms, Real ceiling);

// Block size of the FFT filtering for a filter of t taps.
uint32_t fft_filter_block_size(uint32_t t);
