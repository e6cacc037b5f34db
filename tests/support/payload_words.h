// Code words and channel bits of payloads, as the embedder lays them into the
// audio: the payload symbols, one zero pad symbol when their count is even,
// framed by codeword_build, three bits per symbol. Header-only so that tests of
// either precision and the benchmarks can use it.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "incl_checksum.h"
#include "incl_held_vector.h"

inline std::vector<int32_t> int_values(const IntVector* v) {
  return std::vector<int32_t>(v->data, v->data + v->count);
}

inline IntVector* int_vector_of(const std::vector<int32_t>& values) {
  return int_vector_from_array(values.data(), static_cast<uint32_t>(values.size()));
}

// The M payload symbols given to codeword_build (M always odd).
inline std::vector<int32_t> padded_payload_symbols(const std::string& hex) {
  std::vector<int32_t> out = int_values(HeldIntVector(hex_to_symbols(hex.c_str())).get());
  if (out.size() % 2 == 0) out.push_back(0);
  return out;
}

inline std::vector<int32_t> payload_word(const std::string& hex) {
  const HeldIntVector payload(int_vector_of(padded_payload_symbols(hex)));
  return int_values(HeldIntVector(codeword_build(payload.get())).get());
}

inline std::vector<int32_t> payload_channel_bits(const std::string& hex) {
  const HeldIntVector word(int_vector_of(payload_word(hex)));
  return int_values(HeldIntVector(symbols_to_bits(word.get())).get());
}

inline std::string random_hex_payload(std::mt19937& rng, unsigned bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned i = 0; i < 2 * bytes; i++) hex += kDigits[rng() % 16];
  return hex;
}
