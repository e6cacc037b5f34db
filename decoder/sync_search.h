// Finds where the blocks of the examined audio start and how much it was
// stretched in time. The embedder makes the pilot band read 1, 0, 1, 0, ...
// against the band below it; the search decides pairs of symbols of that band
// pair at many start offsets and stretch steps (symbol length plus d), scores
// how well they alternate and returns the best-placed positions.
#pragma once

#include <cstdint>

#include "incl_real_func.h"

struct ChannelEnvelopes;
struct DecodeGeometry;

// Parallel lists, one entry per candidate, best first within each rank.
// Absent (no sync) when offsets is null.
struct SyncCandidates {
  RealVector* offsets;        // start offset E in envelope samples
  RealVector* stretch_steps;  // d: the candidate's symbol length is the unstretched one plus d
  RealVector* scores;
  RealVector* parities;  // 1: the first symbol lies on an even block
};

void sync_candidates_free(SyncCandidates* sync);

// a and b are the envelopes of the sync bands (lower, pilot); length, lag_range
// and margin are the unstretched symbol geometry in envelope samples; group is
// the number of symbols sampled per score; stretch_factor the largest tempo
// factor (1.0 to 1.5). a and b are not changed.
SyncCandidates sync_search(const RealVector* a, const RealVector* b, uint32_t length, uint32_t lag_range,
                           uint32_t margin, uint32_t group, double stretch_factor);

// The sync step of a channel: builds the envelopes of the pilot band and the
// band below it into bands, runs the search and keeps the first candidates
// within the budget, a candidate at offset 0, stretch 0 and parity 1 moved to
// the front.
SyncCandidates channel_sync(const RealVector* channel, ChannelEnvelopes* bands, const DecodeGeometry* geometry);
