// Bottom layer of the signal library: the error mechanism, console output,
// scalar helpers, little-endian byte codecs and hexadecimal text helpers.
//
// Errors: raise_error throws RaisedError, which each program's main catches
// once (the catch point). Code 0 travels as kRaisedNormalEnd so that the
// catch point can tell a raised normal end apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "incl_error_codes.h"

struct RaisedError {
  uint32_t code;  // an ErrorCode, or kRaisedNormalEnd for a raised kNormalEnd
};

// Transfers control to the catch point with the code; never returns.
[[noreturn]] void raise_error(ErrorCode code);

// Prints the text with "%s" and flushes standard output.
void print_flush(const char* text);

// Processor time in microseconds since the process started.
uint64_t processor_time_us();
void start_time_measurement();
void print_elapsed_time();

uint32_t max_unsigned(uint32_t a, uint32_t b);
uint32_t min_unsigned(uint32_t a, uint32_t b);
int32_t max_int(int32_t a, int32_t b);
int32_t min_int(int32_t a, int32_t b);
double max_double(double a, double b);
double min_double(double a, double b);
double clamp_double(double x, double lo, double hi);
double abs_double(double x);
int is_zero(double x);  // |x| < 1e-12; a NaN counts as zero
uint32_t low_bits_mask(uint32_t n);
int64_t round_half_up(double x);
int32_t round_half_away(double x);
double floor_mod(double a, double b);  // result has the sign of b

// Little-endian readers, inline so that the loops over samples that call them vectorise.
inline uint32_t read_le16(const uint8_t* p) { return p[0] + 256u * p[1]; }
inline uint32_t read_u32(const uint8_t* p) {
  return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t read_int16(const uint8_t* p) { return static_cast<int16_t>(read_le16(p)); }
inline int32_t read_int24(const uint8_t* p) {
  // The top byte goes to bits 24..31, and the arithmetic shift extends its sign.
  const uint32_t u = (static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                     (static_cast<uint32_t>(p[2]) << 24);
  return static_cast<int32_t>(u) >> 8;
}
inline int32_t read_int32(const uint8_t* p) { return static_cast<int32_t>(read_u32(p)); }
void write_le16(uint32_t value, uint8_t* p);
void write_u32(uint32_t value, uint8_t* p);
void write_sample16(uint8_t* p, double x);
void write_sample24(uint8_t* p, double x);
void write_sample32(uint8_t* p, double x);
int32_t sample_to_offset_byte(double x);
uint32_t adler32(const uint8_t* bytes, uint32_t length);

int hex_digit_value(int c);
int is_hex_char(int c);
int is_hex_string(const char* text);
void trim_hex_leading_zeros(char* text, uint32_t n);
