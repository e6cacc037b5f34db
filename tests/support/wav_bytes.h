// Builds WAV file images byte by byte for tests, independently of the WAV
// layer under test, and moves bytes in and out of C streams in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

void add16(Bytes& b, uint32_t v);
void add32(Bytes& b, uint32_t v);
void add_id(Bytes& b, const char* id);
void put16(Bytes& b, size_t at, uint32_t v);
void put32(Bytes& b, size_t at, uint32_t v);
uint32_t get16(const Bytes& b, size_t at);
uint32_t get32(const Bytes& b, size_t at);

// The fmt chunk of 16, 18 (cb_size 0) or 40 bytes (cb_size 22 and the
// extension with the standard sub-format GUID of sub_code).
struct WavFormat {
  uint16_t tag;
  uint16_t channels;
  uint16_t bits;
  uint32_t fmt_size;
  uint16_t sub_code;
  uint32_t channel_mask;
  uint32_t rate;
};
Bytes fmt_chunk(const WavFormat& f);
Bytes chunk(const char* id, const Bytes& body);  // no pad byte is added
Bytes fact_chunk(uint32_t frames);
// "RIFF", the size of everything that follows, "WAVE", then the chunks.
Bytes riff_file(const std::vector<Bytes>& chunks);

// A read-only stream over a copy of the bytes (seekable), or over a pipe
// (not seekable; the bytes must fit into the pipe's buffer).
FILE* memory_stream(const Bytes& b);
FILE* pipe_stream(const Bytes& b);

// Everything a writer function puts into a stream.
template <typename Writer>
Bytes capture(Writer write) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buffer, &size);
  write(f);
  fclose(f);
  Bytes out(buffer, buffer + size);
  free(buffer);
  return out;
}

// Offset of the first sample byte of the data chunk; 0 when there is none.
size_t wav_data_offset(const Bytes& b);

// A 16-bit PCM file at 44100 Hz whose data_size bytes of samples are a hole
// in the file: zeros that take no room on the disk.
void write_sparse_wav(const std::string& path, uint16_t channels, uint32_t data_size);

Bytes read_whole_file(const std::string& path);
void write_whole_file(const std::string& path, const Bytes& b);
