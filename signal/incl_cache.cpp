#include "incl_cache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "incl_config.h"
#include "incl_utils.h"

namespace {

const uint32_t checksum_modulus = 65521;
const size_t checksum_block = 8192;
const size_t conversion_chunk = 4096;  // floats converted at a time in the double build

// Writes n values as single-precision floats; returns how many were written.
size_t write_floats(const Real* values, size_t n, FILE* f) {
  if (std::is_same<Real, float>::value) return fwrite(values, sizeof(float), n, f);
  float chunk[conversion_chunk];
  size_t written = 0;
  while (written < n) {
    const size_t m = std::min(conversion_chunk, n - written);
    for (size_t i = 0; i < m; ++i) chunk[i] = static_cast<float>(values[written + i]);
    const size_t put = fwrite(chunk, sizeof(float), m, f);
    written += put;
    if (put < m) break;
  }
  return written;
}

// Reads n single-precision floats into values; returns how many were read.
size_t read_floats(Real* values, size_t n, FILE* f) {
  if (std::is_same<Real, float>::value) return fread(values, sizeof(float), n, f);
  float chunk[conversion_chunk];
  size_t done = 0;
  while (done < n) {
    const size_t m = std::min(conversion_chunk, n - done);
    const size_t got = fread(chunk, sizeof(float), m, f);
    for (size_t i = 0; i < got; ++i) values[done + i] = chunk[i];
    done += got;
    if (got < m) break;
  }
  return done;
}

void report_store(bool complete, uint64_t bytes) {
  if (settings.silent) return;
  if (complete) {
    printf("[cache stored, %d Mb] ", static_cast<int>(bytes / 1048576u));
    fflush(stdout);
  } else {
    print_flush("[could not save cache!] ");
  }
}

}  // namespace

// A run of bytes x_0 .. x_{n-1} takes (a, b) to (a + n b + sum (n - i) x_i,
// b + sum x_i), all modulo 2^32 as the byte-by-byte sums wrap; in this form
// the loop needs no carried dependency and vectorises.
static void add_bytes(const uint8_t* bytes, uint32_t n, uint32_t& a, uint32_t& b) {
  uint32_t sum = 0, weighted = 0;
  for (uint32_t i = 0; i < n; ++i) {
    sum += bytes[i];
    weighted += (n - i) * static_cast<uint32_t>(bytes[i]);
  }
  a += n * b + weighted;
  b += sum;
}

uint32_t block_checksum(const uint8_t* bytes, size_t length) {
  uint32_t a = 0, b = 1;
  size_t i = 0;
  for (; i + checksum_block <= length; i += checksum_block) {
    a %= checksum_modulus;
    b %= checksum_modulus;
    add_bytes(bytes + i, checksum_block, a, b);
    a %= checksum_modulus;
    b %= checksum_modulus;
  }
  if (i < length) add_bytes(bytes + i, static_cast<uint32_t>(length - i), a, b);
  return ((a % checksum_modulus) << 16) | (b % checksum_modulus);
}

// The whole signal is summed: two versions of one song of equal length that
// differ only after their opening must never share cached bands.
uint32_t vector_fingerprint(const RealVector* v, uint32_t rate) {
  return rate * block_checksum(reinterpret_cast<const uint8_t*>(v->data), static_cast<size_t>(v->count) * sizeof(Real));
}

namespace {

// The file name, with "_d<step>" after the number for a result that keeps
// every step-th sample only (step 1: none).
int format_cache_name(const char* folder, uint32_t number, uint32_t high_capacity, uint32_t step, char* buffer,
                      size_t size) {
  if (size == 0) return 0;
  const size_t length = strlen(folder);
  const bool ends_with_separator = length > 0 && (folder[length - 1] == '/' || folder[length - 1] == '\\');
  char suffix[16] = "";
  if (step > 1) snprintf(suffix, sizeof suffix, "_d%u", step);
  const int written = snprintf(buffer, size, "%s%ssnvl_cache_%s%u%s.tmp", folder, ends_with_separator ? "" : "/",
                               high_capacity == 1 ? "hc_" : "", number, suffix);
  if (written < 0 || static_cast<size_t>(written) >= size) {
    buffer[0] = '\0';  // a cut name would point at another file
    return 0;
  }
  return 1;
}

}  // namespace

