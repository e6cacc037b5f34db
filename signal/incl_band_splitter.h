// Band splitter: the anti-alias low-pass with optional decimation, and the
// analytic (complex) band signals cut with the FIR tables of the active mode
// (settings.high_capacity = 1 selects the high-capacity set).
//
// Every function keeps the input's length: the filter delay is removed, so
// output sample i lines up with input sample i (decimation then keeps samples
// 0, k, 2k, ...). Results go to the out-parameter and belong to the caller.
// The cached variants read and write the cache of incl_cache.h when a cache
// folder is set; cache problems are never errors.
#pragma once

#include <cstdint>

#include "incl_complex_func.h"
#include "incl_filter_bank.h"
#include "incl_real_func.h"

// Low-pass with the decimation table for (rate, stop edge), then every k-th
// sample (ceil(n / k) samples). A key without a table raises kInvalidSizeOrTable.
void fir_decimate(const RealVector* signal, int32_t stop_edge, int32_t rate, uint32_t k, RealVector** out);
// As fir_decimate. use_cache 1: the result is read from or stored to the
// cache, a decimated one (k > 1) under a name of its own. use_cache 0: a slot
// that already holds a vector is returned as it is.
void fir_decimate_cached(const RealVector* signal, int32_t stop_edge, int32_t rate, uint32_t k, RealVector** out,
                         int use_cache);
// Analytic band signal of the band-pass table for (rate, low, high); without
// such a table, the analytic signal of the unfiltered signal.
void band_pass_analytic(const RealVector* signal, int32_t low, int32_t high, int32_t rate, int32_t unused,
                        ComplexVector** out);
// Analytic low-pass of the table for (rate, cut-off), or (signal, 0) when the
// set has none (always for cut-off 0), minus the lower band when one is given.
// A result read from the cache is already final and is not subtracted again.
void band_lowpass_analytic_cached(const RealVector* signal, int32_t cutoff, int32_t rate,
                                  const ComplexVector* lower_band, ComplexVector** out);

// The way back from fir_decimate: k - 1 zeros after every sample (k n
// samples), low-passed with the decimation table for (rate, stop edge) at the
// full rate, times k.
void fir_interpolate(const RealVector* signal, int32_t stop_edge, int32_t rate, uint32_t k, RealVector** out);
// The same values handed to take in order, a few blocks at a time, so that
// the caller need not keep them whole (fir_filter_interpolated_pieces).
void fir_interpolate_pieces(const RealVector* signal, int32_t stop_edge, int32_t rate, uint32_t k,
                            const InterpolatedPiece& take);

// The embedder's bands of one signal, one at a time, sharing one forward
// transform per block among all the bands that are not in the cache.
struct BandSplit;
// The signal must last while band_split_needs_signal is true: until the first
// band that is not in the cache has been cut, after which the split holds all
// it needs of the signal.
BandSplit* band_split_new(const RealVector* signal, int32_t rate);
bool band_split_needs_signal(const BandSplit* split);
void band_split_free(BandSplit* split);  // null is harmless
// The analytic band between the cut-offs low < high, both of which must have
// low-pass tables at the rate (else 102): low-pass(high) - low-pass(low), the
// band that band_lowpass_analytic_cached gives for high when the lower bands
// sum to low-pass(low). Cached under the same key (the upper edge).
// With watch, the band is also handed to it in order as its samples become
// final (in one piece when it comes from the cache).
ComplexVector* band_split_band(BandSplit* split, int32_t low, int32_t high, const ComplexPiece& watch = nullptr);
