#include "incl_checksum.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "incl_utils.h"
#include "payload_words.h"

namespace {

using Ints = std::vector<int32_t>;

class Checksum : public testing::Test {
 protected:
  void TearDown() override {
    // Every operation releases its intermediate vectors.
    EXPECT_EQ(int_vector_live_count(), 0u);
  }
};

// Applies a vector-to-vector operation to plain values.
template <typename Op>
Ints run_op(Op op, const Ints& in) {
  IntVector* v = int_vector_of(in);
  IntVector* out = op(v);
  Ints result = int_values(out);
  int_vector_free(&v);
  int_vector_free(&out);
  return result;
}

Ints hex_symbols(const std::string& hex) {
  IntVector* v = hex_to_symbols(hex.c_str());
  Ints out = int_values(v);
  int_vector_free(&v);
  return out;
}

std::string symbols_hex(const Ints& symbols) {
  char text[400];
  IntVector* v = int_vector_of(symbols);
  symbols_to_hex(v, text);
  int_vector_free(&v);
  return text;
}

Ints rotate_left(const Ints& v, size_t r) {
  Ints out(v.size());
  for (size_t i = 0; i < v.size(); i++) out[i] = v[(i + r) % v.size()];
  return out;
}

int verify(const Ints& word) {
  IntVector* v = int_vector_of(word);
  int ok = codeword_verify(v);
  int_vector_free(&v);
  return ok;
}

int unique_rotation(const Ints& word) {
  IntVector* v = int_vector_of(word);
  int ok = codeword_unique_rotation(v);
  int_vector_free(&v);
  return ok;
}

Ints unkeyed(Ints symbols) {
  IntVector* v = int_vector_of(symbols);
  IntVector* key = payload_key();
  symbols_sub_key(v, key);
  Ints out = int_values(v);
  int_vector_free(&v);
  int_vector_free(&key);
  return out;
}

}  // namespace

