// Writes one bit per block into one modulated band of one channel.
//
// For every searched block, the lag profile of the envelope of this band
// (env_this, seen through a sine-squared taper) against the envelope of the
// band below (env_ref) is measured over lags up to the largest shift either
// way, in envelope samples; the block is shifted so that the profile's most
// prominent interior maximum (bit 1) or deepest interior minimum (bit 0) comes
// to lag zero. The shifted blocks are windowed and overlap-added with
// crossfades of twice the fade length.
//
// band: analytic band signal at the processing rate, n samples.
// env_ref, env_this: envelope_magnitude at the envelope step with twice the
//   block length in envelope samples of zeros appended.
// bits: entry t is the bit of block skipped_first + t (0 asks for a minimum).
// Of the blocks, the first skipped_first and the last skipped_last are never
//   shifted; the last block not skipped is not searched either.
// Returns a new ComplexVector of n samples; nothing of the inputs changes.
// The caller keeps the skipped blocks fewer than all and a block longer than
// two fade lengths.
#pragma once

#include <cstdint>
#include <vector>

#include "incl_block_geometry.h"
#include "incl_complex_func.h"
#include "incl_int_func.h"
#include "incl_real_func.h"

// The blocks of one run: block i starts at sample max_shift + i x block_length
// of the band signals (all lengths are the geometry's, in samples).
struct BlockPlan {
  BlockGeometry geometry;
  uint32_t count;
  uint32_t skipped_first;  // leading blocks left unshifted
  uint32_t skipped_last;   // trailing blocks left unshifted
};

ComplexVector* embed_band(const ComplexVector* band, const RealVector* env_ref, const RealVector* env_this,
                          const IntVector* bits, const BlockPlan& blocks);

// embed_band in its two steps. First the shift of every block in samples (a
// multiple of the envelope step; 0 for blocks not searched), each from its own
// lag profile: by choose_block_lag, or, given the shifts that the leading
// channel's blocks of this band got (leader, as many as blocks), by
// follow_block_lag.
std::vector<int32_t> choose_block_shifts(const RealVector* env_ref, const RealVector* env_this, const IntVector* bits,
                                         const BlockPlan& blocks, const std::vector<int32_t>* leader = nullptr);
// Then the shifted blocks overlap-added, one per shift: the n samples of the
// result are handed to take in order, as soon as no later block adds to them,
// in pieces that cover the band once: take(first, re, im, count) gets samples
// first .. first + count - 1, valid only during the call.
void overlap_add_blocks(const ComplexVector* band, const std::vector<int32_t>& shift, const BlockGeometry& geometry,
                        const ComplexPiece& take);

// acc[p] = sum over j < terms of ((e[j + p] * w[j]) * r[j])^2 for p < lags,
// each product in Real, the sum in double in order of j. e holds lags rounded
// up to kLagProfileUnit, plus terms, samples (the padding is read); acc as
// many sums.
constexpr int64_t kLagProfileUnit = 8;
void lag_profile(const Real* e, const Real* w, const Real* r, int64_t terms, int64_t lags, double* acc);

// The lag (in envelope samples, -u..u) that brings the chosen extremum of a
// lag profile of 2u + 1 points to zero; 0 when the profile has no interior
// extremum of the wanted kind. The profile is changed (its minimum becomes 0).
int32_t choose_block_lag(Real* profile, uint32_t u, int want_maximum);

// The same for a channel that follows a leading one, whose block got
// leader_lag: that lag where this channel reads its bit surely there from an
// extremum ranked near its best one, so that a mix of the channels keeps the
// mark; elsewhere choose_block_lag's choice, so that the channel's own mark
// does not get weaker.
int32_t follow_block_lag(Real* profile, uint32_t u, int want_maximum, int32_t leader_lag);

// The crossfade window of block_length + 2 fade_length samples: a quadratic
// fade-in over 2 fade_length samples, ones up to block_length and the
// mirrored fade-out. Overlapping fades add up to 1.
RealVector* crossfade_window(uint32_t block_length, uint32_t fade_length);
