// RIFF/WAVE files in memory: reading a whole file into a WavImage, writing an
// image back, building one from a SoundRecord, and converting one channel
// between the interleaved sample bytes and a RealVector scaled to -1..1.
//
// Supported samples: integer PCM of 8 (unsigned), 16, 24, 32 and 64 bits
// (signed), IEEE float of 32 and 64 bits, plain or extensible. Integer samples
// are scaled by 2^(bits-1); floats are taken as they stand.
//
// Failures are returned as WavStatus values and never raised; every failure
// leaves nothing allocated. Allocation of channel vectors raises kOutOfMemory like
// every vector allocation.
#pragma once

#include <cstdint>
#include <cstdio>

#include "incl_real_func.h"

struct SoundRecord;

typedef uint32_t WavStatus;
enum : WavStatus {
  WAV_OK = 0,
  WAV_OUT_OF_MEMORY = 901,
  WAV_TRUNCATED = 902,        // any short read, also a file without a data chunk
  WAV_NOT_SUPPORTED = 903,    // not RIFF/WAVE, or a format, sub-format or channel count not supported
  WAV_BAD_WIDTH = 904,        // bits per sample not supported
  WAV_CANNOT_OPEN = 905,      // cannot be opened for reading
  WAV_UNUSED_STATUS = 906,    // never produced; callers still map it
  WAV_CANNOT_WRITE = 907,     // cannot be opened for writing, or a write fails
};

enum : uint32_t {
  WAV_FORMAT_PCM = 1,
  WAV_FORMAT_FLOAT = 3,
  WAV_FORMAT_EXTENSIBLE = 0xFFFE,
  WAV_NO_CB_SIZE = 999,   // cb_size of a built image whose fmt chunk has no extension field
  WAV_MAX_CHANNELS = 16,  // what a SoundRecord holds
};

struct WavImage {
  // Header fields in file order.
  uint8_t riff_id[4];
  uint32_t riff_size;  // RIFF body: everything after this field
  uint8_t wave_id[4];
  uint8_t format_chunk_id[4];
  uint32_t format_chunk_size;
  uint16_t format_tag;  // 1 PCM, 3 float, 0xFFFE extensible
  uint16_t channel_count;
  uint32_t sample_rate;
  uint32_t byte_rate;
  uint16_t block_align;
  uint16_t bits_per_sample;
  uint16_t cb_size;  // 0 or 22 when written; WAV_NO_CB_SIZE in a built image without it
  uint16_t valid_bits;
  uint32_t channel_mask;
  uint8_t subformat[16];  // the first two bytes are the format code

  uint32_t has_fact;
  uint32_t fact_size;
  uint8_t* fact_data;

  uint8_t data_id[4];
  uint32_t data_size;
  uint32_t format_code;  // effective format: 1 integer PCM, 3 IEEE float
  uint8_t* samples;      // data_size bytes, frame after frame, channel 0 first

  uint32_t trailing_size;  // bytes after the data chunk inside the RIFF body
  uint8_t* trailing_data;
};

// Reads one image from a stream positioned at the file start. Returns null with
// the status set (901 to 904) on failure; the stream is left where reading stopped.
WavImage* wav_read(FILE* stream, WavStatus* status);
WavImage* wav_read_file(const char* path, WavStatus* status);  // also 905
// The path opened for binary reading; null when it cannot be, or is a folder.
FILE* wav_open_for_reading(const char* path);
// The header only: every field up to the first sample byte, where the stream is
// left, and trailing_size; samples and trailing_data stay empty. On a stream
// that can seek, a data chunk or trailing bytes that run past its end give 902
// here, as wav_read would.
WavImage* wav_read_header(FILE* stream, WavStatus* status);
WavImage* wav_read_header_file(const char* path, WavStatus* status);  // also 905
WavStatus wav_write(const WavImage* image, FILE* stream);       // 0 or 907
// Written beside the path and renamed over it only when complete (incl_file_replace).
WavStatus wav_write_file(const WavImage* image, const char* path);

// Header and interleaved samples of a record; one of the four header forms.
// 907 when the samples do not fit the format's 32-bit sizes.
WavImage* wav_from_sound(const SoundRecord* sound, WavStatus* status);
// The file that wav_write_file writes from wav_from_sound's image, with the
// samples encoded a stretch of frames at a time, never all in memory.
WavStatus wav_write_sound_file(const SoundRecord* sound, const char* path);
void wav_to_sound(const WavImage* image, SoundRecord* sound);
RealVector* wav_channel_to_vector(const WavImage* image, uint32_t channel);
// One channel of `frames` interleaved frames in the image's sample format
// (bytes need not be the image's own samples), scaled as above, into out.
void wav_decode_channel(const WavImage* image, const uint8_t* bytes, uint32_t frames, uint32_t channel, Real* out);
// Writes min(count, frame count) samples of the vector into the channel.
void wav_vector_to_channel(WavImage* image, uint32_t channel, const RealVector* vector);
WavImage* wav_copy(const WavImage* image, WavStatus* status);
void wav_free(WavImage* image);  // null is tolerated

uint32_t wav_data_size(const WavImage* image);
uint32_t wav_riff_size(const WavImage* image);
uint32_t wav_bits_per_sample(const WavImage* image);
uint32_t wav_format_code(const WavImage* image);
uint32_t wav_sample_rate(const WavImage* image);
uint32_t wav_channel_count(const WavImage* image);
uint32_t wav_bytes_per_sample(const WavImage* image);
uint32_t wav_frame_bytes(const WavImage* image);  // one interleaved frame: all channels' samples
uint32_t wav_frame_count(const WavImage* image);  // a partial last frame is ignored
// The frames that the piece-wise readers and writers pass at a time: about
// 256 KB of sample bytes, at least one frame.
uint32_t wav_stretch_frames(const WavImage* image);
double wav_duration(const WavImage* image, uint32_t* frames);  // seconds; frames may be null
void wav_set_channel_count(WavImage* image, uint32_t channels);
void wav_set_bits_per_sample(WavImage* image, uint32_t bits);
void wav_set_data_size(WavImage* image, uint32_t size);  // the sample buffer must hold that many bytes
void wav_set_riff_size(WavImage* image, uint32_t size);
void wav_set_sample_rate(WavImage* image, uint32_t rate);
