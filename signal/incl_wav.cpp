#include "incl_wav.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "incl_file_replace.h"
#include "incl_kernel_path.h"
#include "incl_platform.h"
#include "incl_sound_file.h"
#include "incl_utils.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// Without a known stream size, buffers grow from this step as bytes arrive.
const size_t kGrowStep = 1u << 20;

// A stream that can take back the two bytes read as cb_size when a 16-byte fmt
// chunk turns out to have none; pipes cannot seek back.
struct ByteSource {
  FILE* stream;
  bool seekable;  // pipes are read through, never sought
  uint8_t held[2];
  uint32_t held_count;
};

bool read_exact(ByteSource& source, uint8_t* out, size_t n) {
  size_t i = 0;
  while (i < n && source.held_count > 0) {
    out[i++] = source.held[0];
    source.held[0] = source.held[1];
    --source.held_count;
  }
  return n == i || fread(out + i, 1, n - i, source.stream) == n - i;
}

void give_back(ByteSource& source, const uint8_t* bytes) {
  source.held[0] = bytes[0];
  source.held[1] = bytes[1];
  source.held_count = 2;
}

// Bytes between the read position and the end of the stream, -1 when unknown.
int64_t bytes_left(ByteSource& source) {
  if (!source.seekable) return -1;
  off_t here = ftello(source.stream);
  if (here < 0 || fseeko(source.stream, 0, SEEK_END) != 0) return -1;
  off_t end = ftello(source.stream);
  if (fseeko(source.stream, here, SEEK_SET) != 0 || end < here) return -1;
  return static_cast<int64_t>(end - here) + source.held_count;
}

// Skipping past the end is noticed by the next read.
bool skip(ByteSource& source, uint32_t n) {
  while (n > 0 && source.held_count > 0) {
    uint8_t dropped;
    read_exact(source, &dropped, 1);
    --n;
  }
  // A distance that a narrow off_t would turn negative is read through instead,
  // so that a huge chunk size never seeks backwards into a loop.
  off_t distance = static_cast<off_t>(n);
  if (n == 0 || (source.seekable && distance > 0 && fseeko(source.stream, distance, SEEK_CUR) == 0)) return true;
  uint8_t scratch[4096];
  while (n > 0) {
    size_t step = n < sizeof scratch ? n : sizeof scratch;
    if (fread(scratch, 1, step, source.stream) != step) return false;
    n -= static_cast<uint32_t>(step);
  }
  return true;
}

// RIFF follows a chunk of odd size with a zero pad byte that its size leaves
// out. Some writers leave the pad out; a byte that is not zero cannot be a pad
// (chunk ids are letters), so it is handed back as the next chunk's first.
// Returns the number of pad bytes skipped (0 or 1), or -1 at the end of the stream.
int skip_pad(ByteSource& source, uint32_t chunk_size) {
  if (!(chunk_size & 1)) return 0;
  uint8_t pad;
  if (!read_exact(source, &pad, 1)) return -1;
  if (pad == 0) return 1;
  source.held[1] = source.held[0];
  source.held[0] = pad;
  ++source.held_count;
  return 0;
}

// Reads a declared number of bytes into a new buffer. A size beyond the end of
// a seekable stream fails before anything is allocated; on other streams the
// buffer grows only as the bytes arrive.
WavStatus read_block(ByteSource& source, uint32_t size, uint8_t** out) {
  *out = nullptr;
  if (size == 0) return WAV_OK;
  int64_t left = bytes_left(source);
  if (left >= 0 && size > left) return WAV_TRUNCATED;
  size_t capacity = left >= 0 || size < kGrowStep ? size : kGrowStep;
  uint8_t* buffer = static_cast<uint8_t*>(malloc(capacity));
  if (!buffer) return WAV_OUT_OF_MEMORY;
  prefer_huge_pages(buffer, capacity);
  size_t have = 0;
  for (;;) {
    if (!read_exact(source, buffer + have, capacity - have)) {
      free(buffer);
      return WAV_TRUNCATED;
    }
    have = capacity;
    if (have == size) break;
    capacity = size - have < have ? size : 2 * have;
    uint8_t* grown = static_cast<uint8_t*>(realloc(buffer, capacity));
    if (!grown) {
      free(buffer);
      return WAV_OUT_OF_MEMORY;
    }
    buffer = grown;
  }
  *out = buffer;
  return WAV_OK;
}

bool supported_width(uint32_t bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64; }

bool float_width(uint32_t bits) { return bits == 32 || bits == 64; }

