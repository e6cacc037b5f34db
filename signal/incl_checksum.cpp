#include "incl_checksum.h"

#include <cmath>

#include "incl_utils.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

int32_t mod8(int64_t x) {
  int64_t r = x % 8;
  return static_cast<int32_t>(r < 0 ? r + 8 : r);
}

// Remainder of a by b as the digit codings define it: floored, in double
// precision, truncated to an integer.
int32_t digit_mod(int64_t a, int64_t b) {
  return static_cast<int32_t>(floor_mod(static_cast<double>(a), static_cast<double>(b)));
}

int64_t sum_of(const IntVector* v) {
  int64_t s = 0;
  for (uint32_t i = 0; i < v->count; i++) s += v->data[i];
  return s;
}

// The digit that codes bit b at position i of a bit-digit coding.
int32_t bit_digit(int32_t b, uint32_t i) {
  double power = std::pow(7.0, static_cast<double>(b + static_cast<int32_t>((i + 1) % 11)));
  return static_cast<int32_t>(floor_mod(power + static_cast<double>(i + 1), 10.0));
}

// 6-bit check value of one symbol pair: bits y0 x2 x1 y1 y2 x0, most
// significant first, so that every payload bit lands on its own check bit.
uint32_t pair_check_value(int32_t x, int32_t y) {
  uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
  return ((uy & 1) << 5) | (((ux >> 2) & 1) << 4) | (((ux >> 1) & 1) << 3) |
         (((uy >> 1) & 1) << 2) | (((uy >> 2) & 1) << 1) | (ux & 1);
}

// codeword_verify of the word rotated left by r, without building the rotation.
int verify_rotated(const IntVector* word, uint32_t r, const IntVector* key) {
  uint32_t n = word->count;
  if (n < 5) return 0;
  // Walk the rotated word and the cyclic key together; this runs for every
  // rotation whose sum symbol matches.
  uint32_t at = r % n, k = 0;
  auto next_unkeyed = [&]() {
    int32_t u = mod8(static_cast<int64_t>(word->data[at]) - key->data[k]);
    if (++at == n) at = 0;
    if (++k == key->count) k = 0;
    return u;
  };
  next_unkeyed();
  next_unkeyed();
  int32_t c0 = next_unkeyed(), c1 = next_unkeyed();
  uint32_t t = 0;
  for (uint32_t i = 4; i + 1 < n; i += 2) {
    int32_t x = next_unkeyed();
    int32_t y = i + 2 < n ? next_unkeyed() : 0;
    t ^= pair_check_value(x, y);
  }
  return c0 == static_cast<int32_t>(t & 7) && c1 == static_cast<int32_t>(t >> 3);
}

int unique_rotation_with_key(const IntVector* word, const IntVector* key) {
  uint32_t n = word->count;
  if (n == 0) return 0;
  const int32_t* w = word->data;
  // s = weighted sum of rotation r without its last symbol; from one rotation
  // to the next it changes by n * (last symbol) - (sum of all symbols).
  int64_t total = 0, s = 0;
  for (uint32_t i = 0; i < n; i++) total += w[i];
  for (uint32_t i = 0; i + 1 < n; i++) s += static_cast<int64_t>(i + 1) * w[i];
  int hits = 0;
  for (uint32_t r = 0; r < n && hits < 2; r++) {
    int32_t last = w[(n - 1 + r) % n];
    if (mod8(s) == last && verify_rotated(word, r, key)) hits++;
    s += static_cast<int64_t>(n) * last - total;
  }
  return hits == 1;
}

}  // namespace

IntVector* hex_to_bits(const char* text) {
  uint32_t length = 0;
  while (text[length] != '\0') length++;
  IntVector* bits = int_vector_new(4 * length);
  for (uint32_t i = 0; i < length; i++) {
    int v = hex_digit_value(static_cast<unsigned char>(text[i]));
    for (int b = 0; b < 4; b++) bits->data[4 * i + b] = (v >> (3 - b)) & 1;
  }
  return bits;
}

IntVector* hex_to_symbols(const char* text) {
  IntVector* bits = hex_to_bits(text);
  uint32_t pad = (3 - bits->count % 3) % 3;
  uint32_t n = (bits->count + pad) / 3;
  IntVector* symbols = int_vector_new(n);
  for (uint32_t i = 0; i < 3 * n; i++) {
    int32_t bit = i < pad ? 0 : bits->data[i - pad];
    symbols->data[i / 3] = 2 * symbols->data[i / 3] + bit;
  }
  int_vector_free(&bits);
  return symbols;
}

IntVector* bits_to_symbols(const IntVector* bits) {
  uint32_t n = bits->count;
  uint32_t groups = (n + 2) / 3;
  IntVector* symbols = int_vector_new(groups);
  // Walk from the end so that the last group is complete and a short group,
  // if any, comes first. Unsigned arithmetic wraps like the elements do.
  for (uint32_t g = 0; g < groups; g++) {
    uint32_t value = 0, weight = 1;
    for (uint32_t k = 0; k < 3 && 3 * g + k < n; k++, weight *= 2)
      value += weight * static_cast<uint32_t>(bits->data[n - 1 - 3 * g - k]);
    symbols->data[groups - 1 - g] = static_cast<int32_t>(value);
  }
  return symbols;
}

IntVector* symbols_to_bits(const IntVector* symbols) {
  IntVector* bits = int_vector_new(3 * symbols->count);
  for (uint32_t i = 0; i < symbols->count; i++) {
    uint32_t v = static_cast<uint32_t>(symbols->data[i]);
    for (int b = 0; b < 3; b++) bits->data[3 * i + b] = static_cast<int32_t>((v >> (2 - b)) & 1);
  }
  return bits;
}

