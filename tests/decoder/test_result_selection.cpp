#include "result_selection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "capture_stdout.h"
#include "dec_arguments.h"
#include "incl_config.h"
#include "payload_words.h"

namespace {

using Entries = std::vector<std::pair<const char*, double>>;

class ResultSelection : public testing::Test {
 protected:
  CandidateTable table{};

  void SetUp() override {
    payload_bytes = 2;
    std::snprintf(result_hex, kResultHexSize, "STALE");
    result_percent = -1;
  }
  void TearDown() override { list_and_empty_candidates(&table); }

  void fill(const Entries& entries) {
    list_and_empty_candidates(&table);
    for (const auto& [hex, score] : entries) {
      Candidate& e = table.entries[table.count++];
      e.score = score;
      e.symbols = int_vector_new(3);
      std::snprintf(e.hex, sizeof e.hex, "%s", hex);
    }
  }

  // The selected text, or "" for no result.
  std::string select() {
    int found = select_result(&table);
    EXPECT_EQ(found, result_hex[0] != '\0');
    return result_hex;
  }

  std::vector<double> scores() const {
    std::vector<double> out;
    for (uint32_t i = 0; i < table.count; i++) out.push_back(table.entries[i].score);
    return out;
  }
};

}  // namespace

TEST_F(ResultSelection, TakesSureOrClearWinners) {
  struct Case {
    const char* what;
    Entries entries;
    const char* result;
    int percent;
    std::vector<double> scores_after;
  } cases[] = {
      {"one entry above the minimum", {{"AAAA", 0.45}}, "AAAA", 45, {0.45}},
      {"one entry not above the minimum", {{"AAAA", 0.30}}, "", 0, {0.30}},
      {"equal texts merge", {{"AAAA", 0.30}, {"AAAA", 0.25}}, "AAAA", 33, {0.33, 0}},
      {"each further equal text adds the bonus", {{"AAAA", 0.30}, {"AAAA", 0.25}, {"AAAA", 0.20}}, "AAAA", 36,
       {0.36, 0, 0}},
      {"merged entries are compared with the rest",
       {{"BBBB", 0.35}, {"AAAA", 0.30}, {"CCCC", 0.1}, {"AAAA", 0.34}},
       "AAAA", 37, {0.35, 0.37, 0.1, 0}},
      {"within one point is not clear", {{"AAAA", 0.455}, {"BBBB", 0.450}}, "", 0, {0.455, 0.450}},
      {"two points is clear", {{"AAAA", 0.46}, {"BBBB", 0.44}}, "AAAA", 46, {0.46, 0.44}},
      {"the later entry can win", {{"AAAA", 0.44}, {"BBBB", 0.46}}, "BBBB", 46, {0.44, 0.46}},
      {"above the stop score at once", {{"AAAA", 0.52}, {"BBBB", 0.519}}, "AAAA", 52, {0.52, 0.519}},
      {"the greatest above the stop score, earlier on equal scores",
       {{"AAAA", 0.55}, {"BBBB", 0.6}, {"CCCC", 0.6}}, "BBBB", 60, {0.55, 0.6, 0.6}},
      {"merging comes after the stop test", {{"AAAA", 0.45}, {"AAAA", 0.45}}, "AAAA", 48, {0.48, 0}},
      {"merged-away entries stay out of later merges", {{"AAAA", 0}, {"AAAA", 0.40}}, "AAAA", 40, {0, 0.40}},
      {"sixteen equal texts add fifteen bonuses", {{"AAAA", 0.49}, {"AAAA", 0.49}, {"AAAA", 0.49}, {"AAAA", 0.49},
                                       {"AAAA", 0.49}, {"AAAA", 0.49}, {"AAAA", 0.49}, {"AAAA", 0.49},
                                       {"AAAA", 0.49}, {"AAAA", 0.49}, {"AAAA", 0.49}, {"AAAA", 0.49},
                                       {"AAAA", 0.49}, {"AAAA", 0.49}, {"AAAA", 0.49}, {"AAAA", 0.49}},
       "AAAA", 94, {}},
      {"nothing in the table", {}, "", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.min_score[2] = 0.30;
    settings.stop_score[2] = 0.50;
    settings.allow_not_reliable = 1;  // the scores alone: the doubt is weighed below
    fill(c.entries);
    result_percent = 0;
    EXPECT_EQ(select(), c.result);
    EXPECT_EQ(result_percent, c.percent);
    if (!c.scores_after.empty()) {
      std::vector<double> after = scores();
      ASSERT_EQ(after.size(), c.scores_after.size());
      for (size_t i = 0; i < after.size(); i++) EXPECT_NEAR(after[i], c.scores_after[i], 1e-12) << "entry " << i;
    }
  }
  // A merged score may exceed 1.
  fill({{"AAAA", 0.98}, {"AAAA", 0.5}, {"AAAA", 0.5}, {"AAAA", 0.5}});
  settings.stop_score[2] = 2;
  EXPECT_EQ(select(), "AAAA");
  EXPECT_EQ(result_percent, 107);
}

TEST_F(ResultSelection, TheWinnerMustBeInLittleDoubt) {
  // Doubt levels: every figure at half its limit (sure), or one of them at
  // its limit (in doubt); and the likeliest rival each entry names with its odds.
  const RowDoubt sure{kMaxRowRivalOdds / 2,     kMaxRivalOdds / 2,          kMaxExpectedErrors / 2, {}, 0,
                      kMaxBandRowRivalOdds / 2, kMaxBandExpectedErrors / 2, kMaxBandRivalOdds / 2,
                      kMaxFourBitRivalOdds / 2, kMaxFourBitVoteRivalOdds / 2};
  RowDoubt at_limit[8] = {sure, sure, sure, sure, sure, sure, sure, sure};
  at_limit[0].row_rival_odds = kMaxRowRivalOdds;
  at_limit[1].rival_odds = kMaxRivalOdds;
  at_limit[2].expected_errors = kMaxExpectedErrors;
  at_limit[3].four_bit_vote_rival_odds = kMaxFourBitVoteRivalOdds;
  at_limit[4].band_row_rival_odds = kMaxBandRowRivalOdds;
  at_limit[5].band_expected_errors = kMaxBandExpectedErrors;
  at_limit[6].band_rival_odds = kMaxBandRivalOdds;
  at_limit[7].four_bit_rival_odds = kMaxFourBitRivalOdds;
  // Measured on real music after a telephone band, a wrong row four positions
  // from the embedded one, all in the top band pair: by the shared rates sure,
  // by the band pairs' own rates nearly four positions expected wrong.
  const RowDoubt top_band_lost{7.1e-7, 1.0e-6, 2.28, {}, 0.36, 2.8e-3, 3.92, 0.026, 0, 0};
  // Measured on real music under noise, a wrong one-byte row: sure by every
  // nearer rival, but the embedded word four bits away is likelier.
  const RowDoubt short_word_lost{2.8e-6, 1.9e-5, 2.46, {}, 0.32, 1.4e-6, 1.43, 1.5e-5, 1.03, 0};
  // Measured on quiet real music under noise, a wrong row four positions from
  // the embedded one in a nearly drowned top band pair: sure by every
  // weighing with the confidences, but the votes leave the embedded word likely.
  const RowDoubt drowned_band_lost{2.7e-5, 1.2e-5, 0.41, {}, 0.435, 1.2e-5, 1.94, 4.6e-4, 8.9e-7, 0.0188};
  // Measured on fresh material under noise, a wrong row whose top band pair
  // was read two bits wrong: sure by every figure; another entry of it, read
  // as well, in doubt; and a validated text four bits away read better, in
  // doubt by every figure.
  const RowDoubt wrong_sure{3.2e-7, 2.3e-6, 0.87, {}, 0.398, 2.2e-3, 0.96, 6.3e-3, 5.0e-9, 5.2e-7};
  const RowDoubt wrong_as_well{6.3e-4, 4.7e-3, 0.66, {}, 0.398, 0.031, 1.19, 0.21, 3.2e-6, 2.0e-7};
  const RowDoubt four_bits_off{1.93, 1.0, 2.82, {}, 0.402, 4.74, 3.10, 2.69, 0.19, 0.024};
  const RowDoubt& doubtful = at_limit[0];
  const double near = kCloseRivalOdds, far = kCloseRivalOdds / 2;
  // How well an entry's sync candidate reads the audio: the best, about as well, clearly worse.
  auto read = [](RowDoubt d, double agreement) {
    d.agreement = agreement;
    return d;
  };
  const double best = 0.45;
  const RowDoubt read_best = read(sure, best), read_as_well = read(doubtful, best - kCloseRivalAgreementSpan / 2),
                 read_worse = read(doubtful, best - 2 * kCloseRivalAgreementSpan);
  struct Entry {
    const char* hex;
    double score;
    RowDoubt doubt;
    const char* rival = "";
    double rival_at = 0;
  };
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    const char* result;
  } cases[] = {
      {"little doubt", {{"AAAA", 0.45, sure}}, "AAAA"},
      {"row-weighed rival odds at the limit are too much", {{"AAAA", 0.45, at_limit[0]}}, ""},
      {"confidence-weighed rival odds at the limit are too much", {{"AAAA", 0.45, at_limit[1]}}, ""},
      {"confidence-weighed expected errors at the limit are too much", {{"AAAA", 0.45, at_limit[2]}}, ""},
      {"four-bit rival odds by the votes at the limit are too much", {{"AAAA", 0.45, at_limit[3]}}, ""},
      {"rows odds by band pair at the limit are too much", {{"AAAA", 0.45, at_limit[4]}}, ""},
      {"expected errors by band pair at the limit are too much", {{"AAAA", 0.45, at_limit[5]}}, ""},
      {"confidence-weighed rival odds by band pair at the limit are too much", {{"AAAA", 0.45, at_limit[6]}}, ""},
      {"four-bit rival odds at the limit are too much", {{"AAAA", 0.45, at_limit[7]}}, ""},
      {"a band pair lost to the channel", {{"AAAA", 0.36, top_band_lost}, {"AAAA", 0.38, doubtful}}, ""},
      {"a short word's likelier rival four bits away", {{"AAAA", 0.32, short_word_lost}}, ""},
      {"a rival four bits away that only the votes leave likely", {{"AAAA", 0.44, drowned_band_lost}}, ""},
      {"a doubtful winner is not passed over for the next best", {{"AAAA", 0.45, doubtful}, {"BBBB", 0.35, {}}}, ""},
      {"one sure entry vouches for its text", {{"AAAA", 0.45, doubtful}, {"AAAA", 0.40, sure}}, "AAAA"},
      {"doubtful entries of one text do not add up to a sure one",
       {{"AAAA", 0.45, at_limit[0]}, {"AAAA", 0.45, at_limit[3]}}, ""},
      {"a doubtful weaker text does not matter", {{"AAAA", 0.45, {}}, {"BBBB", 0.35, doubtful}}, "AAAA"},
      {"above the stop score too", {{"AAAA", 0.52, doubtful}}, ""},
      {"a doubtful sure entry leaves the choice to the merged texts",
       {{"AAAA", 0.52, doubtful}, {"BBBB", 0.50, sure}, {"BBBB", 0.49, sure}}, "BBBB"},
      {"a sure entry in little doubt", {{"AAAA", 0.53, sure}, {"BBBB", 0.52, doubtful}}, "AAAA"},
      // Two texts called sure: the weighing failed for one of them.
      {"another text with a sure entry", {{"AAAA", 0.45, sure}, {"BBBB", 0.35, sure}}, ""},
      {"also above the stop score", {{"AAAA", 0.53, sure}, {"BBBB", 0.30, sure}}, ""},
      // The received copies keep pointing at a rival that was validated too:
      // the row is rightly in doubt, though another entry of it looks sure.
      {"an entry of the text names a validated text as a close rival",
       {{"AAAA", 0.45, sure}, {"AAAA", 0.40, doubtful, "BBBB", near}, {"BBBB", 0.30, doubtful}}, ""},
      {"or as likelier than the text",
       {{"AAAA", 0.45, sure}, {"AAAA", 0.40, doubtful, "BBBB", 3}, {"BBBB", 0.30, doubtful}}, ""},
      {"a close rival named by an entry that reads the audio worse is no match",
       {{"AAAA", 0.45, read_best}, {"AAAA", 0.40, read_worse, "BBBB", near}, {"BBBB", 0.30, doubtful}}, "AAAA"},
      {"but it is when named by one that reads it about as well",
       {{"AAAA", 0.45, read_best}, {"AAAA", 0.40, read_as_well, "BBBB", near}, {"BBBB", 0.30, doubtful}}, ""},
      {"a rival named far less likely is no match",
       {{"AAAA", 0.45, sure}, {"AAAA", 0.40, doubtful, "BBBB", far}, {"BBBB", 0.30, doubtful}}, "AAAA"},
      {"a close rival not in the table is weighed by the odds alone",
       {{"AAAA", 0.45, sure}, {"AAAA", 0.40, doubtful, "CCCC", near}}, "AAAA"},
      {"another text that names the winner as its rival does not matter",
       {{"AAAA", 0.45, sure}, {"BBBB", 0.30, doubtful, "AAAA", 0.5}}, "AAAA"},
      // A text within the weighing's reach (the words differ in four bits)
      // that a sync candidate reads at least as well: the audio supports both.
      {"a text four bits away read better",
       {{"FA530AE6", 0.398, wrong_sure, "FA500AD6", 1.2e-6},
        {"FA530AE6", 0.398, wrong_as_well, "F2530AEE", 4.1e-3},
        {"F2500ADE", 0.402, four_bits_off, "FA500AD6", 0.67}},
       ""},
      {"but not when read worse",
       {{"FA530AE6", 0.398, wrong_sure, "FA500AD6", 1.2e-6},
        {"FA530AE6", 0.398, wrong_as_well, "F2530AEE", 4.1e-3},
        {"F2500ADE", 0.39, read(four_bits_off, 0.39), "FA500AD6", 0.67}},
       "FA530AE6"},
  };
  settings.min_score[2] = 0.30;
  settings.stop_score[2] = 0.50;
  auto fill_doubt = [&](const std::vector<Entry>& entries) {
    list_and_empty_candidates(&table);
    for (const Entry& entry : entries) {
      Candidate& e = table.entries[table.count++];
      e.score = entry.score;
      e.symbols = int_vector_of(payload_channel_bits(entry.hex));  // as validated, at the valid rotation
      e.doubt = entry.doubt;
      std::snprintf(e.doubt.likeliest_rival.hex, sizeof e.doubt.likeliest_rival.hex, "%s", entry.rival);
      e.doubt.likeliest_rival.odds = entry.rival_at;
      std::snprintf(e.hex, sizeof e.hex, "%s", entry.hex);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fill_doubt(c.entries);
    EXPECT_EQ(select(), c.result);
  }
  // Emptying clears the doubt, so a later fill reads as sure.
  list_and_empty_candidates(&table);
  for (const Candidate& e : table.entries) {
    const RowDoubt& d = e.doubt;
    EXPECT_EQ(d.row_rival_odds + d.rival_odds + d.expected_errors + d.likeliest_rival.odds +
                  d.likeliest_rival.hex[0] + d.agreement + d.band_row_rival_odds + d.band_expected_errors +
                  d.band_rival_odds + d.four_bit_rival_odds + d.four_bit_vote_rival_odds,
              0);
  }

  // -allow_not_reliable: the winner that clears the lowered thresholds is the
  // result however much doubt it is in; below them it is still none.
  settings.allow_not_reliable = 1;
  settings.min_score[2] = 0.30 * 0.4;
  settings.stop_score[2] = 0.50 * 0.4;
  fill_doubt({{"AAAA", 0.25, doubtful, "BBBB", 0.9}, {"BBBB", 0.10, doubtful, "AAAA", 0.1}});
  EXPECT_EQ(select(), "AAAA");
  fill_doubt({{"AAAA", 0.11, doubtful}});
  EXPECT_EQ(select(), "");
  fill_doubt({{"AAAA", 0.13, doubtful}, {"BBBB", 0.125, {}}});  // not clear: within one point
  EXPECT_EQ(select(), "");
  settings_reset();

  settings.show_candidates_detailed = 1;
  fill({{"AAAA", 0.45}});
  table.entries[0].doubt.row_rival_odds = 1;
  EXPECT_EQ(capture_stdout([&] { select(); }), "\nwinner's row is in doubt - continuing if possible\n");
}

TEST_F(ResultSelection, ThresholdsFollowPayloadSizeAndMode) {
  // A pair of different texts 0.1 points apart is taken only at once (above
  // the stop score); a single entry only above the minimum score.
  struct Case {
    std::vector<const char*> options;
    int32_t bytes;
    double minimum, stop;
  } cases[] = {
      {{}, 1, 0.29, 0.49},
      {{}, 4, 0.31, 0.51},
      {{}, 25, 0.41, 0.61},
      {{}, 49, 0.53, 0.73},
      {{"-high_capacity"}, 4, 0.29, 0.49},
      {{"-high_capacity"}, 72, 0.41, 0.61},
      {{"-high_capacity"}, 120, 0.48, 0.68},
      {{"-allow_not_reliable"}, 4, 0.31 * 0.4, 0.51 * 0.4},
      {{"-allow_not_reliable", "-high_capacity"}, 120, 0.48 * 0.4, 0.68 * 0.4},
  };
  for (const Case& c : cases) {
    settings_reset();
    for (const char* option : c.options) ASSERT_EQ(settings_parse_option(option, kSwitchSetDecoder), 1);
    payload_bytes = c.bytes;
    settings.allow_not_reliable = 1;  // the thresholds alone, as the options set them: the doubt is weighed below
    SCOPED_TRACE(testing::Message() << c.bytes << " bytes, " << c.options.size() << " options");
    fill({{"AAAA", c.minimum + 0.002}});
    EXPECT_EQ(select(), "AAAA");
    fill({{"AAAA", c.minimum - 0.002}});
    EXPECT_EQ(select(), "");
    fill({{"AAAA", c.stop + 0.002}, {"BBBB", c.stop + 0.001}});
    EXPECT_EQ(select(), "AAAA");
    fill({{"AAAA", c.stop - 0.001}, {"BBBB", c.stop - 0.002}});
    EXPECT_EQ(select(), "");
  }
  // From 50 bytes on the normal rows hold 0: any positive score is taken at once.
  settings_reset();
  settings.allow_not_reliable = 1;
  payload_bytes = 50;
  fill({{"AAAA", 0.011}, {"BBBB", 0.010}});
  EXPECT_EQ(select(), "AAAA");
  EXPECT_EQ(result_percent, 1);
}

TEST_F(ResultSelection, PrintsResultLineWhenSlicingAndUnclearWinnersWhenDetailed) {
  settings.min_score[2] = 0.30;
  settings.stop_score[2] = 0.50;
  fill({{"1A2B", 0.455}});
  EXPECT_EQ(capture_stdout([&] { select(); }), "");
  settings.slicing = 1;
  EXPECT_EQ(capture_stdout([&] { select(); }), "Found watermark: 0x1A2B (46%)\n");

  settings.slicing = 0;
  settings.show_candidates_detailed = 1;
  fill({{"AAAA", 0.455}, {"BBBB", 0.450}, {"CCCC", 0.452}, {"DDDD", 0.2}});
  EXPECT_EQ(capture_stdout([&] { select(); }),
            "\nwinner is not clear yet - continuing if possible\n"
            "\nwinner is not clear yet - continuing if possible\n");
}

TEST_F(ResultSelection, ListsCandidatesAndEmptiesTheTable) {
  settings.show_candidates = 1;
  fill({{"AAAA", 0.30}, {"BBBB", 0.204}, {"AAAA", 0.25}, {"CCCC", 0.004}});
  select();  // merges AAAA to 0.33 and zeroes the second
  std::string listing = capture_stdout([&] { list_and_empty_candidates(&table); });
  EXPECT_EQ(listing, "Listing all detected candidate watermarks:\n  AAAA (33%)\n  BBBB (20%)\n  CCCC (0%)\n");
  EXPECT_EQ(table.count, 0u);
  EXPECT_EQ(int_vector_live_count(), 0u);
  for (const Candidate& e : table.entries) {
    EXPECT_EQ(e.symbols, nullptr);
    EXPECT_EQ(e.hex[0], '\0');
    EXPECT_EQ(e.score, 0);
  }
  // Nothing listed, not even the heading, for an empty table; nothing without the switch.
  EXPECT_EQ(capture_stdout([&] { list_and_empty_candidates(&table); }), "");
  settings.show_candidates = 0;
  fill({{"AAAA", 0.30}});
  EXPECT_EQ(capture_stdout([&] { list_and_empty_candidates(&table); }), "");
  EXPECT_EQ(table.count, 0u);
}

TEST_F(ResultSelection, ResultTextIsClearedAtEverySelection) {
  settings.min_score[2] = 0.30;
  fill({{"AAAA", 0.45}});
  EXPECT_EQ(select(), "AAAA");
  fill({{"BBBB", 0.1}});
  EXPECT_EQ(select(), "");
  std::vector<char> zeros(kResultHexSize, 0);
  EXPECT_EQ(std::memcmp(result_hex, zeros.data(), kResultHexSize), 0);
}
