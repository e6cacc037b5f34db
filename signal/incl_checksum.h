// The payload on its way through the watermark: hexadecimal text, bit
// vectors and 3-bit symbols (first bit weighs 4), keyed by addition modulo 8,
// and the code word that frames the payload symbols so that the decoder can
// check a received row and find where the word starts in it.
//
// Code word of M payload symbols (M odd; the callers append one zero pad
// symbol to an even count), M + 5 symbols:
//   [a0, a1, c0, c1, P0 ... P(M-1), sum]
// a0, a1 are chosen so that exactly one cyclic rotation of the word is valid;
// c0, c1 are the check pair of the payload symbols; positions 0 ... M + 3 are
// keyed with the payload key; the sum symbol, computed over the keyed
// symbols, is not.
//
// Every vector returned is a new registered IntVector owned by the caller;
// operands are only read unless a function says "in place".
#pragma once

#include <cstdint>

#include "incl_int_func.h"

// Written by the digit decoders where a digit gives no valid value.
constexpr int32_t kInvalidDigitMark = 889871;

// Text, bits and symbols. Invalid hex characters are reported by
// hex_digit_value and count as 0.
IntVector* hex_to_bits(const char* text);     // 4 bits per character
IntVector* hex_to_symbols(const char* text);  // zero bits in front up to a multiple of 3
IntVector* bits_to_symbols(const IntVector* bits);     // groups aligned at the end
IntVector* symbols_to_bits(const IntVector* symbols);  // 3 bits each, higher bits ignored
// Writes ceil(3n / 4) upper-case digits and the terminator; the buffer must
// hold them (callers size it for the longest text they convert).
void symbols_to_hex(const IntVector* symbols, char* text);

// Key mixing in place; key digits apply cyclically, a digit 8 acts as 0 and 9
// as 1. The key must not be empty.
void symbols_add_key(IntVector* symbols, const IntVector* key);
void symbols_sub_key(IntVector* symbols, const IntVector* key);

// Reversible decimal-digit codings; the vectors need at least 2 elements.
IntVector* symbols_to_digits(const IntVector* symbols);
IntVector* digits_to_symbols(const IntVector* digits);
IntVector* bits_to_digits(const IntVector* bits);
IntVector* digits_to_bits(const IntVector* digits);

// The payload key: five decimal digits shared by the embedder and the decoder.
// It is a fixed part of the format, not a secret: changing it makes every
// marked file unreadable.
IntVector* payload_key();

IntVector* codeword_check_pair(const IntVector* symbols);  // [c0, c1]
int codeword_verify(const IntVector* word);                // check pair only; needs >= 5 symbols
int codeword_unique_rotation(const IntVector* word);       // 1 when exactly one rotation is valid
// Raises kUnexpectedError when no alignment pair makes the rotation unique.
IntVector* codeword_build(const IntVector* payload_symbols);