TEST_F(Checksum, HexTextAndSymbols) {
  struct Case {
    const char* hex;
    Ints symbols;
    const char* back;  // symbols_to_hex of the symbols
  } cases[] = {
      {"", {}, ""},
      {"AB", {2, 5, 3}, "0AB"},
      {"ab", {2, 5, 3}, "0AB"},
      {"FFFF", {1, 7, 7, 7, 7, 7}, "0FFFF"},
      {"0o", {0, 0, 0}, "000"},
      {"123", {0, 4, 4, 3}, "123"},  // 12 bits: no padding either way
      {"8", {1, 0}, "08"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(hex_symbols(c.hex), c.symbols);
    EXPECT_EQ(symbols_hex(c.symbols), c.back);
  }
  IntVector* bits = hex_to_bits("A1");
  EXPECT_EQ(int_values(bits), (Ints{1, 0, 1, 0, 0, 0, 0, 1}));
  int_vector_free(&bits);
}

TEST_F(Checksum, BitsAndSymbols) {
  struct Case {
    Ints bits, symbols;
  } to_symbols[] = {
      {{}, {}},
      {{1, 0, 1, 1}, {1, 3}},
      {{1, 1, 0, 1, 1}, {3, 3}},
      {{1, 0, 1, 0, 1, 1}, {5, 3}},
      {{0, 8, 0}, {16}},  // erasures enter the sum as they are
      {{-1, 0, 0}, {-4}},
  };
  for (const Case& c : to_symbols) EXPECT_EQ(run_op(bits_to_symbols, c.bits), c.symbols);
  EXPECT_EQ(run_op(symbols_to_bits, {5, 8}), (Ints{1, 0, 1, 0, 0, 0}));

  std::mt19937 rng(7);
  for (int n = 0; n < 40; n++) {
    Ints symbols(n);
    for (auto& s : symbols) s = static_cast<int32_t>(rng() % 8);
    EXPECT_EQ(run_op(bits_to_symbols, run_op(symbols_to_bits, symbols)), symbols);
  }
}

TEST_F(Checksum, HexRoundTripKeepsEveryPayload) {
  std::mt19937 rng(11);
  for (unsigned bytes = 1; bytes <= 120; bytes++) {
    std::string hex = random_hex_payload(rng, bytes);
    std::string back = symbols_hex(hex_symbols(hex));
    ASSERT_GE(back.size(), hex.size());
    EXPECT_EQ(back.substr(0, back.size() - hex.size()), std::string(back.size() - hex.size(), '0'));
    EXPECT_EQ(back.substr(back.size() - hex.size()), hex);
  }
}

TEST_F(Checksum, KeyMixingIsReversibleForEveryDigit) {
  // Every symbol against every key digit 0..9 (8 acts as 0, 9 as 1).
  Ints symbols, digits;
  for (int32_t d = 0; d <= 9; d++)
    for (int32_t s = 0; s < 8; s++) symbols.push_back(s), digits.push_back(d);
  IntVector* v = int_vector_of(symbols);
  IntVector* key = int_vector_of(digits);
  symbols_add_key(v, key);
  for (size_t i = 0; i < symbols.size(); i++) {
    EXPECT_EQ(v->data[i], (symbols[i] + digits[i] % 8) % 8) << "symbol " << symbols[i] << " digit " << digits[i];
  }
  symbols_sub_key(v, key);
  EXPECT_EQ(int_values(v), symbols);
  int_vector_free(&key);

  // A short key repeats cyclically.
  IntVector* nine = int_vector_of({9});
  IntVector* seven = int_vector_of({7, 7, 0});
  symbols_add_key(seven, nine);
  EXPECT_EQ(int_values(seven), (Ints{0, 0, 1}));
  symbols_sub_key(seven, nine);
  EXPECT_EQ(int_values(seven), (Ints{7, 7, 0}));
  int_vector_free(&v);
  int_vector_free(&nine);
  int_vector_free(&seven);
}

TEST_F(Checksum, DigitCodingsRoundTripAndMarkInvalidDigits) {
  std::mt19937 rng(3);
  for (int n = 2; n < 40; n++) {
    Ints symbols(n), bits(n);
    for (auto& s : symbols) s = static_cast<int32_t>(rng() % 8);
    for (auto& b : bits) b = static_cast<int32_t>(rng() % 2);
    Ints digits = run_op(symbols_to_digits, symbols);
    for (int32_t d : digits) ASSERT_TRUE(d >= 0 && d <= 9);
    EXPECT_EQ(run_op(digits_to_symbols, digits), symbols);
    Ints bit_digits = run_op(bits_to_digits, bits);
    for (int32_t d : bit_digits) ASSERT_TRUE(d >= 0 && d <= 9);
    EXPECT_EQ(run_op(digits_to_bits, bit_digits), bits);
  }
  EXPECT_EQ(run_op(symbols_to_digits, {1, 2}), (Ints{1, 3}));
  EXPECT_EQ(run_op(digits_to_symbols, {1, 9}), (Ints{1, kInvalidDigitMark}));  // 9 - 1 = 8 is no symbol
  EXPECT_EQ(run_op(bits_to_digits, {0, 1}), (Ints{8, 5}));
  EXPECT_EQ(run_op(digits_to_bits, {3, 5}), (Ints{kInvalidDigitMark, 1}));
  EXPECT_EQ(run_op(bits_to_digits, {0, 8}), (Ints{8, 0}));  // not a bit: digit 0
}

TEST_F(Checksum, CheckPair) {
  struct Case {
    Ints symbols, pair;
  } cases[] = {
      {{}, {0, 0}},
      {{5}, {1, 2}},
      {{5, 0}, {1, 2}},
      {{5, 0, 5}, {0, 0}},  // equal pairs cancel
      {{0, 1}, {0, 4}},
      {{0, 2}, {4, 0}},
      {{0, 4}, {2, 0}},
      {{1, 0}, {1, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(run_op(codeword_check_pair, c.symbols), c.pair);
}

TEST_F(Checksum, KeyIsFiveFixedDigits) {
  IntVector* a = payload_key();
  IntVector* b = payload_key();
  ASSERT_EQ(a->count, 5u);
  EXPECT_EQ(int_values(a), int_values(b));
  for (int32_t d : int_values(a)) EXPECT_TRUE(d >= 0 && d <= 9);
  int_vector_free(&a);
  int_vector_free(&b);
}

TEST_F(Checksum, WordFormatIsStable) {
  // Marked files outlive program versions: the word of a payload must not
  // change (key, alignment choice, check pair and sum included).
  EXPECT_EQ(payload_word("AB"), (Ints{4, 7, 4, 2, 5, 1, 2, 3}));
}

TEST_F(Checksum, WordLengths) {
  struct Case {
    unsigned bytes, symbols;
  } cases[] = {{1, 8}, {2, 12}, {3, 14}, {4, 16}, {5, 20}, {40, 112}, {120, 326}};
  for (const Case& c : cases) {
    std::string hex(2 * c.bytes, '5');
    EXPECT_EQ(payload_word(hex).size(), c.symbols) << c.bytes << " bytes";
    EXPECT_EQ(payload_channel_bits(hex).size(), 3 * c.symbols) << c.bytes << " bytes";
  }
}

namespace {

// The properties the decoder relies on, for one payload.
void expect_word_properties(const std::string& hex) {
  SCOPED_TRACE(hex);
  Ints payload = padded_payload_symbols(hex);
  Ints word = payload_word(hex);
  ASSERT_EQ(word.size(), payload.size() + 5);
  EXPECT_EQ(word.size() % 2, 0u);
  for (int32_t s : word) ASSERT_TRUE(s >= 0 && s <= 7);
  EXPECT_EQ(payload_word(hex), word);

  // Unkeying gives the payload back where the decoder reads it.
  Ints plain = unkeyed(Ints(word.begin(), word.end() - 1));
  EXPECT_EQ(Ints(plain.begin() + 4, plain.end()), payload);

  EXPECT_EQ(verify(word), 1);
  for (size_t r = 0; r < word.size(); r++) EXPECT_EQ(unique_rotation(rotate_left(word, r)), 1) << "rotation " << r;

  for (size_t i = 4; i + 1 < word.size(); i++) {
    for (int32_t v = 0; v < 8; v++) {
      if (v == word[i]) continue;
      Ints changed = word;
      changed[i] = v;
      EXPECT_EQ(verify(changed), 0) << "symbol " << i << " := " << v;
    }
  }
}

}  // namespace

TEST_F(Checksum, EveryOneBytePayloadGivesAVerifiableWordWithOneValidRotation) {
  for (int b = 0; b < 256; b++) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", b);
    expect_word_properties(hex);
  }
}

TEST_F(Checksum, RandomPayloadsGiveVerifiableWordsWithOneValidRotation) {
  std::mt19937 rng(2024);
  for (unsigned bytes = 2; bytes <= 120; bytes++) expect_word_properties(random_hex_payload(rng, bytes));
  for (unsigned bytes : {2u, 3u, 4u, 30u, 120u}) {
    expect_word_properties(std::string(2 * bytes, '0'));
    expect_word_properties(std::string(2 * bytes, 'F'));
  }
}

TEST_F(Checksum, WordsThatAreTooShortOrDamagedAreRejected) {
  EXPECT_EQ(verify({0, 0, 0, 0}), 0);  // shorter than the frame
  Ints word = payload_word("1234");
  Ints alignment_changed = word;
  alignment_changed[0] = (alignment_changed[0] + 1) % 8;
  EXPECT_EQ(verify(alignment_changed), 1);  // the check pair does not cover the alignment
  EXPECT_EQ(unique_rotation(alignment_changed), 0);
  Ints sum_changed = word;
  sum_changed.back() = (sum_changed.back() + 3) % 8;
  EXPECT_EQ(unique_rotation(sum_changed), 0);
}
