#include "incl_find_substr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "capture_stdout.h"
#include "dec_arguments.h"
#include "incl_config.h"
#include "measured_speech_streams.h"
#include "payload_words.h"
#include "received_streams.h"
#include "result_selection.h"

namespace {

using Ints = std::vector<int32_t>;

constexpr double kCleanScore = 1 - 1.0 / 1024;  // agreement 1 with a pool of one row

class PayloadSearch : public testing::Test {
 protected:
  CandidateTable table{};

  void TearDown() override { empty_table(); }

  void empty_table() {
    for (Candidate& e : table.entries) int_vector_free(&e.symbols);
    std::memset(&table, 0, sizeof table);
  }

  void search(const Ints& stream, uint32_t bytes, int odd_word) {
    IntVector* v = int_vector_of(stream);
    payload_search(v, code_word_bits_for(bytes), bytes, 8, &table, odd_word);
    int_vector_free(&v);
  }
  void search(const Ints& stream, uint32_t bytes) { search(stream, bytes, odd_word_for(bytes)); }

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < table.count; i++) out.push_back(table.entries[i].hex);
    return out;
  }

  void add_dummy_entries(uint32_t n) {
    for (uint32_t i = 0; i < n; i++) {
      Candidate& e = table.entries[table.count++];
      e.score = 0.2;
      e.symbols = int_vector_new(1);
      std::snprintf(e.hex, sizeof e.hex, "%02X", i);
    }
  }
};

Ints clean_copies(const std::string& hex, size_t start_symbol, size_t copies) {
  std::mt19937 unused(0);
  return received_stream(payload_channel_bits(hex), 3 * start_symbol, copies, unused);
}

// The positions at which two payloads' channel bits differ.
std::vector<uint32_t> differing_positions(const Ints& a, const Ints& b) {
  std::vector<uint32_t> out;
  for (uint32_t j = 0; j < a.size() && j < b.size(); j++)
    if (a[j] != b[j]) out.push_back(j);
  return out;
}

// Payloads of the sizes whose words differ in shape: no pad symbol (1, 3, 30
// bytes), pad symbol (2, 4, 5 bytes), the largest.
std::vector<std::string> payloads_of_every_shape() {
  std::mt19937 rng(99);
  std::vector<std::string> out = {"AB", "00", "FF", "0000", "FFFFFFFF"};
  for (unsigned bytes : {1u, 2u, 3u, 4u, 5u, 30u, 120u}) out.push_back(random_hex_payload(rng, bytes));
  return out;
}

}  // namespace

TEST_F(PayloadSearch, StreamIsCutIntoRowsOfOneWord) {
  Ints word = payload_channel_bits("AB");  // 24 bits
  struct Case {
    size_t entries;
    uint32_t rows;
  } cases[] = {{0, 0}, {1, 1}, {24, 1}, {48, 2}, {49, 3}};
  for (const Case& c : cases) {
    Ints stream(c.entries);
    for (size_t t = 0; t < c.entries; t++) stream[t] = word[t % 24];
    search(stream, 1);
    EXPECT_EQ(row_table.count, c.rows) << c.entries << " entries";
  }
  // The last row is completed with -1; negative entries are stored as -1.
  Ints stream = clean_copies("AB", 0, 2);
  stream[5] = -7;
  stream.push_back(word[0]);
  search(stream, 1);
  EXPECT_EQ(row_table.rows[0][5], -1);
  EXPECT_EQ(row_table.rows[2][0], word[0]);
  for (int p = 1; p < 24; p++) EXPECT_EQ(row_table.rows[2][p], -1) << p;
}

TEST_F(PayloadSearch, EmptyOrFullyErasedPositionsGiveNothing) {
  search({}, 1);
  EXPECT_EQ(table.count, 0u);
  EXPECT_EQ(candidate_pool.count, 0u);

  Ints stream = clean_copies("AB", 0, 5);
  for (size_t t = 9; t < stream.size(); t += 24) stream[t] = 8;
  search(stream, 1);
  EXPECT_EQ(table.count, 0u);
  EXPECT_EQ(candidate_pool.count, 0u);
}

