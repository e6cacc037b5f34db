/*
 * Builds little-endian RIFF files from nested byte vectors: the add functions append fields, chunk
 * puts an id and a size before a body, and riff_file joins finished chunks under one header. The
 * put and get functions work on bytes already there, so a finished image can be patched or
 * inspected; write_sparse_wav relies on this to declare samples that it does not hold in memory.
 */
#include "wav_bytes.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

void add16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void add32(Bytes& b, uint32_t v) {
  add16(b, v & 0xFFFF);
  add16(b, v >> 16);
}

void add_id(Bytes& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(id[i]));
}

// Overwrites existing bytes only: at() throws std::out_of_range beyond the end instead of growing
// the vector.
void put16(Bytes& b, size_t at, uint32_t v) {
  b.at(at) = static_cast<uint8_t>(v);
  b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}

void put32(Bytes& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

uint32_t get16(const Bytes& b, size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
uint32_t get32(const Bytes& b, size_t at) { return get16(b, at) | (get16(b, at + 2) << 16); }

Bytes fmt_chunk(const WavFormat& f) {
  Bytes body;
  uint32_t bytes = f.bits / 8;
  add16(body, f.tag);
  add16(body, f.channels);
  add32(body, f.rate);
  add32(body, f.rate * f.channels * bytes);
  add16(body, f.channels * bytes);
  add16(body, f.bits);
  // A 16-byte chunk ends before this field. For 40 bytes the 22 counts what follows: 2 + 4 + 4 +
  // 12.
  if (f.fmt_size >= 18) add16(body, f.fmt_size == 40 ? 22 : 0);
  if (f.fmt_size == 40) {
    static const uint8_t tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    add16(body, f.bits);
    add32(body, f.channel_mask);
    add32(body, f.sub_code);
    body.insert(body.end(), tail, tail + 12);
  }
  return chunk("fmt ", body);
}

Bytes chunk(const char* id, const Bytes& body) {
  Bytes b;
  add_id(b, id);
  add32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes fact_chunk(uint32_t frames) {
  Bytes body;
  add32(body, frames);
  return chunk("fact", body);
}

Bytes riff_file(const std::vector<Bytes>& chunks) {
  Bytes body;
  add_id(body, "WAVE");
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b;
  add_id(b, "RIFF");
  add32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

FILE* memory_stream(const Bytes& b) {
  // The stream keeps its own copy, so that it outlives the caller's bytes.
  FILE* f = tmpfile();
  if (!b.empty()) fwrite(b.data(), 1, b.size(), f);
  rewind(f);
  return f;
}

FILE* pipe_stream(const Bytes& b) {
  int fds[2];
  if (pipe(fds) != 0) return nullptr;
  size_t done = 0;
  while (done < b.size()) {
    // write may take only part of the bytes, so the loop resumes at done. Nobody reads yet, hence
    // a full pipe would block here.
    ssize_t n = write(fds[1], b.data() + done, b.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // With the write end closed, the reader meets end of file after the last byte.
  close(fds[1]);
  return fdopen(fds[0], "rb");
}

Bytes read_whole_file(const std::string& path) {
  Bytes out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  fclose(f);
  return out;
}

void write_whole_file(const std::string& path, const Bytes& b) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!b.empty()) fwrite(b.data(), 1, b.size(), f);
  fclose(f);
}

size_t wav_data_offset(const Bytes& b) {
  // The first chunk follows the 12 bytes of "RIFF", size and "WAVE".
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = get32(b, at + 4);
    if (memcmp(&b[at], "data", 4) == 0) return at + 8;
    // An odd-sized chunk is followed by a pad byte that its size leaves out: size 5 advances by 8
    // + 5 + 1 = 14.
    at += 8 + static_cast<size_t>(size) + (size & 1);
  }
  return 0;
}

void write_sparse_wav(const std::string& path, uint16_t channels, uint32_t data_size) {
  WavFormat format = {1, channels, 16, 16, 0, 0, 44100};
  // The empty data chunk must come last, so that its size field is the last four bytes of the
  // header.
  Bytes header = riff_file({fmt_chunk(format), chunk("data", {})});
  put32(header, 4, get32(header, 4) + data_size);
  put32(header, header.size() - 4, data_size);
  write_whole_file(path, header);
  // truncate extends the file to its declared length. If that fails, the file is removed, since
  // its header would promise samples it lacks.
  if (truncate(path.c_str(), static_cast<off_t>(header.size() + data_size)) != 0) std::remove(path.c_str());
}