void symbols_to_hex(const IntVector* symbols, char* text) {
  IntVector* bits = symbols_to_bits(symbols);
  uint32_t pad = (4 - bits->count % 4) % 4;
  uint32_t digits = (bits->count + pad) / 4;
  for (uint32_t d = 0; d < digits; d++) {
    int value = 0;
    for (uint32_t k = 0; k < 4; k++) {
      uint32_t i = 4 * d + k;
      value = 2 * value + (i < pad ? 0 : bits->data[i - pad]);
    }
    text[d] = kHexDigits[value];
  }
  text[digits] = '\0';
  int_vector_free(&bits);
}

void symbols_add_key(IntVector* symbols, const IntVector* key) {
  for (uint32_t i = 0; i < symbols->count; i++)
    symbols->data[i] = mod8(static_cast<int64_t>(symbols->data[i]) + key->data[i % key->count] + 8);
}

void symbols_sub_key(IntVector* symbols, const IntVector* key) {
  for (uint32_t i = 0; i < symbols->count; i++)
    symbols->data[i] = mod8(static_cast<int64_t>(symbols->data[i]) - key->data[i % key->count]);
}

IntVector* symbols_to_digits(const IntVector* symbols) {
  uint32_t n = symbols->count;
  IntVector* w = int_vector_rotate(symbols, 1, static_cast<uint32_t>(digit_mod(sum_of(symbols), n - 1)));
  int64_t running = 0;
  for (uint32_t i = 0; i < n; i++) {
    running += w->data[i];
    w->data[i] = digit_mod(running, 10);
  }
  return w;
}

IntVector* digits_to_symbols(const IntVector* digits) {
  uint32_t n = digits->count;
  IntVector* out = int_vector_new(n);
  out->data[0] = digits->data[0];
  int64_t running = out->data[0];
  for (uint32_t i = 1; i < n; i++) {
    int32_t m = digit_mod(running, 10);
    int32_t d = digits->data[i];
    int32_t s = d >= m ? d - m : d + 10 - m;
    out->data[i] = s > 7 ? kInvalidDigitMark : s;
    running += out->data[i];
  }
  IntVector* result = int_vector_rotate_left(out, static_cast<uint32_t>(digit_mod(running, n - 1)));
  int_vector_free(&out);
  return result;
}

IntVector* bits_to_digits(const IntVector* bits) {
  uint32_t n = bits->count;
  IntVector* w = int_vector_rotate(bits, 1, static_cast<uint32_t>(digit_mod(sum_of(bits), n - 1)));
  for (uint32_t i = 0; i < n; i++) {
    int32_t b = w->data[i];
    w->data[i] = (b == 0 || b == 1) ? bit_digit(b, i) : 0;
  }
  return w;
}

IntVector* digits_to_bits(const IntVector* digits) {
  uint32_t n = digits->count;
  IntVector* out = int_vector_new(n);
  for (uint32_t i = 0; i < n; i++) {
    int32_t d = digits->data[i];
    out->data[i] = d == bit_digit(0, i) ? 0 : d == bit_digit(1, i) ? 1 : kInvalidDigitMark;
  }
  IntVector* result = int_vector_rotate_left(out, static_cast<uint32_t>(digit_mod(sum_of(out), n - 1)));
  int_vector_free(&out);
  return result;
}

IntVector* payload_key() {
  // Fixed for every watermark ever made: the embedder keys with these digits and
  // the decoder unkeys with them, so a change would leave old marks unreadable.
  static const int32_t kDigits[5] = {4, 7, 1, 6, 3};
  return int_vector_from_array(kDigits, 5);
}

IntVector* codeword_check_pair(const IntVector* symbols) {
  // An odd count pairs the last symbol with a zero.
  uint32_t n = symbols->count, t = 0;
  for (uint32_t i = 0; i < n; i += 2) t ^= pair_check_value(symbols->data[i], i + 1 < n ? symbols->data[i + 1] : 0);
  IntVector* pair = int_vector_new(2);
  pair->data[0] = static_cast<int32_t>(t & 7);
  pair->data[1] = static_cast<int32_t>(t >> 3);
  return pair;
}

int codeword_verify(const IntVector* word) {
  IntVector* key = payload_key();
  int ok = verify_rotated(word, 0, key);
  int_vector_free(&key);
  return ok;
}

int codeword_unique_rotation(const IntVector* word) {
  IntVector* key = payload_key();
  int ok = unique_rotation_with_key(word, key);
  int_vector_free(&key);
  return ok;
}

IntVector* codeword_build(const IntVector* payload_symbols) {
  uint32_t m = payload_symbols->count;
  IntVector* check = codeword_check_pair(payload_symbols);
  IntVector* key = payload_key();
  IntVector* word = int_vector_new(m + 5);
  for (int32_t a0 = 0; a0 < 8; a0++) {
    for (int32_t a1 = 0; a1 < 8; a1++) {
      word->data[0] = a0;
      word->data[1] = a1;
      word->data[2] = check->data[0];
      word->data[3] = check->data[1];
      for (uint32_t i = 0; i < m; i++) word->data[4 + i] = payload_symbols->data[i];
      word->data[m + 4] = 0;
      int64_t s = 0;
      for (uint32_t i = 0; i < m + 4; i++) {
        word->data[i] = mod8(static_cast<int64_t>(word->data[i]) + key->data[i % key->count] + 8);
        s += static_cast<int64_t>(i + 1) * word->data[i];
      }
      word->data[m + 4] = mod8(s);
      if (unique_rotation_with_key(word, key)) {
        int_vector_free(&check);
        int_vector_free(&key);
        return word;
      }
    }
  }
  int_vector_free(&check);
  int_vector_free(&key);
  int_vector_free(&word);
  raise_error(kUnexpectedError);
}