TEST_F(PayloadSearch, CleanCopiesFromEveryEvenSymbolGiveThePayload) {
  for (const std::string& hex : payloads_of_every_shape()) {
    size_t symbols = code_word_bits_for(hex.size() / 2) / 3;
    for (size_t start = 0; start < symbols; start += 2) {
      settings.sync_candidate_budget = 6;
      search(clean_copies(hex, start, 3), hex.size() / 2);
      ASSERT_EQ(texts(), std::vector<std::string>{hex}) << "start symbol " << start;
      EXPECT_EQ(table.entries[0].score, kCleanScore);
      EXPECT_EQ(candidate_pool.count, 1u);
      EXPECT_EQ(settings.sync_candidate_budget, 0u);  // sure enough to stop
      empty_table();
    }
  }
}

TEST_F(PayloadSearch, CleanCopiesFromAnOddSymbolGiveNothing) {
  // Only even rotations are read, and only a rotation that is itself the
  // row's one valid word may give a payload: an odd start gives none at all.
  for (const std::string& hex : payloads_of_every_shape()) {
    size_t symbols = code_word_bits_for(hex.size() / 2) / 3;
    for (size_t start = 1; start < symbols; start += 2) {
      search(clean_copies(hex, start, 3), hex.size() / 2);
      ASSERT_EQ(texts(), std::vector<std::string>{}) << hex << " from symbol " << start;
    }
  }
}

TEST_F(PayloadSearch, DamagedCopiesStillGiveTheRightPayloadOnly) {
  struct Case {
    uint32_t bytes, copies;
    Damage damage;
  } cases[] = {
      {4, 10, {0.30, 0}},    {4, 10, {0, 0.10}},  {4, 40, {0.05, 0.03}}, {4, 200, {0.05, 0.03}},
      {30, 10, {0.30, 0}},   {30, 10, {0, 0.05}}, {30, 40, {0.05, 0.03}}, {120, 40, {0.05, 0.03}},
  };
  for (const Case& c : cases) {
    for (unsigned seed = 0; seed < 10; seed++) {
      std::mt19937 rng(seed);
      std::string hex = random_hex_payload(rng, c.bytes);
      Ints bits = payload_channel_bits(hex);
      size_t start = 6 * (rng() % (bits.size() / 6));
      search(received_stream(bits, start, c.copies, rng, c.damage), c.bytes);
      EXPECT_EQ(texts(), std::vector<std::string>{hex})
          << c.bytes << " bytes, " << c.copies << " copies, erasures " << c.damage.erasures << ", flips "
          << c.damage.flips << ", seed " << seed;
      empty_table();
    }
  }
}

TEST_F(PayloadSearch, RandomBitsPassNoSelection) {
  struct Case {
    uint32_t bytes, rows;
    double erasures;
  } cases[] = {{1, 5, 0}, {1, 40, 0.1}, {4, 5, 0}, {4, 40, 0.1}, {30, 8, 0}, {30, 40, 0.1}};
  for (const Case& c : cases) {
    payload_bytes = static_cast<int32_t>(c.bytes);
    uint32_t w = code_word_bits_for(c.bytes);
    for (unsigned seed = 0; seed < 60; seed++) {
      std::mt19937 rng(1000 * c.bytes + seed);
      std::uniform_real_distribution<double> uniform(0, 1);
      Ints stream(c.rows * w);
      for (int32_t& e : stream) e = uniform(rng) < c.erasures ? 8 : static_cast<int32_t>(rng() % 2);
      search(stream, c.bytes);
      EXPECT_EQ(select_result(&table), 0) << c.bytes << " bytes, " << c.rows << " rows, seed " << seed << ": "
                                          << result_hex;
      list_and_empty_candidates(&table);
    }
  }
}

TEST_F(PayloadSearch, StreamBeyond4096RowsIsCut) {
  // Rows after the 4096th would outvote the payload if they were counted.
  Ints stream = clean_copies("AB", 0, 4096);
  Ints other = clean_copies("CD", 0, 5000);
  stream.insert(stream.end(), other.begin(), other.end());
  search(stream, 1);
  EXPECT_EQ(row_table.count, 4096u);
  EXPECT_EQ(texts(), std::vector<std::string>{"AB"});
}

TEST_F(PayloadSearch, FullTableTakesNoMoreEntries) {
  add_dummy_entries(15);
  search(clean_copies("AB", 0, 3), 1);
  EXPECT_EQ(table.count, 16u);
  EXPECT_STREQ(table.entries[15].hex, "AB");

  empty_table();
  add_dummy_entries(16);
  Ints stream = clean_copies("AB", 0, 5);
  for (size_t t : {7, 24 + 7}) stream[t] = 1 - stream[t];  // 3 : 2 vote at position 7
  search(stream, 1);
  EXPECT_EQ(table.count, 16u);
  EXPECT_EQ(candidate_pool.count, 1u);  // no rows beyond candidate 0 are made
  EXPECT_EQ(candidate_validate(&table, candidate_pool.rows[0], 0), 0);
}