bool same_id(const uint8_t* id, const char* text) { return memcmp(id, text, 4) == 0; }

// Everything up to the first sample byte, where the source is left, and the
// size of what follows the data chunk.
WavStatus read_header(ByteSource& source, WavImage* w) {
  uint8_t b[22];
  if (!read_exact(source, w->riff_id, 4)) return WAV_TRUNCATED;
  if (!same_id(w->riff_id, "RIFF")) return WAV_NOT_SUPPORTED;
  if (!read_exact(source, b, 4)) return WAV_TRUNCATED;
  w->riff_size = read_u32(b);
  if (!read_exact(source, w->wave_id, 4)) return WAV_TRUNCATED;
  if (!same_id(w->wave_id, "WAVE")) return WAV_NOT_SUPPORTED;

  // RIFF body bytes before the samples: the WAVE id and every chunk header and
  // body up to the data chunk's header, that header included.
  uint32_t before_samples = 0;
  if (!read_exact(source, w->format_chunk_id, 4)) return WAV_TRUNCATED;
  while (!same_id(w->format_chunk_id, "fmt ")) {
    if (!read_exact(source, b, 4)) return WAV_TRUNCATED;
    uint32_t size = read_u32(b);
    int pad = skip(source, size) ? skip_pad(source, size) : -1;
    if (pad < 0) return WAV_TRUNCATED;
    before_samples += size + pad + 8;
    if (!read_exact(source, w->format_chunk_id, 4)) return WAV_TRUNCATED;
  }

  if (!read_exact(source, b, 20)) return WAV_TRUNCATED;
  w->format_chunk_size = read_u32(b);
  w->format_tag = static_cast<uint16_t>(read_le16(b + 4));
  w->channel_count = static_cast<uint16_t>(read_le16(b + 6));
  w->sample_rate = read_u32(b + 8);
  w->byte_rate = read_u32(b + 12);
  w->block_align = static_cast<uint16_t>(read_le16(b + 16));
  w->bits_per_sample = static_cast<uint16_t>(read_le16(b + 18));
  if (!supported_width(w->bits_per_sample)) return WAV_BAD_WIDTH;
  bool plain = w->format_tag == WAV_FORMAT_PCM || (w->format_tag == WAV_FORMAT_FLOAT && float_width(w->bits_per_sample));
  if (!plain && w->format_tag != WAV_FORMAT_EXTENSIBLE) return WAV_NOT_SUPPORTED;
  // A SoundRecord holds at most 16 channels, and frames need at least one.
  if (w->channel_count == 0 || w->channel_count > WAV_MAX_CHANNELS) return WAV_NOT_SUPPORTED;

  if (!read_exact(source, b, 2)) return WAV_TRUNCATED;
  w->cb_size = static_cast<uint16_t>(read_le16(b));
  before_samples += 36;
  if (w->cb_size == 0) {
    if (!plain) return WAV_NOT_SUPPORTED;
    w->format_code = w->format_tag;
    before_samples += 2;
  } else if (w->cb_size == 22) {
    before_samples += 2;
    if (!read_exact(source, b, 22)) return WAV_TRUNCATED;
    w->valid_bits = static_cast<uint16_t>(read_le16(b));
    w->channel_mask = read_u32(b + 2);
    memcpy(w->subformat, b + 6, 16);
    uint32_t code = read_le16(w->subformat);
    if (code != WAV_FORMAT_PCM && code != WAV_FORMAT_FLOAT) return WAV_NOT_SUPPORTED;
    if (code == WAV_FORMAT_FLOAT && !float_width(w->bits_per_sample)) return WAV_BAD_WIDTH;
    w->format_code = code;
    before_samples += 22;
  } else {
    // A 16-byte fmt chunk: those two bytes begin the next chunk.
    if (!plain) return WAV_NOT_SUPPORTED;
    w->format_code = w->format_tag;
    w->cb_size = WAV_NO_CB_SIZE;
    give_back(source, b);
  }

  w->has_fact = 0;
  for (;;) {
    if (!read_exact(source, w->data_id, 4) || !read_exact(source, b, 4)) return WAV_TRUNCATED;
    w->data_size = read_u32(b);
    if (same_id(w->data_id, "data")) break;
    if (same_id(w->data_id, "fact")) {
      free(w->fact_data);
      w->has_fact = 1;
      w->fact_size = w->data_size;
      WavStatus status = read_block(source, w->fact_size, &w->fact_data);
      if (status != WAV_OK) return status;
    } else if (!skip(source, w->data_size)) {
      return WAV_TRUNCATED;
    }
    int pad = skip_pad(source, w->data_size);
    if (pad < 0) return WAV_TRUNCATED;
    before_samples += w->data_size + pad + 8;
  }
  // What the RIFF size counts beyond the data chunk: other chunks, a pad byte.
  int32_t trailing = static_cast<int32_t>(w->riff_size - w->data_size - before_samples);
  if (trailing > 0) w->trailing_size = static_cast<uint32_t>(trailing);
  // Where the length is known, a file too short for both fails before any
  // sample is read, as reading them would fail.
  int64_t left = bytes_left(source);
  if (left >= 0 && static_cast<int64_t>(w->data_size) + w->trailing_size > left) return WAV_TRUNCATED;
  return WAV_OK;
}

