#include "incl_utils.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

void raise_error(ErrorCode code) { throw RaisedError{code == kNormalEnd ? kRaisedNormalEnd : code}; }

void print_flush(const char* text) {
  printf("%s", text);
  fflush(stdout);
}

uint64_t processor_time_us() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

static uint64_t time_measurement_start = 0;

void start_time_measurement() {
  print_flush("Time measurement started...\n");
  time_measurement_start = processor_time_us();
}

void print_elapsed_time() {
  printf("Time elapsed: %.5g sec.\n", static_cast<double>(processor_time_us() - time_measurement_start) * 1e-6);
  fflush(stdout);
}

uint32_t max_unsigned(uint32_t a, uint32_t b) { return a > b ? a : b; }
uint32_t min_unsigned(uint32_t a, uint32_t b) { return a < b ? a : b; }
int32_t max_int(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t min_int(int32_t a, int32_t b) { return a < b ? a : b; }
double max_double(double a, double b) { return a > b ? a : b; }
double min_double(double a, double b) { return a < b ? a : b; }

double clamp_double(double x, double lo, double hi) {
  if (x < lo) return lo;
  if (x > hi) return hi;
  return x;
}

double abs_double(double x) { return std::fabs(x); }

int is_zero(double x) { return !(std::fabs(x) >= 1e-12); }

uint32_t low_bits_mask(uint32_t n) { return (1u << (n % 32)) - 1u; }

int64_t round_half_up(double x) { return static_cast<int64_t>(std::floor(x + 0.5)); }

int32_t round_half_away(double x) {
  return x >= 0 ? static_cast<int32_t>(std::floor(x + 0.5)) : -static_cast<int32_t>(std::floor(0.5 - x));
}

double floor_mod(double a, double b) {
  double q = a / b;
  if (std::fabs(q) < 4503599627370496.0) q = std::floor(q);
  return a - q * b;
}

void write_le16(uint32_t value, uint8_t* p) {
  p[0] = static_cast<uint8_t>(value & 0xFF);
  p[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

void write_u32(uint32_t value, uint8_t* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

// Upper limit first, then the lower one, so that a NaN stores the upper limit.
static double limit_sample(double x, double lo, double hi) {
  x = x < hi ? x : hi;
  return x > lo ? x : lo;
}

void write_sample16(uint8_t* p, double x) {
  write_le16(static_cast<uint32_t>(static_cast<int32_t>(limit_sample(x, -32768.0, 32767.0))), p);
}

void write_sample24(uint8_t* p, double x) {
  uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(limit_sample(x, -8388608.0, 8388607.0)));
  p[0] = static_cast<uint8_t>(u & 0xFF);
  p[1] = static_cast<uint8_t>((u >> 8) & 0xFF);
  p[2] = static_cast<uint8_t>((u >> 16) & 0xFF);
}

void write_sample32(uint8_t* p, double x) {
  write_u32(static_cast<uint32_t>(static_cast<int32_t>(limit_sample(x, -2147483648.0, 2147483647.0))), p);
}

int32_t sample_to_offset_byte(double x) { return static_cast<int32_t>(limit_sample(x, -128.0, 127.0) + 127.0); }

uint32_t adler32(const uint8_t* bytes, uint32_t length) {
  uint32_t a = 1, b = 0;
  for (uint32_t i = 0; i < length; ++i) {
    a = (a + bytes[i]) % 65521u;
    b = (b + a) % 65521u;
  }
  return b * 65536u + a;
}

int hex_digit_value(int c) {
  int u = c;
  if (u >= 'a' && u <= 'z') u -= 'a' - 'A';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  if (u >= '0' && u <= '9') return u - '0';
  if (u == 'O') return 0;
  printf("Invalid character: [%c] %d\n", u, u);
  return 0;
}

int is_hex_char(int c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == 'O' || c == 'o';
}

int is_hex_string(const char* text) {
  for (const char* p = text; *p; ++p)
    if (!is_hex_char(static_cast<unsigned char>(*p))) return 0;
  return 1;
}

void trim_hex_leading_zeros(char* text, uint32_t n) {
  size_t length = strlen(text);
  size_t keep = 2 * static_cast<size_t>(n);
  if (keep >= length) return;
  size_t drop = length - keep;
  for (size_t i = 0; i < drop; ++i)
    if (text[i] != '0') return;
  memmove(text, text + drop, keep + 1);
}