int cache_file_name(const char* folder, uint32_t fingerprint, uint32_t edge, uint32_t rate,
                    uint32_t high_capacity, char* buffer, size_t size) {
  return format_cache_name(folder, fingerprint + edge + rate, high_capacity, 1, buffer, size);
}

void cache_reorder(RealVector* v) { std::reverse(v->data, v->data + v->count); }

uint32_t real_cache_write(const RealVector* v, const char* name) {
  FILE* f = fopen(name, "wb");
  if (!f) return 0;
  size_t written = fwrite(v->data, sizeof(Real), v->count, f);
  if (fclose(f) != 0) written = 0;  // buffered data may not have reached the file
  return static_cast<uint32_t>(written);
}

RealVector* real_cache_read(const char* name, uint32_t n) {
  FILE* f = fopen(name, "rb");
  if (!f) return nullptr;
  RealVector* v = nullptr;
  try {
    v = real_vector_new(n);
  } catch (...) {
    fclose(f);
    throw;
  }
  const size_t got = fread(v->data, sizeof(Real), n, f);
  fclose(f);
  if (got < n) real_vector_free(&v);
  return v;
}

uint32_t complex_cache_write(const ComplexVector* z, const char* name) {
  FILE* f = fopen(name, "wb");
  if (!f) return 0;
  const size_t re = write_floats(z->re->data, z->re->count, f);
  const size_t im = re < z->re->count ? 0 : write_floats(z->im->data, z->im->count, f);
  const bool closed = fclose(f) == 0;
  return closed ? static_cast<uint32_t>(std::min(re, im)) : 0;
}

ComplexVector* complex_cache_read(const char* name, uint32_t n) {
  FILE* f = fopen(name, "rb");
  if (!f) return nullptr;
  ComplexVector* z = nullptr;
  try {
    z = complex_vector_new(n);
  } catch (...) {
    fclose(f);
    throw;
  }
  const bool complete = read_floats(z->re->data, n, f) == n && read_floats(z->im->data, n, f) == n;
  fclose(f);
  if (!complete) {
    complex_vector_free(z);
    return nullptr;
  }
  return z;
}

int cache_name_for(const RealVector* x, uint32_t edge, uint32_t rate, char* buffer, size_t size) {
  if (!settings.cache_dir) return 0;
  return cache_name_from_fingerprint(vector_fingerprint(x, rate), edge, rate, 1, buffer, size);
}

int cache_name_from_fingerprint(uint32_t fingerprint, uint32_t edge, uint32_t rate, uint32_t step, char* buffer,
                                size_t size) {
  if (!settings.cache_dir) return 0;
  return format_cache_name(settings.cache_dir, fingerprint + edge + rate, settings.high_capacity, step, buffer, size);
}

RealVector* cache_load_real(const char* name, uint32_t n) {
  RealVector* v = real_cache_read(name, n);
  if (!v) return nullptr;
  cache_reorder(v);
  if (!settings.silent) print_flush("[cache read] ");
  return v;
}

ComplexVector* cache_load_complex(const char* name, uint32_t n) {
  ComplexVector* z = complex_cache_read(name, n);
  if (!z) return nullptr;
  cache_reorder(z->re);
  cache_reorder(z->im);
  if (!settings.silent) print_flush("[cache read] ");
  return z;
}

void cache_store_real(RealVector* result, const char* name) {
  cache_reorder(result);
  const uint32_t written = real_cache_write(result, name);
  cache_reorder(result);
  report_store(written == result->count, static_cast<uint64_t>(result->count) * sizeof(Real));
}

void cache_store_complex(ComplexVector* result, const char* name) {
  cache_reorder(result->re);
  cache_reorder(result->im);
  const uint32_t written = complex_cache_write(result, name);
  cache_reorder(result->re);
  cache_reorder(result->im);
  const uint32_t n = std::min(result->re->count, result->im->count);
  report_store(written == n, static_cast<uint64_t>(result->re->count) * 8u);
}
