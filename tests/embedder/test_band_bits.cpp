#include "band_bits.h"

#include <gtest/gtest.h>

#include <vector>

#include "payload_words.h"

// The code word's bits repeat end to end over the data bands, q per block,
// and the pilot alternates from the first searched block.
TEST(BandBits, LayoutOfTheCodeWord) {
  struct Case {
    const char* hex;
    uint32_t q, Z, symbols, w;
  };
  for (const Case c : {Case{"12AB", 3, 40, 6, 36}, Case{"5A", 3, 17, 3, 24}, Case{"00112233445566", 9, 23, 19, 72}}) {
    SCOPED_TRACE(c.hex);
    const std::vector<int32_t> word = payload_channel_bits(c.hex);
    ASSERT_EQ(word.size(), c.w);
    BandBits bits = band_bits_build(c.hex, c.q, c.Z);
    EXPECT_EQ(bits.payload_symbols, c.symbols);
    EXPECT_EQ(bits.word_bits, c.w);
    for (uint32_t t = 0; t < c.Z; ++t) {
      for (uint32_t d = 0; d < c.q; ++d) ASSERT_EQ(bits.data[d]->data[t], word[(t * c.q + d) % c.w]) << t << " " << d;
      EXPECT_EQ(bits.pilot->data[t], t % 2 == 0 ? 1 : 0);
    }
    EXPECT_EQ(band_bits_of_band(bits, 0), bits.data[0]);
    EXPECT_EQ(band_bits_of_band(bits, 1), bits.pilot);
    EXPECT_EQ(band_bits_of_band(bits, 2), bits.data[1]);
    EXPECT_EQ(band_bits_of_band(bits, c.q), bits.data[c.q - 1]);
    band_bits_free(bits);
  }
  EXPECT_EQ(int_vector_live_count(), 0u);
}
