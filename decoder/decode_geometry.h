// The decoder's geometry for one run: the rate plan row of the input, the
// symbol lengths in envelope samples and the code-word length, plus the band
// envelopes of the channel being analysed.
#pragma once

#include <cstdint>

#include "incl_mode_layout.h"
#include "incl_real_func.h"

struct DecodeGeometry {
  uint32_t processing_rate;
  uint32_t decimation;       // input rate / processing rate
  uint32_t envelope_step;    // envelopes hold every envelope_step-th sample
  uint32_t symbol_length;    // the embedder's block, in envelope samples
  uint32_t margin;           // its fade length, in envelope samples
  uint32_t lag_range;        // its largest shift, in envelope samples
  uint32_t code_word_bits;   // entries of the received stream per code word
  int odd_word;              // 1 when the code word carries a pad symbol
};

// Code-word length in stream entries for a payload size: 3*S + 15 rounded up to
// even, S being the number of 3-bit symbols that hold the payload's bits.
uint32_t code_word_bits_for(uint32_t payload_bytes, int* odd_word);

// Writes block_length, max_shift and fade_length into the settings for the
// processing rate (block_geometry_compute) and returns the envelope geometry
// derived from them.
DecodeGeometry decode_geometry_compute(uint32_t processing_rate, uint32_t decimation, uint32_t envelope_step,
                                       uint32_t payload_bytes);

// Band envelopes of one channel; band i lies between band_edges[i] and
// band_edges[i + 1]. The pilot band and the band below it are the sync pair.
struct ChannelEnvelopes {
  RealVector* band[kMaxBandCount];
};

void channel_envelopes_free(ChannelEnvelopes* bands);