TEST_F(PayloadSearch, PadSymbolMustBeZeroAndIsDropped) {
  Ints payload = padded_payload_symbols("BEEF");  // 6 symbols and the pad
  ASSERT_EQ(payload.size(), 7u);
  struct Case {
    int32_t pad;
    int odd_word;
    std::vector<std::string> expected;
  } cases[] = {{0, 1, {"BEEF"}}, {5, 1, {}}, {1, 1, {}}};
  for (const Case& c : cases) {
    payload.back() = c.pad;
    IntVector* p = int_vector_of(payload);
    IntVector* word = codeword_build(p);
    IntVector* bits = symbols_to_bits(word);
    std::mt19937 unused(0);
    search(received_stream(int_values(bits), 0, 3, unused), 2, c.odd_word);
    EXPECT_EQ(texts(), c.expected) << "pad " << c.pad;
    empty_table();
    int_vector_free(&p);
    int_vector_free(&word);
    int_vector_free(&bits);
  }
  // Without a pad symbol the leading zero digit of the three-symbol groups goes.
  search(clean_copies("0A", 0, 3), 1);
  EXPECT_EQ(texts(), std::vector<std::string>{"0A"});
}

TEST_F(PayloadSearch, UnclearVotesAreProposedInOrderOfLoss) {
  // Nine copies of a 1-byte word; position 5 votes 5 : 4 (loss 1), position
  // 17 votes 4 : 4 with one erasure (loss 0, the smaller value wins the tie).
  Ints word = payload_channel_bits("AB");
  Ints stream = clean_copies("AB", 0, 9);
  for (int r = 0; r < 4; r++) stream[24 * r + 5] = 1 - word[5];
  for (int r = 0; r < 4; r++) stream[24 * r + 17] = 1 - word[17];
  stream[24 * 8 + 17] = 8;
  search(stream, 1);

  Ints row0 = word;
  row0[17] = 0;
  Ints row1 = row0, row2 = row0, row3 = row0;
  row1[17] = 1;  // loss 0 from row 0
  row2[5] = 1 - word[5];  // loss 1 from row 0 (the earlier base of equal loss)
  row3[17] = 1, row3[5] = 1 - word[5];  // loss 0 from row 2
  std::vector<Ints> expected = {row0, row1, row2, row3};
  ASSERT_EQ(candidate_pool.count, expected.size());
  for (size_t j = 0; j < expected.size(); j++)
    EXPECT_EQ(Ints(candidate_pool.rows[j], candidate_pool.rows[j] + 24), expected[j]) << "pool row " << j;
  int32_t row[kMaxCodeWordBits];
  EXPECT_EQ(candidate_next(row), 0);
  EXPECT_EQ(texts(), std::vector<std::string>{"AB"});
}

namespace {

// candidate_next as a direct search over all bases, positions and values.
bool direct_next(uint32_t w, uint32_t pool, Ints& out) {
  auto in_pool = [&](const Ints& row) {
    for (uint32_t q = 0; q < pool; q++)
      if (std::equal(row.begin(), row.end(), candidate_pool.rows[q])) return true;
    return false;
  };
  long best = 100000000;
  bool found = false;
  for (uint32_t b = 0; b < pool; b++) {
    const int32_t* base = candidate_pool.rows[b];
    long local = 100000000;
    Ints candidate;
    for (uint32_t p = 0; p < w; p++) {
      for (int32_t v = 0; v < 8; v++) {
        if (v == base[p] || position_histogram.bins[p][v] == 0) continue;
        long loss = static_cast<long>(position_histogram.bins[p][base[p]]) - position_histogram.bins[p][v];
        if (loss >= local) continue;
        Ints row(base, base + w);
        row[p] = v;
        if (in_pool(row)) continue;
        candidate = row;
        local = loss;
      }
    }
    if (!candidate.empty() && local < best) {
      best = local;
      out = candidate;
      found = true;
    }
  }
  return found;
}

}  // namespace

