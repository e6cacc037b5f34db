#include "decode_geometry.h"

#include <cmath>

#include "incl_config.h"
#include "incl_utils.h"

uint32_t code_word_bits_for(uint32_t payload_bytes, int* odd_word) {
  const int64_t symbols = round_half_up(payload_bytes * 8.0 / 3.0 + 0.49999);
  const int64_t bits = 3 * symbols + 15;
  *odd_word = static_cast<int>(bits % 2);
  return static_cast<uint32_t>(*odd_word ? 3 * symbols + 18 : bits);
}

DecodeGeometry decode_geometry_compute(uint32_t processing_rate, uint32_t decimation, uint32_t envelope_step,
                                       uint32_t payload_bytes) {
  const double u = static_cast<double>(processing_rate) / settings.reference_rate;
  settings.block_length = static_cast<uint32_t>(round_half_up(settings.block_length_base * settings.density * u));
  settings.max_shift = static_cast<uint32_t>(round_half_up(settings.max_shift_base * settings.aggressiveness * u));
  settings.fade_length = static_cast<uint32_t>(round_half_up(settings.fade_length_base * settings.density * u));

  DecodeGeometry g{};
  g.processing_rate = processing_rate;
  g.decimation = decimation;
  g.envelope_step = envelope_step;
  const double k = envelope_step;
  g.symbol_length = static_cast<uint32_t>(std::lround(settings.block_length / k));
  g.margin = static_cast<uint32_t>(std::lround(settings.fade_length / k));
  g.lag_range = static_cast<uint32_t>(std::lround(settings.max_shift / k));
  g.code_word_bits = code_word_bits_for(payload_bytes, &g.odd_word);
  return g;
}

void channel_envelopes_free(ChannelEnvelopes* bands) {
  for (RealVector*& band : bands->band) real_vector_free(&band);
}