WavStatus read_image(ByteSource& source, WavImage* w) {
  WavStatus status = read_header(source, w);
  if (status != WAV_OK) return status;
  status = read_block(source, w->data_size, &w->samples);
  if (status != WAV_OK || w->trailing_size == 0) return status;
  return read_block(source, w->trailing_size, &w->trailing_data);
}

enum SampleKind { KIND_U8, KIND_S16, KIND_S24, KIND_S32, KIND_F32, KIND_S64, KIND_F64, KIND_NONE };

SampleKind sample_kind(uint32_t bits, uint32_t format_code) {
  bool is_float = format_code == WAV_FORMAT_FLOAT;
  switch (bits) {
    case 8: return KIND_U8;
    case 16: return KIND_S16;
    case 24: return KIND_S24;
    case 32: return is_float ? KIND_F32 : KIND_S32;
    case 64: return is_float ? KIND_F64 : KIND_S64;
    default: return KIND_NONE;
  }
}

uint64_t read_u64(const uint8_t* p) { return read_u32(p) | (static_cast<uint64_t>(read_u32(p + 4)) << 32); }

void write_u64(uint64_t value, uint8_t* p) {
  write_u32(static_cast<uint32_t>(value), p);
  write_u32(static_cast<uint32_t>(value >> 32), p + 4);
}

float float_from_bits(uint32_t u) {
  float f;
  memcpy(&f, &u, 4);
  return f;
}

double double_from_bits(uint64_t u) {
  double d;
  memcpy(&d, &u, 8);
  return d;
}

// Samples are converted a chunk at a time through a small buffer of integers,
// so that the arithmetic runs in plain vectorisable loops without calls.
const uint32_t kChunk = 512;

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndian = true;
#else
constexpr bool kLittleEndian = false;
#endif

// Integer samples scaled by a power of two: in Real the product is exact and
// a single-precision Real rounds the integer once, as the division in double
// followed by the narrowing would.
template <int32_t (*Read)(const uint8_t*)>
void decode_integers(const uint8_t* p, size_t stride, uint32_t n, Real scale, Real* out) {
  int32_t held[kChunk];
  for (uint32_t done = 0; done < n; done += kChunk, out += kChunk) {
    const size_t m = n - done < kChunk ? n - done : kChunk;
    for (size_t i = 0; i < m; ++i, p += stride) held[i] = Read(p);
    for (size_t i = 0; i < m; ++i) out[i] = static_cast<Real>(held[i]) * scale;
  }
}

#if defined(SNVL_REAL_FLOAT) && defined(SNVL_WIDE_KERNELS) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Mono and stereo 16-bit files, the commonest input, are read and written
// eight samples at a time with the plain loops' exact values.
#define SNVL_WIDE_INT16 1
// 16-bit samples at a stride of 2 or 4 bytes into Reals; returns how many it
// decoded. A stereo load reaches two bytes past its eighth sample, into the
// next frame, so the last eight are left to the plain loop.
SNVL_WIDE_TARGET uint32_t decode_int16_wide(const uint8_t* p, size_t stride, uint32_t n, Real* out) {
  const __m256 scale = _mm256_set1_ps(0x1p-15f);
  uint32_t i = 0;
  if (stride == 2) {
    for (; i + 8 <= n; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * static_cast<size_t>(i)));
      _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(v)), scale));
    }
  } else if (stride == 4) {
    for (; i + 8 < n; i += 8) {
      // each 32-bit lane: this sample in its low half, the other channel's above
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4 * static_cast<size_t>(i)));
      const __m256i own = _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
      _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_cvtepi32_ps(own), scale));
    }
  }
  return i;
}
#endif