TEST_F(PayloadSearch, PoolGrowsAsTheDirectSearchWould) {
  struct Case {
    uint32_t bytes, rows, limit, values;  // values: stream entries drawn from 0 .. values - 1 (8 = erasure)
  } cases[] = {{1, 5, 100, 2}, {1, 12, 100, 9}, {4, 7, 60, 2}, {4, 9, 60, 9}, {2, 3, 60, 3}};
  for (const Case& c : cases) {
    settings.max_payload_candidates = c.limit;
    uint32_t w = code_word_bits_for(c.bytes);
    for (unsigned seed = 0; seed < 2; seed++) {
      std::mt19937 rng(seed);
      Ints stream(c.rows * w);
      for (int32_t& e : stream) e = static_cast<int32_t>(rng() % c.values);
      search(stream, c.bytes);
      uint32_t pool = candidate_pool.count;
      ASSERT_GT(pool, 1u);
      for (uint32_t j = 1; j < pool; j++) {
        Ints expected;
        ASSERT_TRUE(direct_next(w, j, expected)) << "pool row " << j;
        ASSERT_EQ(Ints(candidate_pool.rows[j], candidate_pool.rows[j] + w), expected) << "pool row " << j;
      }
      Ints unused;
      if (pool < c.limit) {
        EXPECT_FALSE(direct_next(w, pool, unused));
      }
      empty_table();
    }
  }
}

TEST_F(PayloadSearch, PoolSizeScalesTheFinalScore) {
  // Five copies of a 30-byte word; two of them flipped in 12 positions give
  // 3 : 2 votes there and so up to 4096 candidate rows.
  std::string hex = "00112233445566778899AABBCCDDEEFF0123456789ABCDEF01234567";
  hex += "89AB";
  Ints stream = clean_copies(hex, 0, 5);
  uint32_t w = code_word_bits_for(30);
  for (uint32_t k = 0; k < 12; k++)
    for (uint32_t r = 3; r < 5; r++) stream[r * w + 20 * k + 3] ^= 1;
  double agreement = (3.0 * w * w + 2.0 * (w - 12) * (w - 12)) / (5.0 * w * w);

  struct Case {
    const char* option;
    uint32_t pool;
  } cases[] = {{nullptr, 512}, {"-fast_scan", 128}};
  for (const Case& c : cases) {
    settings_reset();
    if (c.option) {
      ASSERT_EQ(settings_parse_option(c.option, kSwitchSetDecoder), 1);
    }
    search(stream, 30);
    EXPECT_EQ(candidate_pool.count, c.pool);
    ASSERT_EQ(texts(), std::vector<std::string>{hex});
    EXPECT_DOUBLE_EQ(table.entries[0].score, agreement * (1 - c.pool / 1024.0));
    empty_table();
  }
}

TEST_F(PayloadSearch, ThresholdsDecideStopBudgetAndTrace) {
  struct Case {
    uint32_t early_stop;
    double stop, minimum;
    uint32_t budget;
    const char* trace;
  } cases[] = {
      {1, 0.5, 0.3, 0, "ALL CHECKS OK, stopping search (> thresh.)"},
      {0, 0.5, 0.3, 6, "ALL CHECKS OK (> min. thresh.), but still continue..."},
      {1, 1.0, 0.3, 6, "ALL CHECKS OK (> min. thresh.), but still continue..."},  // 1.0 is not above 1.0
      {1, 1.0, 1.0, 7, "ALL CHECKS OK, could not stop ( < min. thresh.), continue..."},
  };
  for (const Case& c : cases) {
    settings_reset();
    settings.show_candidates_detailed = 1;
    settings.early_stop = c.early_stop;
    settings.stop_score[1] = c.stop;
    settings.min_score[1] = c.minimum;
    std::string out = capture_stdout([&] { search(clean_copies("AB", 0, 3), 1); });
    EXPECT_EQ(out, std::string("\ndeb: watermark (solution: 0/1/3): AB (100%), ") + c.trace +
                       "\nfactor: 0.999023 -> final: (100%)\n");
    EXPECT_EQ(settings.sync_candidate_budget, c.budget);
    EXPECT_EQ(table.entries[0].score, kCleanScore);
    empty_table();
  }
  settings_reset();
  EXPECT_EQ(capture_stdout([&] { search(clean_copies("AB", 0, 3), 1); }), "");
}

