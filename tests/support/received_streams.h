// Received streams as the demodulator hands them to the payload search: the
// channel bits of a code word repeated, starting at a given bit of the word,
// with erasures (8) and flipped bits at given rates. Header-only, like
// payload_words.h, for the decoder's tests and benchmarks.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

struct Damage {
  double erasures = 0;  // share of entries received as 8
  double flips = 0;     // share of entries received inverted
};

inline std::vector<int32_t> received_stream(const std::vector<int32_t>& word_bits, size_t start_bit, size_t copies,
                                            std::mt19937& rng, Damage damage = {}) {
  std::uniform_real_distribution<double> uniform(0, 1);
  size_t w = word_bits.size();
  std::vector<int32_t> stream(copies * w);
  for (size_t t = 0; t < stream.size(); t++) {
    int32_t bit = word_bits[(start_bit + t) % w];
    double x = uniform(rng);
    stream[t] = x < damage.erasures ? 8 : x < damage.erasures + damage.flips ? 1 - bit : bit;
  }
  return stream;
}

// Code-word length in bits and odd-word flag for a payload size, as the
// decoder derives them: S = ceil(8n / 3) symbols, one pad symbol when S is even.
inline uint32_t code_word_bits_for(uint32_t bytes) {
  uint32_t s = (8 * bytes + 2) / 3;
  return 3 * (s + (s % 2 == 0) + 5);
}

inline int odd_word_for(uint32_t bytes) { return (8 * bytes + 2) / 3 % 2 == 0; }
