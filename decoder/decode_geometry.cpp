#include "decode_geometry.h"

#include "incl_block_geometry.h"
#include "incl_utils.h"

uint32_t code_word_bits_for(uint32_t payload_bytes, int* odd_word) {
  const int64_t symbols = round_half_up(payload_bytes * 8.0 / 3.0 + 0.49999);
  const int64_t bits = 3 * symbols + 15;
  *odd_word = static_cast<int>(bits % 2);
  return static_cast<uint32_t>(*odd_word ? 3 * symbols + 18 : bits);
}

DecodeGeometry decode_geometry_compute(uint32_t processing_rate, uint32_t decimation, uint32_t envelope_step,
                                       uint32_t payload_bytes) {
  const BlockLengths envelope = block_geometry_compute(processing_rate, envelope_step).envelope;
  DecodeGeometry g{};
  g.processing_rate = processing_rate;
  g.decimation = decimation;
  g.envelope_step = envelope_step;
  g.symbol_length = envelope.block;
  g.margin = envelope.fade;
  g.lag_range = envelope.shift;
  g.code_word_bits = code_word_bits_for(payload_bytes, &g.odd_word);
  return g;
}

void channel_envelopes_free(ChannelEnvelopes* bands) {
  for (RealVector*& band : bands->band) real_vector_free(&band);
}