void decode_samples(SampleKind kind, const uint8_t* p, size_t stride, uint32_t n, Real* out) {
  switch (kind) {
    case KIND_U8:
      for (uint32_t i = 0; i < n; ++i, p += stride) out[i] = static_cast<Real>(p[0]) * Real(0x1p-7) - Real(1);
      break;
    case KIND_S16: {
      uint32_t done = 0;
#ifdef SNVL_WIDE_INT16
      if (wide_kernels()) done = decode_int16_wide(p, stride, n, out);
#endif
      decode_integers<read_int16>(p + done * stride, stride, n - done, Real(0x1p-15), out + done);
      break;
    }
    case KIND_S24: decode_integers<read_int24>(p, stride, n, Real(0x1p-23), out); break;
    case KIND_S32: decode_integers<read_int32>(p, stride, n, Real(0x1p-31), out); break;
    case KIND_F32:
      for (uint32_t i = 0; i < n; ++i, p += stride) out[i] = static_cast<Real>(float_from_bits(read_u32(p)));
      break;
    case KIND_S64:
      for (uint32_t i = 0; i < n; ++i, p += stride)
        out[i] = static_cast<Real>(static_cast<int64_t>(read_u64(p)) / 0x1p63);
      break;
    case KIND_F64:
      for (uint32_t i = 0; i < n; ++i, p += stride) out[i] = static_cast<Real>(double_from_bits(read_u64(p)));
      break;
    case KIND_NONE:
      break;
  }
}

uint8_t unsigned_byte(Real v) {
  Real x = (v + Real(1)) * Real(128);
  x = x < Real(255) ? x : Real(255);  // upper limit first: a NaN stores it
  x = x > Real(0) ? x : Real(0);
  return static_cast<uint8_t>(x);
}

int64_t sample64(double x) {
  if (!(x < 0x1p63)) return INT64_MAX;
  if (!(x > -0x1p63)) return INT64_MIN;
  return static_cast<int64_t>(x);
}

// Scaled by a power of two, limited (upper limit first: a NaN stores it) and
// truncated towards zero. T is Real where the limits are exact in it (16 and
// 24 bits), else double; either way the result is the one of double.
template <typename T>
void limit_to_integers(const Real* in, size_t m, T scale, T lo, T hi, int32_t* held) {
  for (size_t i = 0; i < m; ++i) {
    T x = static_cast<T>(in[i]) * scale;
    x = x < hi ? x : hi;
    x = x > lo ? x : lo;
    held[i] = static_cast<int32_t>(x);
  }
}

// The same in Real, as a wide loop kernel.
SNVL_KERNEL void limit_real_to_integers(const Real* in, size_t m, Real scale, Real lo, Real hi, int32_t* held) {
  limit_to_integers<Real>(in, m, scale, lo, hi, held);
}

#ifdef SNVL_WIDE_INT16
// The limited samples' low 16 bits stored at a stride of 2 or 4 bytes (mono
// or stereo), eight at a time; returns how many it stored. A stereo store
// puts back the other channel's bytes between ours as it read them, and
// reaches two bytes into the next frame, so the last eight are left to the
// plain loop.
SNVL_WIDE_TARGET uint32_t store_int16_wide(const int32_t* held, uint32_t m, uint8_t* p, size_t stride) {
  uint32_t i = 0;
  if (stride == 2) {
    for (; i + 8 <= m; i += 8) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(held + i));
      // within 16 bits already: the saturating pack keeps them; quadwords 0 and 2 hold the eight
      const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(v, v), 0x08);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 * static_cast<size_t>(i)), _mm256_castsi256_si128(packed));
    }
  } else if (stride == 4) {
    const __m256i own = _mm256_set1_epi32(0xFFFF);
    for (; i + 8 < m; i += 8) {
      __m256i* at = reinterpret_cast<__m256i*>(p + 4 * static_cast<size_t>(i));
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(held + i));
      const __m256i other = _mm256_andnot_si256(own, _mm256_loadu_si256(at));
      _mm256_storeu_si256(at, _mm256_or_si256(other, _mm256_and_si256(v, own)));
    }
  }
  return i;
}
#endif

template <typename T, uint32_t Bytes>
void encode_integers(const Real* in, uint32_t n, uint8_t* p, size_t stride, T scale, T lo, T hi) {
  int32_t held[kChunk];
  for (uint32_t done = 0; done < n; done += kChunk) {
    const uint32_t m = n - done < kChunk ? n - done : kChunk;
    if constexpr (std::is_same<T, Real>::value) {
      run_kernel<limit_real_to_integers>(in + done, m, scale, lo, hi, held);
    } else {
      limit_to_integers<T>(in + done, m, scale, lo, hi, held);
    }
    uint32_t i = 0;
#ifdef SNVL_WIDE_INT16
    if (Bytes == 2 && wide_kernels()) {
      i = store_int16_wide(held, m, p, stride);
      p += i * stride;
    }
#endif
    for (; i < m; ++i, p += stride) {
      const uint32_t u = static_cast<uint32_t>(held[i]);
      if (kLittleEndian) {  // the low bytes in one store where the host's order is the file's
        memcpy(p, &u, Bytes);
      } else {
        for (uint32_t b = 0; b < Bytes; ++b) p[b] = static_cast<uint8_t>(u >> (8 * b));
      }
    }
  }
}