TEST_F(PayloadSearch, ValidationNeedsAgreementAndTheWholeWord) {
  // Erasing the same positions in every row leaves the rows in the table
  // but no vote; the agreement of the true row is ((24 - erased) / 24)^2.
  Ints word = payload_channel_bits("AB");
  struct Case {
    int erased, added;
  } cases[] = {{16, 1}, {17, 0}};  // 0.111 and 0.085 against the floor of 0.1
  for (const Case& c : cases) {
    Ints stream = clean_copies("AB", 0, 4);
    for (size_t t = 0; t < stream.size(); t++)
      if (static_cast<int>(t % 24) < c.erased) stream[t] = 8;
    search(stream, 1);
    EXPECT_EQ(table.count, 0u);
    EXPECT_EQ(candidate_validate(&table, word.data(), 0), c.added) << c.erased << " erased";
    empty_table();
  }

  // A word whose sum symbol was changed so that some other rotation becomes
  // the row's one valid word: the damaged rotation must not be read.
  std::mt19937 rng(5);
  int tried = 0;
  for (int found = 0; found < 3 && tried < 2000; tried++) {
    std::string hex = random_hex_payload(rng, 30);
    Ints damaged = payload_word(hex);
    damaged.back() = (damaged.back() + 1 + static_cast<int32_t>(rng() % 7)) % 8;
    IntVector* symbols = int_vector_of(damaged);
    IntVector* bits = symbols_to_bits(symbols);
    Ints row = int_values(bits);
    int_vector_free(&symbols);
    int_vector_free(&bits);
    std::mt19937 unused(0);
    search(received_stream(row, 0, 3, unused), 30);
    if (!candidate_quick_test(row.data())) continue;
    found++;  // so the search went on to validate the row
    for (const std::string& text : texts()) EXPECT_NE(text, hex);
    empty_table();
  }
  EXPECT_LT(tried, 2000);
}

