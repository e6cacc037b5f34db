#include "incl_mode_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "incl_config.h"
#include "incl_rate_plan.h"

namespace {

struct Case {
  uint32_t high_capacity;
  std::vector<uint32_t> data_bands;
  // the progress lines the programs print from the layout's words
  std::string embedder, decoder_envelopes, decoder_candidate;
};

const Case kCases[] = {
    {0, {1, 3, 4}, "0% 15% 30% 45% 60% 75% 90% 100%\n", "0% 33% 66% 100%\n", "0% 25% 50% 75% 100%\n"},
    {1,
     {1, 3, 4, 5, 6, 7, 8, 9, 10},
     "0% 15% 30% 45% 60% 75% 90% 100%\n",
     "0% 11% 22% 33% 44% 55% 66% 77% 88% 100%\n",
     "0% 15% 33% 48% 65% 75% 100%\n"},
};

std::string joined(const char* const* words, uint32_t count) {
  std::string text;
  for (uint32_t i = 0; i < count; ++i)
    if (words[i]) text += words[i];
  return text;
}

// The layout must agree with the mode's edges in the settings: a band more or
// less would read past the edges or leave a band unmarked.
TEST(ModeLayout, BandsAreThoseOfTheModesEdges) {
  for (const Case& c : kCases) {
    settings_reset();
    if (c.high_capacity) {
      ASSERT_EQ(settings_parse_option("-high_capacity", kSwitchSetEmbedder), 1);
    }
    const ModeLayout& layout = mode_layout(c.high_capacity);
    ASSERT_LE(layout.band_count, kMaxBandCount);
    for (uint32_t i = 0; i < layout.band_count; ++i)
      EXPECT_LT(settings.band_edges[i], settings.band_edges[i + 1]) << c.high_capacity << " edge " << i;
    for (uint32_t i = layout.band_count + 1; i < kBandEdgeCount; ++i)
      EXPECT_EQ(settings.band_edges[i], 0u) << c.high_capacity << " edge " << i;
  }
}

TEST(ModeLayout, DataBandsAndBitsPerBlock) {
  for (const Case& c : kCases) {
    const ModeLayout& layout = mode_layout(c.high_capacity);
    ASSERT_EQ(layout.bits_per_block, c.data_bands.size());
    EXPECT_EQ(layout.band_count, layout.bits_per_block + 2);  // besides the reference and the pilot band
    for (uint32_t j = 0; j < layout.bits_per_block; ++j) EXPECT_EQ(data_band(j), c.data_bands[j]) << j;
  }
}

// Below its lowest input rate a mode has no rate plan row: the programs refuse
// such rates with the mode's own error before they look for one.
TEST(ModeLayout, LowestInputRateIsTheRatePlansLowest) {
  for (const Case& c : kCases) {
    const uint32_t lowest = mode_layout(c.high_capacity).lowest_input_rate;
    for (uint32_t rate : {8000u, 11025u, 16000u, 22050u, 32000u, 44100u, 48000u, 88200u, 96000u, 176400u, 192000u})
      EXPECT_EQ(rate_plan_find(rate, c.high_capacity) != nullptr, rate >= lowest) << c.high_capacity << " " << rate;
  }
}

TEST(ModeLayout, ProgressLinesOfBothPrograms) {
  for (const Case& c : kCases) {
    const ModeLayout& l = mode_layout(c.high_capacity);
    const uint32_t modulated = l.band_count - 1, read = l.band_count - 2;
    std::string embedder = "0% ";
    if (l.embed_before_reference) embedder += l.embed_before_reference;
    embedder += l.embed_after_reference + joined(l.embed_after_band, modulated) + "100%\n";
    EXPECT_EQ(embedder, c.embedder);
    EXPECT_EQ("0% " + joined(l.decode_after_envelope, read), c.decoder_envelopes);
    // the payload search's "75% " and "100%\n" follow the data bands
    EXPECT_EQ("0% " + joined(l.decode_after_data_band, read) + "75% 100%\n", c.decoder_candidate);
    for (uint32_t i = 0; i < read; ++i) EXPECT_NE(l.decode_after_envelope[i], nullptr) << i;
  }
}

}  // namespace
