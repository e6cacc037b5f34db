/*
 * Pins the edge results of small scalar, byte and text helpers: what they do at halves, at limits,
 * on NaN and on bad characters.
 */
#include "incl_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

// FAIL() is reached only if raise_error returns, so both halves also require that it throws.
TEST(RaiseError, CarriesCodeAndZeroAs999) {
  try {
    raise_error(kUnrecognizedParameter);
    FAIL();
  } catch (const RaisedError& e) {
    EXPECT_EQ(e.code, 3u);
  }
  try {
    raise_error(kNormalEnd);
    FAIL();
  } catch (const RaisedError& e) {
    EXPECT_EQ(e.code, 999u);
  }
}

TEST(ScalarHelpers, Rounding) {
  // Halves go upward here, so -2.5 gives -2, while round_half_away gives -3.
  EXPECT_EQ(round_half_up(2.5), 3);
  EXPECT_EQ(round_half_up(-2.5), -2);
  EXPECT_EQ(round_half_up(-2.6), -3);
  EXPECT_EQ(round_half_away(-2.5), -3);
  EXPECT_EQ(round_half_away(2.5), 3);
}

TEST(ScalarHelpers, FloorModAndZero) {
  EXPECT_DOUBLE_EQ(floor_mod(-1, 8), 7);
  // The result takes the divisor's sign: 7.5 / -2 floors to -4, and 7.5 - 8 = -0.5.
  EXPECT_DOUBLE_EQ(floor_mod(7.5, -2), -0.5);
  EXPECT_EQ(is_zero(1e-13), 1);
  EXPECT_EQ(is_zero(-1e-12), 0);
  EXPECT_EQ(is_zero(NAN), 1);
  EXPECT_EQ(low_bits_mask(32), 0u);
  EXPECT_EQ(low_bits_mask(4), 15u);
}

TEST(ByteCodecs, ReadAndWrite) {
  const uint8_t fe_ff[] = {0xFE, 0xFF};
  EXPECT_EQ(read_le16(fe_ff), 65534u);
  EXPECT_EQ(read_int16(fe_ff), -2);
  const uint8_t min24[] = {0x00, 0x00, 0x80};
  EXPECT_EQ(read_int24(min24), -8388608);
  uint8_t b[4] = {};
  // Out-of-range values stop at the nearest limit, fractions are cut toward zero (-1.9 gives -1),
  // and NaN is stored as the largest code.
  write_sample16(b, 40000.7);
  EXPECT_EQ(read_int16(b), 32767);
  write_sample16(b, -1.9);
  EXPECT_EQ(read_int16(b), -1);
  write_sample16(b, NAN);
  EXPECT_EQ(read_int16(b), 32767);
  write_sample24(b, -9e6);
  EXPECT_EQ(read_int24(b), -8388608);
  write_sample32(b, 3e9);
  EXPECT_EQ(read_int32(b), 2147483647);
  write_u32(0xA1B2C3D4u, b);
  EXPECT_EQ(read_u32(b), 0xA1B2C3D4u);
  EXPECT_EQ(adler32(reinterpret_cast<const uint8_t*>("Wikipedia"), 9), 0x11E60398u);
  EXPECT_EQ(adler32(nullptr, 0), 1u);
}

TEST(HexHelpers, DigitsAndStrings) {
  EXPECT_EQ(hex_digit_value('f'), 15);
  EXPECT_EQ(hex_digit_value('o'), 0);
  EXPECT_EQ(hex_digit_value('7'), 7);
  testing::internal::CaptureStdout();
  // An invalid digit gives 0 and also prints a message, with the letter in upper case.
  EXPECT_EQ(hex_digit_value('g'), 0);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid character: [G] 71\n");
  EXPECT_EQ(is_hex_string("0x12"), 0);
  EXPECT_EQ(is_hex_string(""), 1);
  EXPECT_EQ(is_hex_string("O0"), 1);
}

TEST(HexHelpers, TrimLeadingZeros) {
  char a[] = "000ABC";
  trim_hex_leading_zeros(a, 2);
  EXPECT_STREQ(a, "0ABC");
  char b[] = "010ABC";
  trim_hex_leading_zeros(b, 1);
  EXPECT_STREQ(b, "010ABC");
}