void encode_samples(SampleKind kind, const Real* in, uint32_t n, uint8_t* p, size_t stride) {
  switch (kind) {
    case KIND_U8:
      for (uint32_t i = 0; i < n; ++i, p += stride) p[0] = unsigned_byte(in[i]);
      break;
    case KIND_S16:
      encode_integers<Real, 2>(in, n, p, stride, Real(32768), Real(-32768), Real(32767));
      break;
    case KIND_S24:
      encode_integers<Real, 3>(in, n, p, stride, Real(8388608), Real(-8388608), Real(8388607));
      break;
    case KIND_S32:
      encode_integers<double, 4>(in, n, p, stride, 2147483648.0, -2147483648.0, 2147483647.0);
      break;
    case KIND_F32:
      for (uint32_t i = 0; i < n; ++i, p += stride) {
        float f = static_cast<float>(in[i]);
        uint32_t u;
        memcpy(&u, &f, 4);
        write_u32(u, p);
      }
      break;
    case KIND_S64:
      for (uint32_t i = 0; i < n; ++i, p += stride)
        write_u64(static_cast<uint64_t>(sample64(static_cast<double>(in[i]) * 0x1p63)), p);
      break;
    case KIND_F64:
      for (uint32_t i = 0; i < n; ++i, p += stride) {
        double d = static_cast<double>(in[i]);
        uint64_t u;
        memcpy(&u, &d, 8);
        write_u64(u, p);
      }
      break;
    case KIND_NONE:
      break;
  }
}

bool write_bytes(FILE* stream, const uint8_t* bytes, size_t n) {
  return n == 0 || fwrite(bytes, 1, n, stream) == n;
}

// A copy of n bytes, or null when n is 0; false when out of memory.
bool duplicate(const uint8_t* bytes, uint32_t n, uint8_t** out) {
  *out = nullptr;
  if (n == 0 || !bytes) return true;
  *out = static_cast<uint8_t*>(malloc(n));
  if (!*out) return false;
  memcpy(*out, bytes, n);
  return true;
}

}  // namespace

namespace {

WavImage* read_with(WavStatus (*read)(ByteSource&, WavImage*), FILE* stream, WavStatus* status) {
  WavImage* image = static_cast<WavImage*>(calloc(1, sizeof(WavImage)));
  if (!image) {
    *status = WAV_OUT_OF_MEMORY;
    return nullptr;
  }
  ByteSource source{stream, ftello(stream) >= 0, {0, 0}, 0};
  *status = read(source, image);
  if (*status != WAV_OK) {
    wav_free(image);
    return nullptr;
  }
  return image;
}

}  // namespace

WavImage* wav_read(FILE* stream, WavStatus* status) { return read_with(read_image, stream, status); }

WavImage* wav_read_header(FILE* stream, WavStatus* status) { return read_with(read_header, stream, status); }

FILE* wav_open_for_reading(const char* path) {
  FILE* stream = fopen(path, "rb");
  // A folder may open for reading but holds no bytes to read.
  if (stream && stream_is_folder(stream)) {
    fclose(stream);
    stream = nullptr;
  }
  return stream;
}

namespace {

WavImage* read_file(WavImage* (*read)(FILE*, WavStatus*), const char* path, WavStatus* status) {
  FILE* stream = wav_open_for_reading(path);
  if (!stream) {
    *status = WAV_CANNOT_OPEN;
    return nullptr;
  }
  WavImage* image = read(stream, status);
  fclose(stream);
  return image;
}

}  // namespace

WavImage* wav_read_file(const char* path, WavStatus* status) { return read_file(wav_read, path, status); }

WavImage* wav_read_header_file(const char* path, WavStatus* status) { return read_file(wav_read_header, path, status); }