TEST_F(PayloadSearch, ARowIsAResultOnlyWhenNoNearbyWordExplainsTheRowsAsWell) {
  // Two payloads whose channel bits differ in two positions p and q, nine
  // copies, erasures elsewhere to keep the agreement below the stop score.
  const std::string right = "76788307", other = "66788307";
  const Ints bits = payload_channel_bits(right), other_bits = payload_channel_bits(other);
  const std::vector<uint32_t> differ = differing_positions(bits, other_bits);
  ASSERT_EQ(differ.size(), 2u);
  const uint32_t p = differ[0], q = differ[1], w = static_cast<uint32_t>(bits.size());

  struct Case {
    const char* what;
    int other_at_p;  // copies (of 9) that carry the other payload's bit at p
    int other_at_q;  // likewise at q
    bool tie_at_p;   // one copy erased at p
    bool in_doubt;
    const char* result;
  } cases[] = {
      {"a 5 : 4 vote at p only: the other word needs q changed against all copies", 4, 0, false, false, "76788307"},
      {"a tie at p: the checks settle it, no other word is near", 4, 0, true, false, "76788307"},
      {"5 : 4 votes at p and at q in opposite ways: either word is one change away", 4, 5, false, true, ""},
      {"ties at p and at q", 4, 4, true, true, ""},
  };
  payload_bytes = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ints stream = clean_copies(right, 0, 9);
    for (uint32_t r = 0; r < 9; r++) {
      for (uint32_t j = 0; j < w; j++)
        if (j != p && j != q && (j + 3 * r) % 8 < 3) stream[r * w + j] = 8;
      if (static_cast<int>(r) < c.other_at_p) stream[r * w + p] = other_bits[p];
      if (8 - static_cast<int>(r) < c.other_at_q) stream[r * w + q] = other_bits[q];
      if (c.tie_at_p && r == 8) stream[r * w + p] = 8;
      if (c.tie_at_p && c.other_at_q == 4 && r == 0) stream[r * w + q] = 8;
    }
    search(stream, 4);
    ASSERT_GT(table.count, 0u);
    for (uint32_t i = 0; i < table.count; i++) {
      const Candidate& e = table.entries[i];
      EXPECT_TRUE(e.hex == right || e.hex == other) << e.hex;
      EXPECT_EQ(candidate_text_in_doubt(&table, i), c.in_doubt)
          << e.hex << ": rival odds " << e.doubt.row_rival_odds << " / " << e.doubt.rival_odds << " / "
          << e.doubt.four_bit_vote_rival_odds << ", expected errors " << e.doubt.expected_errors << ", likeliest rival "
          << e.doubt.likeliest_rival.hex << " at " << e.doubt.likeliest_rival.odds;
      EXPECT_GT(e.score, settings.min_score[4]);
      EXPECT_LT(e.score, settings.stop_score[4]);
    }
    EXPECT_EQ(select_result(&table) ? std::string(result_hex) : "", c.result);
    list_and_empty_candidates(&table);

    // Above the stop score, an entry in doubt ends no search, unless
    // -allow_not_reliable takes it as it is.
    const double stop = settings.stop_score[4];
    settings.stop_score[4] = settings.min_score[4];
    for (uint32_t allow : {0u, 1u}) {
      settings.allow_not_reliable = allow;
      settings.sync_candidate_budget = 6;
      search(stream, 4);
      EXPECT_EQ(settings.sync_candidate_budget, c.in_doubt && !allow ? 6u : 0u) << "allow_not_reliable " << allow;
      list_and_empty_candidates(&table);
    }
    settings.allow_not_reliable = 0;
    settings.stop_score[4] = stop;
  }

  // Copies as sent leave no doubt; a merge keeps the doubt of the surer entry.
  search(clean_copies(right, 0, 3), 4);
  ASSERT_EQ(texts(), std::vector<std::string>{right});
  const RowDoubt& clean = table.entries[0].doubt;
  EXPECT_EQ(clean.row_rival_odds + clean.rival_odds + clean.four_bit_vote_rival_odds, 0);
  EXPECT_LT(clean.expected_errors, 1e-6);
  EXPECT_EQ(clean.likeliest_rival.hex[0], '\0');
  EXPECT_FALSE(candidate_text_in_doubt(&table, 0));
  empty_table();
  auto entry = [](CandidateTable& t, const char* hex, double rival_odds, double expected_errors) {
    Candidate& e = t.entries[t.count++];
    e.score = 0.4;
    e.symbols = int_vector_new(1);
    e.doubt.row_rival_odds = e.doubt.rival_odds = rival_odds;
    e.doubt.expected_errors = expected_errors;
    std::snprintf(e.doubt.likeliest_rival.hex, sizeof e.doubt.likeliest_rival.hex, "%s", rival_odds > 0 ? "EE" : "");
    e.doubt.likeliest_rival.odds = rival_odds;
    std::snprintf(e.hex, sizeof e.hex, "%s", hex);
  };
  const double r = kMaxRowRivalOdds, x = kMaxExpectedErrors, doubtful = 2 * kMaxRowRivalOdds;
  CandidateTable from{};
  entry(table, "AA", doubtful, x / 10);  // in doubt: takes the doubt of the sure entry
  entry(table, "BB", r / 10, x / 2);  // sure: keeps its own
  entry(table, "DD", doubtful, x / 10);  // in doubt, and so is the other: stays
  entry(from, "AA", r / 2, x / 2);
  entry(from, "BB", r / 2, x / 10);
  entry(from, "DD", r / 10, 2 * x);
  entry(from, "CC", r / 3, x / 3);
  candidate_table_merge(&table, &from);
  ASSERT_EQ(texts(), (std::vector<std::string>{"AA", "BB", "DD", "CC"}));
  const double expected[][2] = {{r / 2, x / 2}, {r / 10, x / 2}, {doubtful, x / 10}, {r / 3, x / 3}};
  for (uint32_t i = 0; i < 4; i++) {
    const RowDoubt& d = table.entries[i].doubt;
    EXPECT_EQ(d.row_rival_odds, expected[i][0]) << table.entries[i].hex;
    EXPECT_EQ(d.expected_errors, expected[i][1]) << table.entries[i].hex;
    EXPECT_EQ(d.likeliest_rival.odds, expected[i][0]) << table.entries[i].hex;
  }
  const RowDoubt& emptied = from.entries[0].doubt;
  EXPECT_EQ(emptied.row_rival_odds + emptied.expected_errors + emptied.likeliest_rival.odds, 0);
}

