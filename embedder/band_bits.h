// The bits that the modulated bands carry: the payload's code word as channel
// bits (three per symbol, most significant first), repeated end to end and
// dealt over the data bands q bits per block (3 in normal mode, 9 in high
// capacity), beside the pilot band's alternating 1, 0, 1, ... Entry t of every
// vector belongs to the t-th searched block.
#pragma once

#include <cstdint>

#include "incl_int_func.h"

struct BandBits {
  IntVector* data[9];  // D0 .. D(q-1), Z entries each
  IntVector* pilot;    // 1 at even entries
  uint32_t q;
  uint32_t payload_symbols;  // S_p: 3-bit symbols of the payload itself
  uint32_t word_bits;        // w: channel bits of one code word
};

// The code word's channel bits of a hexadecimal payload: its symbols, one zero
// pad symbol when their count is even, framed and keyed by codeword_build.
IntVector* code_word_channel_bits(const char* payload_hex, uint32_t* payload_symbols);

// Lays the bits out over Z blocks with q data bits per block.
BandBits band_bits_build(const char* payload_hex, uint32_t q, uint32_t Z);
void band_bits_free(BandBits& bits);

// Modulated band b, counted from the band above the reference band: D0, the
// pilot, then D1, D2, ...
const IntVector* band_bits_of_band(const BandBits& bits, uint32_t b);
