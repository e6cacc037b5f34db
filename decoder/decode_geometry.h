// The decoder's geometry for one run: the rate plan row of the input, the
// symbol lengths in envelope samples and the code-word length, plus the band
// envelopes of the channel being analysed.
#pragma once

#include <cstdint>

#include "incl_real_func.h"

constexpr unsigned kMaxBands = 11;

struct DecodeGeometry {
  uint32_t processing_rate;  // P
  uint32_t decimation;       // input rate / P
  uint32_t envelope_step;    // k
  uint32_t symbol_length;    // L = block_length / k
  uint32_t margin;           // M = fade_length / k
  uint32_t lag_range;        // max_shift / k
  uint32_t code_word_bits;   // entries of the received stream per code word
  int odd_word;              // 1 when the code word carries a pad symbol
};

// Code-word length in stream entries for a payload size: 3*S + 15 rounded up to
// even, S being the number of 3-bit symbols that hold the payload's bits.
uint32_t code_word_bits_for(uint32_t payload_bytes, int* odd_word);

// Writes block_length, max_shift and fade_length into the settings for the
// processing rate and returns the envelope geometry derived from them.
DecodeGeometry decode_geometry_compute(uint32_t processing_rate, uint32_t decimation, uint32_t envelope_step,
                                       uint32_t payload_bytes);

// Band envelopes of one channel; band i lies between band_edges[i] and
// band_edges[i + 1]. Bands 1 and 2 are the sync pair.
struct ChannelEnvelopes {
  RealVector* band[kMaxBands];
};

void channel_envelopes_free(ChannelEnvelopes* bands);
