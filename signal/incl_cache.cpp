#include "incl_cache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "incl_config.h"
#include "incl_file_replace.h"
#include "incl_kernel_path.h"
#include "incl_utils.h"

namespace {

const uint32_t checksum_modulus = 65521;
const size_t checksum_block = 8192;
const size_t conversion_chunk = 4096;  // floats converted at a time in the double build
const size_t read_chunk = 65536;       // floats read and hashed at a time: a piece that stays in the cache

// Each file ends with a check of its content: a damaged file, or one that
// was moved under another file's name, is a miss. Files with the check of
// earlier versions ("SNVC", one hash chain) carry another mark and are misses.
const uint8_t kCheckMagic[4] = {'S', 'N', 'V', '4'};
const size_t kCheckBytes = 16;  // magic, element count (u32), content hash (u64)

const uint64_t kHashFactor = 0x9E3779B97F4A7C15ull;

// A 64-bit hash over 4-byte words (a short last word of a piece is padded
// with zeros). Word i of the whole sequence goes to lane i % 4: the four
// chains do not wait for each other's multiplies, which lets one run at the
// speed of reading. Each step is a bijection of its lane, and so is each step
// of the final combination, so a change of any one word always shows.
struct ContentHash {
  uint64_t lane[4] = {0x6A09E667F3BCC908ull, 0xBB67AE8584CAA73Bull, 0x3C6EF372FE94F82Bull, 0xA54FF53A5F1D36F1ull};
  uint64_t words = 0;
  void step(uint32_t w) {
    uint64_t& x = lane[words++ % 4];
    x = (x ^ w) * kHashFactor;
  }
  void add(const void* bytes, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    const size_t whole = n / 4 * 4;
    size_t i = 0;
    uint32_t w;
    for (; i < whole && words % 4 != 0; i += 4) {
      memcpy(&w, p + i, 4);
      step(w);
    }
    uint64_t a = lane[0], b = lane[1], c = lane[2], d = lane[3];  // in registers
    const size_t runs = (whole - i) / 16;
    for (size_t r = 0; r < runs; ++r, i += 16) {
      uint32_t q[4];
      memcpy(q, p + i, 16);
      a = (a ^ q[0]) * kHashFactor;
      b = (b ^ q[1]) * kHashFactor;
      c = (c ^ q[2]) * kHashFactor;
      d = (d ^ q[3]) * kHashFactor;
    }
    lane[0] = a, lane[1] = b, lane[2] = c, lane[3] = d;
    words += 4 * runs;
    for (; i < whole; i += 4) {
      memcpy(&w, p + i, 4);
      step(w);
    }
    if (whole < n) {
      w = 0;
      memcpy(&w, p + whole, n - whole);
      step(w);
    }
  }
  uint64_t value() const {
    uint64_t h = words;
    for (uint64_t x : lane) h = (h ^ x ^ (x >> 29)) * kHashFactor;
    return h ^ (h >> 29);
  }
};

// The hash starts from the file's own name, without its folder.
ContentHash hash_for(const char* name) {
  const char* base = name;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  ContentHash hash;
  const size_t length = strlen(base);
  hash.add(base, length);
  const uint32_t tail = static_cast<uint32_t>(length);
  hash.add(&tail, 4);
  return hash;
}

void hash_floats(ContentHash& hash, const float* values, size_t n) { hash.add(values, n * sizeof(float)); }

bool write_check(FILE* f, uint32_t n, const ContentHash& hash) {
  uint8_t check[kCheckBytes];
  memcpy(check, kCheckMagic, 4);
  write_u32(n, check + 4);
  const uint64_t value = hash.value();
  write_u32(static_cast<uint32_t>(value), check + 8);
  write_u32(static_cast<uint32_t>(value >> 32), check + 12);
  return fwrite(check, 1, kCheckBytes, f) == kCheckBytes;
}

bool check_matches(FILE* f, uint32_t n, const ContentHash& hash) {
  uint8_t check[kCheckBytes];
  if (fread(check, 1, kCheckBytes, f) != kCheckBytes) return false;
  const uint64_t value = hash.value();
  return memcmp(check, kCheckMagic, 4) == 0 && read_u32(check + 4) == n &&
         read_u32(check + 8) == static_cast<uint32_t>(value) && read_u32(check + 12) == static_cast<uint32_t>(value >> 32);
}

// Writes n values as single-precision floats, adding them to the hash;
// returns how many were written.
size_t write_floats(const Real* values, size_t n, FILE* f, ContentHash& hash) {
  if (std::is_same<Real, float>::value) {
    hash_floats(hash, reinterpret_cast<const float*>(values), n);
    return fwrite(values, sizeof(float), n, f);
  }
  float chunk[conversion_chunk];
  size_t written = 0;
  while (written < n) {
    const size_t m = std::min(conversion_chunk, n - written);
    for (size_t i = 0; i < m; ++i) chunk[i] = static_cast<float>(values[written + i]);
    hash_floats(hash, chunk, m);
    const size_t put = fwrite(chunk, sizeof(float), m, f);
    written += put;
    if (put < m) break;
  }
  return written;
}

// Reads n single-precision floats into values, adding them to the hash, a
// piece at a time so that each is hashed while it is in the cache; with
// reversed, values ends up in reverse file order. Returns how many were read.
size_t read_floats(Real* values, size_t n, FILE* f, ContentHash& hash, bool reversed) {
  // Floats in file order go straight into values; only the others need a staging piece.
  const bool direct = std::is_same<Real, float>::value && !reversed;
  std::vector<float> staging;
  try {
    if (!direct) staging.resize(std::min(read_chunk, n));
  } catch (const std::bad_alloc&) {
    raise_error(kOutOfMemory);
  }
  float* chunk = staging.data();
  size_t done = 0;
  while (done < n) {
    const size_t m = std::min(read_chunk, n - done);
    float* to = direct ? reinterpret_cast<float*>(values + done) : chunk;
    const size_t got = fread(to, sizeof(float), m, f);
    hash_floats(hash, to, got);
    if (!direct) {
      if (reversed) {
        for (size_t i = 0; i < got; ++i) values[n - 1 - (done + i)] = chunk[i];
      } else {
        for (size_t i = 0; i < got; ++i) values[done + i] = chunk[i];
      }
    }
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
// the loop needs no carried dependency and vectorises (wide where the
// processor has AVX2; integer sums, so both paths give the same value).
SNVL_KERNEL static void add_bytes(const uint8_t* bytes, uint32_t n, uint32_t& a, uint32_t& b) {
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
    run_kernel<add_bytes>(bytes + i, checksum_block, a, b);
    a %= checksum_modulus;
    b %= checksum_modulus;
  }
  if (i < length) run_kernel<add_bytes>(bytes + i, static_cast<uint32_t>(length - i), a, b);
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
  FileReplacement file;
  if (!replacement_begin(&file, name, kReplaceEntry)) return 0;
  ContentHash hash = hash_for(name);
  hash.add(v->data, static_cast<size_t>(v->count) * sizeof(Real));
  const size_t written = fwrite(v->data, sizeof(Real), v->count, file.stream);
  const bool complete = written == v->count && write_check(file.stream, v->count, hash);
  return replacement_finish(&file, complete) ? static_cast<uint32_t>(written) : 0;
}

namespace {

// The readers, in file order or (reversed) in the order of the result, which
// spares cache_reorder its own pass. Every element is read or the vector is
// dropped, so it needs no zeroing first.
RealVector* read_real(const char* name, uint32_t n, bool reversed) {
  FILE* f = fopen(name, "rb");
  if (!f) return nullptr;
  RealVector* v = nullptr;
  try {
    v = real_vector_new_unset(n);
  } catch (...) {
    fclose(f);
    throw;
  }
  ContentHash hash = hash_for(name);
  // Real values, which are floats in the embedder
  size_t got = 0;
  if (std::is_same<Real, float>::value) {
    got = read_floats(v->data, n, f, hash, reversed);
  } else {
    got = fread(v->data, sizeof(Real), n, f);
    hash.add(v->data, got * sizeof(Real));
    if (reversed) std::reverse(v->data, v->data + got);
  }
  const bool valid = got == n && check_matches(f, n, hash);
  fclose(f);
  if (!valid) real_vector_free(&v);
  return v;
}

ComplexVector* read_complex(const char* name, uint32_t n, bool reversed) {
  FILE* f = fopen(name, "rb");
  if (!f) return nullptr;
  ComplexVector* z = nullptr;
  try {
    z = complex_vector_new_unset(n);
  } catch (...) {
    fclose(f);
    throw;
  }
  ContentHash hash = hash_for(name);
  const bool complete = read_floats(z->re->data, n, f, hash, reversed) == n &&
                        read_floats(z->im->data, n, f, hash, reversed) == n && check_matches(f, n, hash);
  fclose(f);
  if (!complete) {
    complex_vector_free(z);
    return nullptr;
  }
  return z;
}

}  // namespace

RealVector* real_cache_read(const char* name, uint32_t n) { return read_real(name, n, false); }

uint32_t complex_cache_write(const ComplexVector* z, const char* name) {
  FileReplacement file;
  if (!replacement_begin(&file, name, kReplaceEntry)) return 0;
  ContentHash hash = hash_for(name);
  const size_t re = write_floats(z->re->data, z->re->count, file.stream, hash);
  const size_t im = re < z->re->count ? 0 : write_floats(z->im->data, z->im->count, file.stream, hash);
  const size_t n = std::min(re, im);
  const bool complete = re == z->re->count && im == z->im->count && z->re->count == z->im->count &&
                        write_check(file.stream, static_cast<uint32_t>(n), hash);
  return replacement_finish(&file, complete) ? static_cast<uint32_t>(n) : 0;
}

ComplexVector* complex_cache_read(const char* name, uint32_t n) { return read_complex(name, n, false); }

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
  RealVector* v = read_real(name, n, true);
  if (!v) return nullptr;
  if (!settings.silent) print_flush("[cache read] ");
  return v;
}

ComplexVector* cache_load_complex(const char* name, uint32_t n) {
  ComplexVector* z = read_complex(name, n, true);
  if (!z) return nullptr;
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