namespace {

// Everything before the first sample byte: the header, the fact chunk and the
// data chunk's header.
bool write_head(const WavImage* w, FILE* stream) {
  uint8_t h[60];
  memcpy(h, w->riff_id, 4);
  write_u32(w->riff_size, h + 4);
  memcpy(h + 8, w->wave_id, 4);
  memcpy(h + 12, w->format_chunk_id, 4);
  write_u32(w->format_chunk_size, h + 16);
  write_le16(w->format_tag, h + 20);
  write_le16(w->channel_count, h + 22);
  write_u32(w->sample_rate, h + 24);
  write_u32(w->byte_rate, h + 28);
  write_le16(w->block_align, h + 32);
  write_le16(w->bits_per_sample, h + 34);
  size_t n = 36;
  // cb_size is written whenever the image has one, so that an image read from
  // an 18- or 40-byte fmt chunk is written back with the size it declares.
  if (w->cb_size == 0 || w->cb_size == 22) {
    write_le16(w->cb_size, h + 36);
    n = 38;
    if (w->cb_size == 22) {
      write_le16(w->valid_bits, h + 38);
      write_u32(w->channel_mask, h + 40);
      memcpy(h + 44, w->subformat, 16);
      n = 60;
    }
  }
  if (!write_bytes(stream, h, n)) return false;
  if (w->has_fact) {
    memcpy(h, "fact", 4);
    write_u32(w->fact_size, h + 4);
    if (!write_bytes(stream, h, 8) || !write_bytes(stream, w->fact_data, w->fact_size)) return false;
  }
  memcpy(h, w->data_id, 4);
  write_u32(w->data_size, h + 4);
  return write_bytes(stream, h, 8);
}

}  // namespace

WavStatus wav_write(const WavImage* w, FILE* stream) {
  if (!write_head(w, stream) || !write_bytes(stream, w->samples, w->data_size) ||
      !write_bytes(stream, w->trailing_data, w->trailing_size))
    return WAV_CANNOT_WRITE;
  return WAV_OK;
}

WavStatus wav_write_file(const WavImage* image, const char* path) {
  FileReplacement file;
  if (!replacement_begin(&file, path, kFollowTarget)) return WAV_CANNOT_WRITE;
  const WavStatus status = wav_write(image, file.stream);
  return replacement_finish(&file, status == WAV_OK) ? WAV_OK : WAV_CANNOT_WRITE;
}

