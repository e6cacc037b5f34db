// Reads the bits that the embedder wrote as time shifts between neighbouring
// band envelopes. For one symbol, the lag profile of the energy of the product
// of the lower envelope A and the upper envelope B is computed over lags
// -lag_range .. lag_range; the kind of extremum nearest to lag zero gives the
// bit (a maximum a 1, a minimum a 0) and the relative distances of the two
// nearest extrema its confidence.
//
// Symbol s of a run starts at envelope index lag_range + length*s + offset +
// 3*margin and is weighted by a Hann window of length - 4*margin points. Reads
// past the end of A or B see 0, so callers need not pad the envelopes.
#pragma once

#include <cstdint>

#include "incl_int_func.h"
#include "incl_real_func.h"

struct CandidateTable;
struct ChannelEnvelopes;
struct DecodeGeometry;
struct SyncCandidates;

constexpr int32_t kErasure = 8;
constexpr double kMinConfidence = 0.35;

// The bit decision of one lag profile of 2*lag_range + 1 points (index i is lag
// i - lag_range); profile is changed (its minimum is subtracted). Gives the bit
// 0, 1 or kErasure and the confidence in [0, 1].
void decide_from_profile(Real* profile, uint32_t lag_range, int32_t* bit, Real* confidence);

// Decides symbol s and writes its bit into bits->data[slot] and its
// confidence into confidences->data[slot]. window has length - 4*margin points.
void decide_symbol(const RealVector* a, const RealVector* b, const RealVector* window, uint32_t s,
                   uint32_t offset, uint32_t length, uint32_t lag_range, uint32_t margin, IntVector* bits,
                   RealVector* confidences, uint32_t slot);

// Releases decide_symbol's work buffers, which it keeps from call to call (for tests).
void symbol_demodulator_reset();

// Decides symbols 0 .. count - 1 into new vectors (the caller releases both).
void demodulate_symbols(const RealVector* a, const RealVector* b, uint32_t length, uint32_t lag_range,
                        uint32_t margin, uint32_t count, uint32_t offset, IntVector** bits,
                        RealVector** confidences);

// The envelope of the band between low and high (Hz) of a signal at rate,
// taken at every step-th sample. The analytic band signal is released at once.
RealVector* band_envelope(const RealVector* signal, uint32_t low, uint32_t high, uint32_t rate, uint32_t step);

// The symbol geometry of a sync candidate with stretch step d (the symbol
// length plus d, margin and lag range scaled along) and the number of its symbols in
// envelopes of envelope_length samples (0 when none fits).
struct CandidateGeometry {
  uint32_t length;
  uint32_t margin;
  uint32_t lag_range;
  uint32_t count;
};
CandidateGeometry candidate_geometry(const DecodeGeometry* geometry, uint32_t envelope_length, int32_t stretch);

// The demodulation step of a channel: builds the data band envelopes into
// bands (the sync pair's envelopes are there already), then demodulates every data
// band pair at each sync candidate while the candidate budget lasts and hands
// each received stream to the payload search.
void demodulate_channel(const RealVector* channel, ChannelEnvelopes* bands, const SyncCandidates* sync,
                        const DecodeGeometry* geometry, CandidateTable* table);
