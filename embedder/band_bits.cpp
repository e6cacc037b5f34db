/*
 * Turns a hexadecimal payload into one bit sequence per band. The code word is tiled to fill q
 * times Z places, then dealt round-robin over the data bands. The result owns its vectors until
 * band_bits_free releases them.
 */
#include "band_bits.h"

#include "incl_checksum.h"

IntVector* code_word_channel_bits(const char* payload_hex, uint32_t* payload_symbols) {
  IntVector* symbols = hex_to_symbols(payload_hex);
  *payload_symbols = symbols->count;
  if (symbols->count % 2 == 0) {  // every code word has an even symbol count
    IntVector* pad = int_vector_new(1);
    IntVector* padded = int_vector_concat(symbols, pad);
    int_vector_free(&pad);
    int_vector_free(&symbols);
    symbols = padded;
  }
  IntVector* word = codeword_build(symbols);
  int_vector_free(&symbols);
  IntVector* bits = symbols_to_bits(word);
  int_vector_free(&word);
  return bits;
}

BandBits band_bits_build(const char* payload_hex, uint32_t q, uint32_t Z) {
  BandBits out{};
  out.q = q;
  IntVector* word = code_word_channel_bits(payload_hex, &out.payload_symbols);
  const uint32_t w = word->count;
  out.word_bits = w;
  for (uint32_t d = 0; d < q; ++d) out.data[d] = int_vector_new(Z);
  out.pilot = int_vector_new(Z);
  // Widened first, so the product cannot wrap at 32 bits.
  const uint64_t needed = static_cast<uint64_t>(q) * Z;
  if (needed > 0) {
    // Rounds up: q = 3, Z = 50, w = 63 need 150 bits, so 3 copies are made and 39 bits stay
    // unused.
    IntVector* repeated = int_vector_tile(word, static_cast<uint32_t>((needed + w - 1) / w));
    for (uint64_t j = 0; j < needed; ++j) out.data[j % q]->data[j / q] = repeated->data[j];
    int_vector_free(&repeated);
  }
  int_vector_free(&word);
  for (uint32_t t = 0; t < Z; t += 2) out.pilot->data[t] = 1;
  return out;
}

void band_bits_free(BandBits& bits) {
  // Relies on q being unchanged since the build.
  for (uint32_t d = 0; d < bits.q; ++d) int_vector_free(&bits.data[d]);
  int_vector_free(&bits.pilot);
}

const IntVector* band_bits_of_band(const BandBits& bits, uint32_t b) {
  if (b == 0) return bits.data[0];
  if (b == 1) return bits.pilot;
  // The pilot occupies place 1, so b = 2 gives data[1]; b may reach q.
  return bits.data[b - 1];
}
