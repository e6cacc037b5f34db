// FIR filtering by FFT overlap-add with less transform work than one full
// filtering per table: a bank that keeps the forward spectra of one signal's
// blocks for any number of analytic filters, and real filters that compute
// only the samples a decimation keeps or that fill the zeros of an
// interpolation.
//
// Every function gives the values of the plain filtering (fft_convolve,
// fft_convolve_analytic) with the delay d removed, up to rounding: output
// sample i lines up with input sample i. Blocks are those of
// fft_filter_block_size for the filter length (at least 16384 points), with an
// advance that never lets a block's linear convolution wrap around. A factor k
// that is not a power of two is split into its power-of-two part, which folds
// or repeats the spectra, and an odd rest, which is picked or stuffed in time.
// Results are new vectors owned by the caller; inputs are only read.
#pragma once

#include <cstdint>
#include <functional>

#include "incl_complex_func.h"
#include "incl_real_func.h"

// Forward spectra (bins 0 .. n/2) of the overlap-add blocks of one signal.
struct AnalyticFilterBank {
  uint32_t signal_count;  // samples of the signal
  uint32_t taps;          // length of the filters the bank serves
  uint32_t n, g, blocks;  // block size, advance, number of blocks
  RealVector* re;         // blocks x (n/2 + 1) bins, block after block
  RealVector* im;
};

// Transforms every block of x once, for filters of `taps` taps. The imaginary
// part of an analytic signal reaches beyond the filter, so it depends on the
// block grid: the bank keeps that of fft_convolve_analytic for this length
// and serves filters of exactly this length.
AnalyticFilterBank* analytic_filter_bank_new(const RealVector* x, uint32_t taps);
void analytic_filter_bank_free(AnalyticFilterBank* bank);  // null is harmless
// The analytic signal of x*h from index d on, cut to x's length. A filter of
// another length than the bank's raises kInvalidSizeOrTable.
// With watch, each stretch is also handed to it as soon as it is final, in
// order, the stretches covering the result once.
ComplexVector* analytic_filter_bank_apply(const AnalyticFilterBank* bank, const RealVector* h, int32_t d,
                                          const ComplexPiece& watch = nullptr);

// y[i] = (x*h)[k i + d] for i < ceil(s / k): the filtered signal with every
// k-th sample kept (k >= 1).
RealVector* fir_filter_decimated(const RealVector* x, const RealVector* h, int32_t d, uint32_t k);
// y[p] = k (u*h)[p + d] for p < k c, u being x with k - 1 zeros after every
// sample (c samples): interpolation by k with the gain restored (k >= 1).
RealVector* fir_filter_interpolated(const RealVector* x, const RealVector* h, int32_t d, uint32_t k);
// The same values, handed over in order as soon as they are final, a few
// blocks at a time: take(first, values, count) gets y[first .. first + count),
// and the pieces cover y once. The values are only valid during the call. So
// the caller can use y without keeping it whole.
using InterpolatedPiece = std::function<void(uint32_t first, const Real* values, uint32_t count)>;
void fir_filter_interpolated_pieces(const RealVector* x, const RealVector* h, int32_t d, uint32_t k,
                                    const InterpolatedPiece& take);