namespace {

// The image of a record, its samples zeroed and encoded only when asked.
WavImage* image_of_sound(const SoundRecord* sound, bool with_samples, WavStatus* status) {
  uint32_t channels = min_unsigned(sound->channel_count, WAV_MAX_CHANNELS);
  uint32_t frames = channels > 0 && sound->channels[0] ? sound->channels[0]->count : 0;
  uint32_t bits = sound->bits_per_sample;
  bool is_float = sound->format_code == WAV_FORMAT_FLOAT;
  if (!supported_width(bits) || (is_float && !float_width(bits))) {
    *status = WAV_BAD_WIDTH;
    return nullptr;
  }
  uint32_t bytes_per_sample = bits / 8;
  bool extensible = channels > 2;
  uint32_t overhead = extensible ? (is_float ? 72 : 60) : (is_float ? 50 : 36);
  uint64_t data_size = static_cast<uint64_t>(frames) * channels * bytes_per_sample;
  // The data chunk's size is the exact sample byte count; the pad byte that
  // RIFF wants after an odd chunk follows it, so it never reads as a sample.
  uint32_t pad = static_cast<uint32_t>(data_size & 1);
  if (data_size + pad + overhead > UINT32_MAX) {  // the sizes of the format are 32-bit
    *status = WAV_CANNOT_WRITE;
    return nullptr;
  }

  WavImage* w = static_cast<WavImage*>(calloc(1, sizeof(WavImage)));
  if (!w) {
    *status = WAV_OUT_OF_MEMORY;
    return nullptr;
  }
  memcpy(w->riff_id, "RIFF", 4);
  memcpy(w->wave_id, "WAVE", 4);
  memcpy(w->format_chunk_id, "fmt ", 4);
  memcpy(w->data_id, "data", 4);
  w->cb_size = WAV_NO_CB_SIZE;
  w->channel_count = static_cast<uint16_t>(channels);
  w->sample_rate = sound->sample_rate;
  w->bits_per_sample = static_cast<uint16_t>(bits);
  w->byte_rate = channels * sound->sample_rate * bytes_per_sample;
  w->block_align = static_cast<uint16_t>(bytes_per_sample * channels);
  w->format_code = is_float ? WAV_FORMAT_FLOAT : WAV_FORMAT_PCM;
  w->format_tag = static_cast<uint16_t>(w->format_code);
  w->format_chunk_size = 16;
  if (is_float) {
    w->cb_size = 0;
    w->format_chunk_size = 18;
    w->has_fact = 1;
    w->fact_size = 4;
    w->fact_data = static_cast<uint8_t*>(malloc(4));
    if (!w->fact_data) {
      wav_free(w);
      *status = WAV_OUT_OF_MEMORY;
      return nullptr;
    }
    write_u32(frames, w->fact_data);
  }
  if (extensible) {
    static const uint8_t kGuidTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    w->cb_size = 22;
    w->format_tag = WAV_FORMAT_EXTENSIBLE;
    w->format_chunk_size = 40;
    w->valid_bits = static_cast<uint16_t>(bits);
    w->channel_mask = sound->channel_mask;
    write_u32(w->format_code, w->subformat);
    memcpy(w->subformat + 4, kGuidTail, 12);
  }
  w->data_size = static_cast<uint32_t>(data_size);
  w->riff_size = w->data_size + pad + overhead;
  w->trailing_size = pad;
  if (pad) w->trailing_data = static_cast<uint8_t*>(calloc(1, 1));
  // Zeroed, so that any sample a short channel leaves is 0.
  if (with_samples && w->data_size > 0) w->samples = static_cast<uint8_t*>(calloc(w->data_size, 1));
  if (w->samples) prefer_huge_pages(w->samples, w->data_size);
  if ((with_samples && w->data_size > 0 && !w->samples) || (pad && !w->trailing_data)) {
    wav_free(w);
    *status = WAV_OUT_OF_MEMORY;
    return nullptr;
  }
  if (with_samples)
    for (uint32_t c = 0; c < channels; ++c) wav_vector_to_channel(w, c, sound->channels[c]);
  *status = WAV_OK;
  return w;
}

// The samples of the record's channels as wav_from_sound lays them out, a
// stretch of frames at a time through a small buffer.
bool write_samples(const WavImage* w, const SoundRecord* sound, FILE* stream) {
  const uint32_t frames = wav_frame_count(w);
  if (frames == 0) return true;
  const size_t b = wav_bytes_per_sample(w), frame_bytes = wav_frame_bytes(w);
  const SampleKind kind = sample_kind(w->bits_per_sample, w->format_code);
  const uint32_t stretch = wav_stretch_frames(w);
  const uint32_t m0 = frames < stretch ? frames : stretch;
  uint8_t* bytes = static_cast<uint8_t*>(malloc(m0 * frame_bytes));
  if (!bytes) return false;
  bool ok = true;
  for (uint32_t done = 0; ok && done < frames; done += stretch) {
    const uint32_t m = frames - done < stretch ? frames - done : stretch;
    for (uint32_t c = 0; c < w->channel_count; ++c) {
      const RealVector* v = sound->channels[c];
      const uint32_t have = v && v->count > done ? min_unsigned(v->count - done, m) : 0;
      if (have < m)  // a short channel leaves zeros
        for (uint32_t i = have; i < m; ++i) memset(bytes + i * frame_bytes + c * b, 0, b);
      if (have > 0) encode_samples(kind, v->data + done, have, bytes + c * b, frame_bytes);
    }
    ok = write_bytes(stream, bytes, m * frame_bytes);
  }
  free(bytes);
  return ok;
}

}  // namespace

WavImage* wav_from_sound(const SoundRecord* sound, WavStatus* status) { return image_of_sound(sound, true, status); }

WavStatus wav_write_sound_file(const SoundRecord* sound, const char* path) {
  WavStatus status;
  WavImage* w = image_of_sound(sound, false, &status);
  if (!w) return status;
  FileReplacement file;
  bool ok = replacement_begin(&file, path, kFollowTarget);
  if (ok) {
    ok = write_head(w, file.stream) && write_samples(w, sound, file.stream) &&
         write_bytes(file.stream, w->trailing_data, w->trailing_size);
    ok = replacement_finish(&file, ok) && ok;
  }
  wav_free(w);
  return ok ? WAV_OK : WAV_CANNOT_WRITE;
}