TEST_F(PayloadSearch, AWordFourBitsAwayIsARival) {
  // Two payloads whose words differ in four bits. With the band pairs that
  // hold them damaged, close votes at the four bits leave the other word
  // fairly likely, though no word one to three changes away passes the checks
  // and the band pairs together read well.
  struct Case {
    const char* what;
    std::string right, other;
    int other_copies[4];  // copies (of 9) that carry the other word at each of the four bits
  } cases[] = {
      // seen on real music after a telephone band
      {"four bits of one band pair", "70F58904", "70F21704", {4, 4, 4, 4}},
      // seen on real music under noise: half the short word in doubt, and
      // the row that passes the checks may be either word
      {"four bits of two band pairs in a one-byte word", "52", "5C", {5, 4, 5, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ints bits = payload_channel_bits(c.right), other_bits = payload_channel_bits(c.other);
    const std::vector<uint32_t> differ = differing_positions(bits, other_bits);
    ASSERT_EQ(differ.size(), 4u);
    const uint32_t w = static_cast<uint32_t>(bits.size()), bytes = static_cast<uint32_t>(c.right.size() / 2);
    auto damaged_band = [&](uint32_t j) {
      return std::any_of(differ.begin(), differ.end(), [&](uint32_t d) { return d % 3 == j % 3; });
    };
    payload_bytes = static_cast<int>(bytes);
    for (bool damaged : {false, true}) {
      SCOPED_TRACE(damaged ? "band pairs damaged" : "as sent");
      Ints stream = clean_copies(c.right, 0, 9);
      for (uint32_t r = 0; r < 9; r++)
        for (uint32_t j = 0; j < w; j++)
          if ((j + 3 * r) % 8 < 3 && !damaged_band(j)) stream[r * w + j] = 8;  // keeps the score below the stop score
      // Some copies carry the other word at each of the four bits, and two
      // copies a wrong bit at each other bit of the damaged band pairs, so
      // that every copy reads about as well as the rest.
      for (uint32_t j = 0; damaged && j < w; j++) {
        if (!damaged_band(j)) continue;
        const std::ptrdiff_t k = std::find(differ.begin(), differ.end(), j) - differ.begin();
        const int wrong = k < 4 ? c.other_copies[k] : 2;
        for (uint32_t r = 0; r < 9; r++)
          if (static_cast<int>((r + 2 * (j / 3)) % 9) < wrong) stream[r * w + j] = 1 - bits[j];
      }
      search(stream, bytes);
      ASSERT_GT(table.count, 0u);
      EXPECT_TRUE(table.entries[0].hex == c.right || (damaged && table.entries[0].hex == c.other));
      const RowDoubt& d = table.entries[0].doubt;
      EXPECT_EQ(candidate_text_in_doubt(&table, 0), damaged)
          << table.entries[0].hex << ": rows odds " << d.row_rival_odds << ", confidences " << d.rival_odds
          << ", four bits away " << d.four_bit_rival_odds << ", band pairs' " << d.band_row_rival_odds
          << ", expected errors " << d.expected_errors << ", band pairs' " << d.band_expected_errors;
      EXPECT_EQ(select_result(&table) ? std::string(result_hex) : "", damaged ? "" : c.right);
      list_and_empty_candidates(&table);
    }
  }
}

TEST_F(PayloadSearch, MeasuredWrongRowsAreInDoubt) {
  // Each stream's row that passes the checks is another payload's word.
  struct Case {
    const char* what;
    const int32_t* bits;
    const float* confidences;
    size_t size;
    uint32_t bytes;
    const char* wrong;
    const char* embedded;
    bool lowest_band_pair_at_chance;  // read as sent, it gives the embedded word, surely
  } cases[] = {
      // there the checks pick a word two bits from the embedded one; weighed
      // with rates fitted to that row, its copies seemed to confirm it
      {"reverberated speech", kReverberantSpeechBits, kReverberantSpeechConfidences,
       std::size(kReverberantSpeechBits), 2, "8B90", "CA90", true},
      // sure by every figure but the confidences' odds
      {"speech under noise", kNoisySpeechBits, kNoisySpeechConfidences, std::size(kNoisySpeechBits), 4, "69E34E7A",
       "69E3465A", false},
  };
  static_assert(std::size(kReverberantSpeechBits) == std::size(kReverberantSpeechConfidences));
  static_assert(std::size(kNoisySpeechBits) == std::size(kNoisySpeechConfidences));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ints measured(c.bits, c.bits + c.size);
    const Ints embedded = payload_channel_bits(c.embedded);
    const uint32_t w = static_cast<uint32_t>(embedded.size());
    ASSERT_EQ(w, code_word_bits_for(c.bytes));
    payload_bytes = static_cast<int>(c.bytes);
    for (bool lowest_as_sent : {false, true}) {
      if (lowest_as_sent && !c.lowest_band_pair_at_chance) continue;
      SCOPED_TRACE(lowest_as_sent ? "lowest band pair read as sent" : "as measured");
      Ints stream = measured;
      if (lowest_as_sent) {
        // Where the word starts in the stream: the rotation that the other band pairs read best.
        uint32_t start = 0, best = 0;
        for (uint32_t s = 0; s < w; s++) {
          uint32_t agree = 0;
          for (uint32_t t = 0; t < measured.size(); t++) agree += t % 3 != 0 && measured[t] == embedded[(s + t) % w];
          if (agree > best) best = agree, start = s;
        }
        // The lowest band pair lies at stream positions 0, 3, 6, ...
        for (uint32_t t = 0; t < stream.size(); t += 3) stream[t] = embedded[(start + t) % w];
      }
      IntVector* bits = int_vector_of(stream);
      RealVector* confidences = real_vector_new(static_cast<uint32_t>(stream.size()));
      std::copy(c.confidences, c.confidences + c.size, confidences->data);
      payload_search(bits, w, c.bytes, 8, &table, odd_word_for(c.bytes), confidences);
      int_vector_free(&bits);
      real_vector_free(&confidences);
      ASSERT_EQ(texts(), std::vector<std::string>{lowest_as_sent ? c.embedded : c.wrong});
      const RowDoubt& d = table.entries[0].doubt;
      EXPECT_EQ(candidate_text_in_doubt(&table, 0), !lowest_as_sent)
          << "confidences' odds " << d.rival_odds << ", band pairs' rows odds " << d.band_row_rival_odds;
      EXPECT_EQ(select_result(&table) ? std::string(result_hex) : "", lowest_as_sent ? c.embedded : "");
      list_and_empty_candidates(&table);
    }
  }
}

TEST_F(PayloadSearch, OrderSortAndMerge) {
  double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double a, b;
    int order;
  } orders[] = {{0.5, 0.4, -1}, {0.4, 0.4, 0}, {0.4, 0.5, 1}, {nan, 0.5, 1}, {0.5, nan, 1}};
  for (const Case& c : orders) {
    Candidate a{}, b{};
    a.score = c.a;
    b.score = c.b;
    EXPECT_EQ(candidate_order(&a, &b), c.order) << c.a << " vs " << c.b;
  }

  auto fill = [](CandidateTable& t, std::vector<std::pair<const char*, double>> entries) {
    for (auto& [hex, score] : entries) {
      Candidate& e = t.entries[t.count++];
      e.score = score;
      e.symbols = int_vector_new(2);
      std::snprintf(e.hex, sizeof e.hex, "%s", hex);
    }
  };
  fill(table, {{"AA", 0.2}, {"BB", 0.9}, {"CC", 0.5}, {"DD", 0.7}});
  candidate_table_sort(&table);
  std::vector<std::string> sorted = {"BB", "DD", "CC", "AA"};
  EXPECT_EQ(texts(), sorted);

  CandidateTable from{};
  fill(from, {{"EE", 0.1}, {"CC", 0.25}});
  uint32_t live = int_vector_live_count();
  candidate_table_merge(&table, &from);
  EXPECT_EQ(from.count, 0u);
  EXPECT_EQ(int_vector_live_count(), live - 1);  // two released, one copied for EE
  std::vector<std::string> merged = {"BB", "DD", "CC", "AA", "EE"};
  EXPECT_EQ(texts(), merged);
  EXPECT_DOUBLE_EQ(table.entries[2].score, 0.75);
  ASSERT_NE(table.entries[4].symbols, nullptr);

  add_dummy_entries(kMaxCandidates - table.count);
  fill(from, {{"FF", 0.3}});
  EXPECT_EQ(capture_stdout([&] { candidate_table_merge(&table, &from); }), "Result table overflow\n");
  EXPECT_EQ(table.count, kMaxCandidates);
  EXPECT_EQ(from.entries[0].symbols, nullptr);
}

TEST_F(PayloadSearch, UnusableParametersGiveNothing) {
  Ints stream = clean_copies("AB", 0, 3);
  IntVector* v = int_vector_of(stream);
  struct Case {
    uint32_t bits;
    int alphabet;
  } cases[] = {{0, 8}, {kMaxCodeWordBits + 3, 8}, {24, 0}, {24, -5}};
  for (const Case& c : cases) {
    payload_search(v, c.bits, 1, c.alphabet, &table, 0);
    EXPECT_EQ(table.count, 0u) << c.bits << " bits, alphabet " << c.alphabet;
  }
  payload_search(v, 24, 1, 5000, &table, 0);  // values are counted only up to the histogram's width
  EXPECT_EQ(texts(), std::vector<std::string>{"AB"});
  int_vector_free(&v);
}