void wav_to_sound(const WavImage* image, SoundRecord* sound) {
  uint32_t channels = min_unsigned(image->channel_count, WAV_MAX_CHANNELS);
  sound->format_code = image->format_code;
  sound->sample_rate = image->sample_rate;
  sound->bits_per_sample = image->bits_per_sample;
  sound->channel_count = channels;
  sound->channel_mask = image->channel_mask;
  // All channels a stretch of frames at a time, so that the file's bytes pass
  // through the cache once rather than once per channel. Every sample is decoded.
  const uint32_t frames = wav_frame_count(image);
  for (uint32_t c = 0; c < channels; ++c) sound->channels[c] = real_vector_new_unset(frames);
  const size_t frame_bytes = wav_frame_bytes(image);
  const uint32_t stretch = 16384;
  for (uint32_t done = 0; done < frames; done += stretch) {
    const uint32_t m = frames - done < stretch ? frames - done : stretch;
    for (uint32_t c = 0; c < channels; ++c)
      wav_decode_channel(image, image->samples + done * frame_bytes, m, c, sound->channels[c]->data + done);
  }
}

RealVector* wav_channel_to_vector(const WavImage* image, uint32_t channel) {
  uint32_t frames = channel < image->channel_count ? wav_frame_count(image) : 0;
  RealVector* v = real_vector_new(frames);
  if (frames > 0) wav_decode_channel(image, image->samples, frames, channel, v->data);
  return v;
}

void wav_decode_channel(const WavImage* image, const uint8_t* bytes, uint32_t frames, uint32_t channel, Real* out) {
  size_t b = wav_bytes_per_sample(image);
  decode_samples(sample_kind(image->bits_per_sample, image->format_code), bytes + channel * b,
                 image->channel_count * b, frames, out);
}

void wav_vector_to_channel(WavImage* image, uint32_t channel, const RealVector* vector) {
  if (!vector || channel >= image->channel_count) return;
  uint32_t n = min_unsigned(vector->count, wav_frame_count(image));
  if (n == 0) return;
  size_t b = wav_bytes_per_sample(image);
  encode_samples(sample_kind(image->bits_per_sample, image->format_code), vector->data, n,
                 image->samples + channel * b, image->channel_count * b);
}

WavImage* wav_copy(const WavImage* image, WavStatus* status) {
  WavImage* copy = static_cast<WavImage*>(malloc(sizeof(WavImage)));
  if (!copy) {
    *status = WAV_OUT_OF_MEMORY;
    return nullptr;
  }
  *copy = *image;
  bool ok = duplicate(image->fact_data, image->fact_size, &copy->fact_data);
  ok = duplicate(image->samples, image->data_size, &copy->samples) && ok;
  ok = duplicate(image->trailing_data, image->trailing_size, &copy->trailing_data) && ok;
  if (!ok) {
    wav_free(copy);
    *status = WAV_OUT_OF_MEMORY;
    return nullptr;
  }
  *status = WAV_OK;
  return copy;
}

void wav_free(WavImage* image) {
  if (!image) return;
  free(image->fact_data);
  free(image->samples);
  free(image->trailing_data);
  free(image);
}

uint32_t wav_data_size(const WavImage* image) { return image->data_size; }
uint32_t wav_riff_size(const WavImage* image) { return image->riff_size; }
uint32_t wav_bits_per_sample(const WavImage* image) { return image->bits_per_sample; }
uint32_t wav_format_code(const WavImage* image) { return image->format_code; }
uint32_t wav_sample_rate(const WavImage* image) { return image->sample_rate; }
uint32_t wav_channel_count(const WavImage* image) { return image->channel_count; }
uint32_t wav_bytes_per_sample(const WavImage* image) { return image->bits_per_sample / 8u; }

uint32_t wav_frame_bytes(const WavImage* image) { return image->channel_count * wav_bytes_per_sample(image); }

uint32_t wav_frame_count(const WavImage* image) {
  const uint32_t frame_bytes = wav_frame_bytes(image);
  return frame_bytes > 0 ? image->data_size / frame_bytes : 0;
}

uint32_t wav_stretch_frames(const WavImage* image) {
  return static_cast<uint32_t>(std::max<size_t>(1, (size_t{1} << 18) / wav_frame_bytes(image)));
}

double wav_duration(const WavImage* image, uint32_t* frames) {
  uint32_t n = wav_frame_count(image);
  if (frames) *frames = n;
  return image->sample_rate > 0 ? static_cast<double>(n) / image->sample_rate : 0.0;
}

void wav_set_channel_count(WavImage* image, uint32_t channels) { image->channel_count = static_cast<uint16_t>(channels); }
void wav_set_bits_per_sample(WavImage* image, uint32_t bits) { image->bits_per_sample = static_cast<uint16_t>(bits); }
void wav_set_data_size(WavImage* image, uint32_t size) { image->data_size = size; }
void wav_set_riff_size(WavImage* image, uint32_t size) { image->riff_size = size; }
void wav_set_sample_rate(WavImage* image, uint32_t rate) { image->sample_rate = rate; }
