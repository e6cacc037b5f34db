/*
 * Tests reading and writing of WAV data against files assembled chunk by chunk, so the expected
 * bytes do not come from the writer under test. Bytes enter through memory streams, pipes and
 * temporary files, and the resulting image is checked through its fields, its channel vectors or
 * the bytes it writes back. Sound records travel the other way, into images or straight to files.
 * Images and channel vectors belong to the test that obtained them, and a refused read must give a
 * null image together with a status other than WAV_OK.
 */
#include "incl_wav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "incl_real_func.h"
#include "incl_sound_file.h"
#include "kernel_paths.h"
#include "temp_dir.h"
#include "wav_bytes.h"

namespace {

// gtest builds a new fixture object for each test, so tests have separate TempDir objects and can
// reuse a file name.
class Wav : public ::testing::Test {
 protected:
  std::string temp_path(const char* name) const { return dir_.file(name); }

 private:
  TempDir dir_;
};

// The status starts at 12345, so a reader that returns an image without setting it fails the check
// below. The stream is closed here and must not be used by the caller afterwards; the image is the
// caller's to free.
WavImage* read_stream(FILE* f, WavStatus* status) {
  *status = 12345;
  WavImage* image = wav_read(f, status);
  fclose(f);
  EXPECT_EQ(image != nullptr, *status == WAV_OK);
  return image;
}

WavImage* read_bytes(const Bytes& b, WavStatus* status) { return read_stream(memory_stream(b), status); }

// A refused file gives a null image, so this relies on wav_free accepting null.
WavStatus read_status(const Bytes& b) {
  WavStatus status;
  wav_free(read_bytes(b, &status));
  return status;
}

std::vector<Real> channel(const WavImage* image, uint32_t c) {
  RealVector* v = wav_channel_to_vector(image, c);
  std::vector<Real> out(v->data, v->data + v->count);
  real_vector_free(&v);
  return out;
}

Bytes image_bytes(const WavImage* image) {
  return capture([&](FILE* f) { EXPECT_EQ(wav_write(image, f), WAV_OK); });
}

// Bytes of one sample as an independent encoder writes it; the value must be
// exact at the width and inside the range.
void add_sample(Bytes& b, double v, uint32_t bits, bool is_float) {
  if (is_float && bits == 32) {
    float f = static_cast<float>(v);
    uint32_t u;
    memcpy(&u, &f, 4);
    add32(b, u);
  } else if (is_float) {
    // A double is emitted as two 32-bit halves, low half first, which keeps the whole value in
    // little-endian order.
    uint64_t u;
    memcpy(&u, &v, 8);
    add32(b, static_cast<uint32_t>(u));
    add32(b, static_cast<uint32_t>(u >> 32));
  } else if (bits == 8) {
    // Eight-bit samples are unsigned with silence at 128, so -0.5 becomes 64 and 127/128 becomes
    // 255.
    b.push_back(static_cast<uint8_t>(v * 128 + 128));
  } else {
    // Scales by 2^(bits - 1) and emits the two's complement bytes from the lowest up: at 16 bits,
    // -1/32768 becomes -1 and is written as FF FF. An input of 1.0 is outside the range; at 64
    // bits it would not even fit the int64_t cast.
    uint64_t u = static_cast<uint64_t>(static_cast<int64_t>(std::ldexp(v, bits - 1)));
    for (uint32_t i = 0; i < bits / 8; ++i) b.push_back(static_cast<uint8_t>(u >> (8 * i)));
  }
}

// A record of `frames` frames whose samples are exact at the given resolution.
SoundRecord make_sound(uint32_t code, uint32_t bits, uint32_t channels, uint32_t frames, double resolution,
                       uint32_t mask = 0) {
  SoundRecord s = {};
  s.format_code = code;
  s.sample_rate = 48000;
  s.bits_per_sample = bits;
  s.channel_count = channels;
  s.channel_mask = mask;
  for (uint32_t c = 0; c < channels; ++c) {
    s.channels[c] = real_vector_new(frames);
    for (uint32_t i = 0; i < frames; ++i) {
      // k runs from 0 to 2 * resolution - 1, so samples lie from -1 up to one step below 1. With
      // resolution 128, frame 1 of channel 0 gives 7919 % 256 = 239, which is stored as 239/128 -
      // 1 = 111/128. The channel term makes the channels differ, so swapped channels are noticed.
      // The vectors are new allocations that the caller releases with sound_free_channels.
      double k = static_cast<double>((i * 7919u + c * 104729u) % static_cast<uint32_t>(2 * resolution));
      s.channels[c]->data[i] = static_cast<Real>(k / resolution - 1.0);
    }
  }
  return s;
}

struct Width {
  const char* name;
  uint16_t bits;
  bool is_float;
  std::vector<double> values;  // two frames of a stereo file, in file order
};

// The integer rows include the smallest code, and up to 32 bits the largest one too. The 64-bit
// row leaves the largest out, since no double equals 2^63 - 1 over 2^63. The float rows go beyond
// full scale, because float files are not limited to it.
const std::vector<Width> kWidths = {
    {"u8", 8, false, {-1.0, 0.0, 127.0 / 128, -0.5}},
    {"s16", 16, false, {-1.0, 32767.0 / 32768, 0.0, -1.0 / 32768}},
    {"s24", 24, false, {-1.0, 8388607.0 / 8388608, 0.5, -1.0 / 8388608}},
    {"s32", 32, false, {-1.0, 2147483647.0 / 2147483648.0, 0.5, -1.0 / 2147483648.0}},
    {"s64", 64, false, {-1.0, 0.5, -0x1p-63, 0.25}},
    {"f32", 32, true, {0.25, -1.5, 0.001, 0.0}},
    {"f64", 64, true, {0.1, -2.5, 1e-30, 0.75}},
};

TEST_F(Wav, ReadsEveryFormatInEveryFmtForm) {
  for (const Width& w : kWidths) {
    // 16 bytes is the plain fmt chunk, 18 adds the extension size, and 40 is the extensible form,
    // where the tag is 0xFFFE and the sample format moves to the subformat field.
    for (uint32_t fmt_size : {16u, 18u, 40u}) {
      SCOPED_TRACE(std::string(w.name) + " fmt " + std::to_string(fmt_size));
      uint16_t code = w.is_float ? 3 : 1;
      WavFormat f = {fmt_size == 40 ? uint16_t(0xFFFE) : code, 2, w.bits, fmt_size, code, 0x3, 44100};
      Bytes data;
      for (double v : w.values) add_sample(data, v, w.bits, w.is_float);
      Bytes file = riff_file({fmt_chunk(f), chunk("data", data)});
      WavStatus status;
      WavImage* image = read_bytes(file, &status);
      ASSERT_EQ(status, WAV_OK);
      // In the extensible form the image must report the subformat code, not 0xFFFE. The channel
      // mask exists only in that form, so the two shorter ones are expected to give 0.
      EXPECT_EQ(image->format_code, code);
      EXPECT_EQ(image->channel_count, 2);
      EXPECT_EQ(image->bits_per_sample, w.bits);
      EXPECT_EQ(image->sample_rate, 44100u);
      EXPECT_EQ(image->channel_mask, fmt_size == 40 ? 0x3u : 0u);
      EXPECT_EQ(wav_frame_count(image), 2u);
      EXPECT_EQ(image->trailing_size, 0u);
      for (uint32_t c = 0; c < 2; ++c) {
        std::vector<Real> got = channel(image, c);
        ASSERT_EQ(got.size(), 2u);
        for (uint32_t i = 0; i < 2; ++i) {
          double v = w.values[i * 2 + c];
          // A 32-bit file holds 0.001 rounded to float. The expected value takes the same rounding
          // first; without it the comparison would fail where Real is a double.
          EXPECT_EQ(got[i], static_cast<Real>(w.is_float && w.bits == 32 ? static_cast<float>(v) : v));
        }
      }
      wav_free(image);
    }
  }
}

// 16-bit samples are read and written eight at a time on the wide path:
// every sample, at every place in and after a group of eight, comes out
// exact, in mono, stereo and (plain on either path) three channels.
class WavSixteenBit : public OnKernelPath {
 protected:
  TempDir dir_;
};

TEST_P(WavSixteenBit, EverySampleIsReadExactlyInAndAfterTheGroups) {
  for (uint16_t channels : {1, 2, 3}) {
    // The counts sit just below, at and just above one and two groups of eight. 16391 is 2048
    // groups and a tail of seven.
    for (uint32_t frames : {1u, 7u, 8u, 9u, 16u, 17u, 16391u}) {
      SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(frames) + " frames");
      std::vector<int16_t> values(static_cast<size_t>(frames) * channels);
      // The odd multiplier goes through 65536 different 16-bit codes before it repeats, so a
      // misplaced sample is unlikely to match its neighbour. Each fifth value is shifted by 32767,
      // which makes sample 0 the largest code.
      for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int16_t>(i * 40503u + 32767u * (i % 5 == 0));
      Bytes data;
      for (int16_t v : values) add16(data, static_cast<uint16_t>(v));
      const Bytes file = riff_file({fmt_chunk({1, channels, 16, 16, 1, 0, 44100}), chunk("data", data)});
      WavStatus status;
      WavImage* image = read_bytes(file, &status);
      ASSERT_EQ(status, WAV_OK);
      for (uint32_t c = 0; c < channels; ++c) {
        const std::vector<Real> got = channel(image, c);
        ASSERT_EQ(got.size(), frames);
        for (uint32_t i = 0; i < frames; ++i)
          ASSERT_EQ(got[i], static_cast<Real>(values[static_cast<size_t>(i) * channels + c] / 32768.0)) << c << " " << i;
      }
      wav_free(image);
    }
  }
}

TEST_P(WavSixteenBit, EverySampleIsWrittenExactlyInAndAfterTheGroups) {
  const Real nan = std::nan("");
  // Besides plain values these hold some beyond both limits, a NaN, and -1/65536, which scales to
  // -0.5 and has to be stored as 0.
  const Real values[] = {0.5f, -1.0f, 32767.0f / 32768, 1.5f, nan, -1.0f / 65536, -7.0f, 1.0f / 32768, 0.25f};
  for (uint16_t channels : {1, 2, 3}) {
    for (uint32_t frames : {1u, 7u, 8u, 9u, 16u, 17u, 40000u}) {
      SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(frames) + " frames");
      SoundRecord sound = make_sound(1, 16, channels, frames, 32768);
      // With two or three channels and seven or more frames, the last vector loses three samples.
      // At 17 frames it keeps 14, so it ends inside the second group of eight and the writer must
      // not read a full group from it.
      const uint32_t last = channels - 1, short_by = channels > 1 && frames > 3 ? 3 : 0;  // a short channel leaves zeros
      real_vector_resize(sound.channels[last], frames - short_by);
      // The index moves in threes, so one channel meets three of the nine values: channel 0 gets
      // entries 0, 3 and 6, channel 1 gets 1, 4 and 7 (the NaN among them), and channel 2 gets 2,
      // 5 and 8.
      for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t i = 0; i < sound.channels[c]->count; i += 3) sound.channels[c]->data[i] = values[(i + c) % 9];
      const std::string path = dir_.file("sixteen.wav");
      ASSERT_EQ(sound_write_file(&sound, path.c_str()), WAV_OK);
      const Bytes file = read_whole_file(path);
      const size_t at = wav_data_offset(file);
      // Two bytes per sample make the data even, so no pad byte may follow.
      ASSERT_EQ(file.size(), at + 2ull * frames * channels);
      for (uint32_t i = 0; i < frames; ++i) {
        for (uint32_t c = 0; c < channels; ++c) {
          const RealVector* v = sound.channels[c];
          const double x = i < v->count ? static_cast<double>(v->data[i]) * 32768 : 0;
          // The negated comparison is true for NaN as well, sending it to 32767 along with values
          // that are too large; with x >= 32767 a NaN would reach the integer cast, which is
          // undefined. The remaining values are cut toward zero.
          const int32_t want = !(x < 32767) ? 32767 : x < -32768 ? -32768 : static_cast<int32_t>(x);
          ASSERT_EQ(static_cast<int16_t>(get16(file, at + 2 * (static_cast<size_t>(i) * channels + c))), want)
              << c << " " << i;
        }
      }
      sound_free_channels(&sound);
    }
  }
}

// TEST_P bodies run only once their suite is instantiated, so the two tests above depend on this
// line.
SNVL_ON_BOTH_KERNEL_PATHS(WavSixteenBit);

TEST_F(Wav, OtherChunksAreSkippedAndChunksAfterTheDataKept) {
  WavFormat f = {1, 1, 16, 16, 0, 0, 8000};
  Bytes data = {0x00, 0x40, 0x00, 0xC0};  // 0.5, -0.5
  Bytes after = chunk("id3 ", {1, 2, 3, 4, 5});
  after.push_back(0);  // the pad byte of the odd chunk, counted in the RIFF size
  Bytes file = riff_file({chunk("JUNK", {9, 9, 9, 9}), fmt_chunk(f),
                          chunk("LIST", {7, 7, 7, 7, 7, 7}), fact_chunk(2), chunk("data", data), after});
  WavStatus status;
  WavImage* image = read_bytes(file, &status);
  ASSERT_EQ(status, WAV_OK);
  EXPECT_EQ(channel(image, 0), (std::vector<Real>{0.5, -0.5}));
  EXPECT_EQ(image->has_fact, 1u);
  ASSERT_EQ(image->fact_size, 4u);
  EXPECT_EQ(get32(Bytes(image->fact_data, image->fact_data + 4), 0), 2u);
  // The area after the data is kept raw, with chunk header and pad: 8 + 5 + 1 = 14 bytes.
  ASSERT_EQ(image->trailing_size, after.size());
  EXPECT_EQ(Bytes(image->trailing_data, image->trailing_data + image->trailing_size), after);
  wav_free(image);

  // Bytes beyond the RIFF body are not part of the image; reading stops before them.
  Bytes plain = riff_file({fmt_chunk(f), chunk("data", data)});
  // 12 bytes of RIFF header, 24 of fmt chunk, 8 of data header and 4 of samples. The two bytes
  // added next come after the RIFF size was set, so it does not count them.
  ASSERT_EQ(plain.size(), 48u);
  plain.insert(plain.end(), {0xAB, 0xCD});
  FILE* stream = memory_stream(plain);
  // Calls wav_read directly because read_bytes closes the stream, and the position where reading
  // stopped is checked below.
  image = wav_read(stream, &status);
  ASSERT_EQ(status, WAV_OK);
  EXPECT_EQ(image->trailing_size, 0u);
  EXPECT_EQ(image->trailing_data, nullptr);
  EXPECT_EQ(fgetc(stream), 0xAB);
  fclose(stream);
  wav_free(image);
}

// An odd-sized chunk is followed by a pad byte that its size leaves out; the
// data chunk comes after it, from a file or from a pipe alike. A writer that
// leaves the pad out is read as well: the next chunk's id follows at once.
TEST_F(Wav, PadByteAfterAnOddChunkIsSkipped) {
  WavFormat f = {1, 1, 16, 16, 0, 0, 8000};
  Bytes data = chunk("data", {0x00, 0x40, 0x00, 0xC0});  // 0.5, -0.5
  Bytes unpadded = chunk("LIST", {7, 7, 7, 7, 7});
  Bytes odd = unpadded;
  odd.push_back(0);
  struct Case {
    const char* name;
    std::vector<Bytes> chunks;
  };
  const Case cases[] = {
      {"before fmt", {odd, fmt_chunk(f), data}},
      {"between fmt and data", {fmt_chunk(f), odd, data}},
      {"twice, around fact", {fmt_chunk(f), odd, fact_chunk(2), odd, data}},
      {"unpadded before fmt", {unpadded, fmt_chunk(f), data}},
      {"unpadded between fmt and data", {fmt_chunk(f), unpadded, fact_chunk(2), unpadded, data}},
  };
  for (const Case& c : cases) {
    // In the unpadded cases the byte after the odd chunk is the first letter of the next id. The
    // reader has to look at it to tell it from a pad and must not lose it, even on a pipe, where
    // it cannot seek back.
    for (bool piped : {false, true}) {
      Bytes file = riff_file(c.chunks);
      WavStatus status;
      WavImage* image = read_stream(piped ? pipe_stream(file) : memory_stream(file), &status);
      ASSERT_EQ(status, WAV_OK) << c.name << (piped ? " piped" : "");
      EXPECT_EQ(channel(image, 0), (std::vector<Real>{0.5, -0.5})) << c.name;
      EXPECT_EQ(image->trailing_size, 0u) << c.name;
      wav_free(image);
    }
  }
}

TEST_F(Wav, NonSeekableStreamsReadAlike) {
  // A 16-byte fmt chunk makes the reader give back the two bytes it took for cb_size.
  for (uint32_t fmt_size : {16u, 18u, 40u}) {
    WavFormat f = {fmt_size == 40 ? uint16_t(0xFFFE) : uint16_t(1), 1, 16, fmt_size, 1, 4, 8000};
    Bytes file = riff_file({fmt_chunk(f), chunk("data", {0x00, 0x40}), chunk("note", {1, 2})});
    WavStatus status;
    WavImage* image = read_stream(pipe_stream(file), &status);
    ASSERT_EQ(status, WAV_OK) << fmt_size;
    EXPECT_EQ(channel(image, 0), (std::vector<Real>{0.5}));
    // The "note" chunk counts with its header: 8 + 2 bytes.
    EXPECT_EQ(image->trailing_size, 10u);
    wav_free(image);
  }
}

// One expected file layout: the record's properties first, then the size of all bytes before the
// samples, then the fmt chunk and whether a fact chunk goes with it.
struct HeaderForm {
  const char* name;
  uint32_t code, bits, channels, mask;
  uint32_t header_bytes;
  WavFormat format;
  bool fact;
};

// header_bytes adds up 12 for RIFF, 8 plus the fmt size, 12 for a fact chunk and 8 for the data
// header: float stereo is 12 + 26 + 12 + 8 = 58. More than two channels call for the extensible
// form, and float samples for a fact chunk. The stereo rows set a mask in the record that their
// shorter fmt chunks cannot carry.
const std::vector<HeaderForm> kHeaderForms = {
    {"integer stereo", 1, 16, 2, 0x3, 44, {1, 2, 16, 16, 0, 0, 48000}, false},
    {"float stereo", 3, 32, 2, 0x3, 58, {3, 2, 32, 18, 0, 0, 48000}, true},
    {"integer six channels", 1, 24, 6, 0x3F, 68, {0xFFFE, 6, 24, 40, 1, 0x3F, 48000}, false},
    {"float three channels", 3, 64, 3, 0x7, 80, {0xFFFE, 3, 64, 40, 3, 0x7, 48000}, true},
};

TEST_F(Wav, WritesTheFourHeaderFormsByteForByte) {
  for (const HeaderForm& form : kHeaderForms) {
    SCOPED_TRACE(form.name);
    const uint32_t frames = 3;
    // Multiples of 1/16 are exact in each width used here, as add_sample requires. Three frames
    // give an even number of data bytes in all four forms, so no pad byte enters the expected
    // file.
    SoundRecord sound = make_sound(form.code, form.bits, form.channels, frames, 16, form.mask);
    Bytes data;
    for (uint32_t i = 0; i < frames; ++i)
      for (uint32_t c = 0; c < form.channels; ++c)
        add_sample(data, sound.channels[c]->data[i], form.bits, form.code == 3);
    std::vector<Bytes> chunks = {fmt_chunk(form.format)};
    if (form.fact) chunks.push_back(fact_chunk(frames));
    chunks.push_back(chunk("data", data));
    Bytes expected = riff_file(chunks);
    ASSERT_EQ(expected.size(), form.header_bytes + data.size());

    WavStatus status;
    WavImage* image = wav_from_sound(&sound, &status);
    ASSERT_EQ(status, WAV_OK);
    EXPECT_EQ(image_bytes(image), expected);
    wav_free(image);

    // The direct file path must give the same bytes as going through an image.
    std::string path = temp_path("form.wav");
    ASSERT_EQ(sound_write_file(&sound, path.c_str()), WAV_OK);
    EXPECT_EQ(read_whole_file(path), expected);
  }
}

TEST_F(Wav, RoundTripOfEveryFormatKeepsTheSamples) {
  struct Case {
    uint32_t code, bits;
    double resolution;  // samples are multiples of 1 / resolution
  };
  // The wide formats stay at a resolution of 2^23, because such samples are exact even where Real
  // is a float with 24 significant bits. With finer steps the comparison for equality would test
  // the rounding of Real instead of the file format.
  const Case cases[] = {{1, 8, 128}, {1, 16, 32768}, {1, 24, 8388608}, {1, 32, 8388608},
                        {1, 64, 8388608}, {3, 32, 8388608}, {3, 64, 8388608}};
  for (const Case& k : cases) {
    for (uint32_t channels : {1u, 2u, 6u}) {
      SCOPED_TRACE("code " + std::to_string(k.code) + ", " + std::to_string(k.bits) + " bits, " +
                   std::to_string(channels) + " channels");
      // 0x60F has six bits set, one for each of the six channels. Mono and stereo use 0, since
      // their fmt chunks have no mask field and a set mask would not come back. The odd frame
      // count gives odd data sizes for mono at 8 and 24 bits, so padding is exercised as well.
      SoundRecord out = make_sound(k.code, k.bits, channels, 1001, k.resolution, channels > 2 ? 0x60F : 0);
      std::string path = temp_path("round.wav");
      ASSERT_EQ(sound_write_file(&out, path.c_str()), WAV_OK);
      SoundRecord in = {};
      WavStatus status;
      sound_read_file(&in, path.c_str(), &status);
      ASSERT_EQ(status, WAV_OK);
      EXPECT_EQ(in.format_code, k.code);
      EXPECT_EQ(in.bits_per_sample, k.bits);
      EXPECT_EQ(in.sample_rate, out.sample_rate);
      EXPECT_EQ(in.channel_mask, out.channel_mask);
      ASSERT_EQ(in.channel_count, channels);
      for (uint32_t c = 0; c < channels; ++c) {
        ASSERT_EQ(in.channels[c]->count, 1001u);
        for (uint32_t i = 0; i < 1001; ++i) ASSERT_EQ(in.channels[c]->data[i], out.channels[c]->data[i]) << i;
      }
      sound_free_channels(&in);
      sound_free_channels(&out);
    }
  }
}

TEST_F(Wav, UnchangedSamplesAreWrittenBackAsTheSameBytes) {
  struct Case {
    uint16_t bits;
    bool is_float;
    uint32_t step;  // sample codes visited
  };
  // The 8-bit and 16-bit formats are covered completely, the others by sampling. A step of 65537
  // is 0x10001, which puts the same count in both 16-bit halves: 0x00010001, 0x00020002 and so on
  // up to 0xFFFFFFFF, 65536 codes in all.
  std::vector<Case> cases = {{8, false, 1}, {16, false, 1}, {24, false, 251}, {32, true, 65537}};
  // A float Real would round 32-bit integers and doubles, so their bytes can only survive where
  // Real is a double.
  if (sizeof(Real) == 8) cases.insert(cases.end(), {{32, false, 65537}, {64, true, 65537}});
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.bits) + (k.is_float ? " float" : " integer"));
    Bytes data;
    uint64_t codes = 1ull << (k.bits < 32 ? k.bits : 32);
    for (uint64_t code = 0; code < codes; code += k.step) {
      // For doubles the 32-bit code is repeated in both halves, so the exponent and the lowest
      // bits of the fraction both vary.
      uint64_t pattern = k.bits == 64 ? code * 0x100000001ull : code;
      // NaN payloads may change in a float conversion; they are no samples.
      if (k.is_float && k.bits == 32 && (code & 0x7F800000u) == 0x7F800000u) continue;
      // An exponent field of all ones means infinity or NaN. The test looks at the exponent alone,
      // so infinities are left out too, here and at 32 bits.
      if (k.is_float && k.bits == 64 && (pattern >> 52 & 0x7FF) == 0x7FF) continue;
      for (uint32_t i = 0; i < k.bits / 8; ++i) data.push_back(static_cast<uint8_t>(pattern >> (8 * i)));
    }
    uint16_t code = k.is_float ? 3 : 1;
    // The comparison covers the whole file, so the input must already have the form the writer
    // picks for mono: 16 bytes for integers, 18 bytes and a fact chunk for floats.
    WavFormat f = {code, 1, k.bits, k.is_float ? 18u : 16u, code, 0, 44100};
    std::vector<Bytes> chunks = {fmt_chunk(f)};
    uint32_t frames = static_cast<uint32_t>(data.size() / (k.bits / 8));
    if (k.is_float) chunks.push_back(fact_chunk(frames));
    chunks.push_back(chunk("data", data));
    if (data.size() % 2) chunks.push_back({0});  // the pad byte
    Bytes file = riff_file(chunks);
    std::string path = temp_path("same.wav");
    write_whole_file(path, file);
    SoundRecord sound = {};
    WavStatus status;
    sound_read_file(&sound, path.c_str(), &status);
    ASSERT_EQ(status, WAV_OK);
    // Overwrites the file that was just read; the comparison below uses the bytes still held in
    // memory.
    ASSERT_EQ(sound_write_file(&sound, path.c_str()), WAV_OK);
    EXPECT_TRUE(read_whole_file(path) == file);
    sound_free_channels(&sound);
  }
}

TEST_F(Wav, WritingLimitsAndTruncatesIntegerSamples) {
  struct Case {
    uint32_t code, bits;
    double value;
    int64_t stored;  // the integer code, or the float's value for float formats
  };
  const double nan = std::nan("");
  const double inf = HUGE_VAL;
  // Integer samples are limited to the range and cut, not rounded, and NaN becomes the largest
  // code. At 16 bits -32767.75 steps become -32767. At 8 bits the cut comes after the offset:
  // -0.999 * 128 + 128 = 0.128 gives 0, whereas cutting first would give -127 + 128 = 1.
  const Case cases[] = {
      {1, 8, 1.0, 255},         {1, 8, -1.0, 0},           {1, 8, 0.0, 128},
      {1, 8, 2.0, 255},         {1, 8, -0.999, 0},         {1, 8, 0.4999, 191},
      {1, 16, 1.0, 32767},      {1, 16, -1.0, -32768},     {1, 16, -1.5, -32768},
      {1, 16, -1.0 / 65536, 0}, {1, 16, 0.5, 16384},       {1, 16, nan, 32767},
      {1, 16, inf, 32767},      {1, 16, -inf, -32768},     {1, 16, 1e30, 32767},
      {1, 16, 32767.75 / 32768, 32767}, {1, 16, -32767.75 / 32768, -32767},
      {1, 24, 1.0, 8388607},    {1, 24, -2.0, -8388608},   {1, 24, -0.25, -2097152},
      {1, 24, nan, 8388607},    {1, 24, -inf, -8388608},   {1, 24, -1.5 / 8388608, -1},
      {1, 32, nan, INT32_MAX},  {1, 32, 1e30, INT32_MAX},  {1, 32, -inf, INT32_MIN},
      {1, 32, 1.0, INT32_MAX},  {1, 32, -1.0, INT32_MIN},  {1, 32, 0.5, 1 << 30},
      {1, 64, 1.0, INT64_MAX},  {1, 64, -1.0, INT64_MIN},  {1, 64, 0.5, int64_t(1) << 62},
      {1, 64, nan, INT64_MAX},  {1, 64, -3.0, INT64_MIN},  {3, 32, 1.5, 0},
      {3, 64, -3.0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.bits) + " bits, value " + std::to_string(k.value));
    SoundRecord sound = make_sound(k.code, k.bits, 1, 1, 1);
    // Replaces the generated sample, so that values outside the range and NaN reach the writer.
    sound.channels[0]->data[0] = static_cast<Real>(k.value);
    WavStatus status;
    WavImage* image = wav_from_sound(&sound, &status);
    ASSERT_EQ(status, WAV_OK);
    const uint8_t* p = image->samples;
    uint64_t raw = 0;
    for (uint32_t i = 0; i < k.bits / 8; ++i) raw |= static_cast<uint64_t>(p[i]) << (8 * i);
    if (k.code == 3 && k.bits == 32) {
      float f;
      uint32_t u = static_cast<uint32_t>(raw);
      memcpy(&f, &u, 4);
      EXPECT_EQ(f, static_cast<float>(k.value));
    } else if (k.code == 3) {
      double d;
      memcpy(&d, &raw, 8);
      EXPECT_EQ(d, k.value);
    } else if (k.bits == 8) {
      EXPECT_EQ(static_cast<int64_t>(raw), k.stored);
    } else {
      // Moves the sample's top bit to bit 63 and shifts back, which copies the sign downward: the
      // 16-bit pattern 0x8000 becomes -32768. At 64 bits the shift is 0 and the value stays as it
      // is.
      int shift = 64 - k.bits;  // sign-extend
      EXPECT_EQ(static_cast<int64_t>(raw << shift) >> shift, k.stored);
    }
    wav_free(image);
    sound_free_channels(&sound);
  }
}

TEST_F(Wav, OddSampleBytesArePaddedAfterTheDataChunk) {
  SoundRecord sound = make_sound(1, 8, 1, 3, 128);
  WavStatus status;
  WavImage* image = wav_from_sound(&sound, &status);
  ASSERT_EQ(status, WAV_OK);
  EXPECT_EQ(image->data_size, 3u);
  // The RIFF size counts the pad byte but data_size does not: 4 + 24 + 8 + 3 + 1 = 40. With the 8
  // bytes in front of it the file has 48 bytes, the last one being the pad.
  EXPECT_EQ(image->riff_size, 40u);
  Bytes bytes = image_bytes(image);
  ASSERT_EQ(bytes.size(), 48u);
  EXPECT_EQ(get32(bytes, 40), 3u);
  EXPECT_EQ(bytes[47], 0);
  wav_free(image);
  image = read_bytes(bytes, &status);
  ASSERT_EQ(status, WAV_OK);
  EXPECT_EQ(wav_frame_count(image), 3u);  // the pad byte adds no sample
  // When read back, the pad is held as a trailing area of one byte. Writing must emit it from
  // there and not add a second one, or the bytes would no longer match.
  EXPECT_EQ(image->trailing_size, 1u);
  EXPECT_EQ(image_bytes(image), bytes);
  wav_free(image);
  sound_free_channels(&sound);
}

// Files whose every proper prefix must be refused as truncated.
std::vector<Bytes> valid_files() {
  std::vector<Bytes> files;
  for (const HeaderForm& form : kHeaderForms) {
    // Two frames of each form give even sizes, so no file here needs a pad byte.
    Bytes data(form.channels * form.bits / 8 * 2, 0x11);
    std::vector<Bytes> chunks = {fmt_chunk(form.format)};
    if (form.fact) chunks.push_back(fact_chunk(2));
    chunks.push_back(chunk("data", data));
    files.push_back(riff_file(chunks));
  }
  // The last file adds chunks that are skipped and one that is kept after the data, so that cuts
  // inside those are tried too.
  WavFormat pcm18 = {1, 2, 16, 18, 0, 0, 22050};
  files.push_back(riff_file({chunk("JUNK", {1, 2}), fmt_chunk(pcm18), chunk("LIST", {3, 4, 5, 6}),
                             chunk("data", {1, 2, 3, 4}), chunk("tail", {7, 8})}));
  return files;
}

TEST_F(Wav, FileTruncatedAtAnyOffsetIsTruncated) {
  for (const Bytes& file : valid_files()) {
    ASSERT_EQ(read_status(file), WAV_OK);
    // n stops before the full size, as the whole file is the one length that must read. Starting
    // at 0 includes the empty stream. A cut inside an id or a format field must still count as
    // truncation and not as an unsupported format. The pipe repeats each prefix on a stream whose
    // length cannot be found by seeking.
    for (size_t n = 0; n < file.size(); ++n) {
      Bytes prefix(file.begin(), file.begin() + n);
      ASSERT_EQ(read_status(prefix), WAV_TRUNCATED) << "prefix of " << n << " bytes";
      WavStatus status;
      wav_free(read_stream(pipe_stream(prefix), &status));
      ASSERT_EQ(status, WAV_TRUNCATED) << "piped prefix of " << n << " bytes";
    }
  }
}

// The header alone gives the status of the whole read on a stream that can
// seek, truncations included, and stops at the first sample byte.
TEST_F(Wav, HeaderReadGivesTheStatusOfTheWholeRead) {
  for (const Bytes& file : valid_files()) {
    for (size_t n = 0; n <= file.size(); ++n) {
      const Bytes prefix(file.begin(), file.begin() + n);
      FILE* stream = memory_stream(prefix);
      WavStatus status;
      WavImage* header = wav_read_header(stream, &status);
      ASSERT_EQ(status, read_status(prefix)) << "prefix of " << n << " bytes";
      // A header comes back only for the complete file, since the shorter prefixes are refused.
      // Its trailing_size must already be right although no trailing bytes were loaded, so it has
      // to follow from the declared sizes.
      if (header) {
        WavImage* whole = read_bytes(prefix, &status);
        EXPECT_EQ(header->samples, nullptr);
        EXPECT_EQ(header->trailing_data, nullptr);
        EXPECT_EQ(header->trailing_size, whole->trailing_size);
        EXPECT_EQ(header->data_size, whole->data_size);
        EXPECT_EQ(fgetc(stream), whole->samples[0]);
        wav_free(whole);
      }
      fclose(stream);
      wav_free(header);
    }
  }
}

// A valid file: 16-bit stereo, 44-byte header, 2 frames.
Bytes pcm_file() { return riff_file({fmt_chunk({1, 2, 16, 16, 0, 0, 44100}), chunk("data", Bytes(8, 0x22))}); }
// A valid extensible file: 32-bit float stereo, 40-byte fmt chunk at offset 12.
Bytes extensible_file() {
  return riff_file({fmt_chunk({0xFFFE, 2, 32, 40, 3, 3, 44100}), chunk("data", Bytes(16, 0))});
}

TEST_F(Wav, EachHeaderDefectGivesItsStatus) {
  // The bytes come from a function, so each row edits its own new copy of a valid file.
  struct Defect {
    const char* field;
    std::function<Bytes()> file;
    WavStatus expected;
  };
  // In pcm_file the RIFF size is at 4, the fmt id at 12, the format tag at 20, the channel count
  // at 22, the sample width at 34, and the data id and size at 36 and 40. In extensible_file, 36
  // is cb_size and 44 the subformat code. Width 12 with tag 7 shows that an impossible width is
  // reported ahead of an unknown tag. Float with 16 bits is unsupported in the plain form but a
  // bad width in the extensible one. Sixteen channels pass although 8 data bytes do not fill a
  // frame.
  const std::vector<Defect> defects = {
      {"riff_id RIFX", [] { Bytes b = pcm_file(); b[3] = 'X'; return b; }, WAV_NOT_SUPPORTED},
      {"wave_id WAVX", [] { Bytes b = pcm_file(); b[11] = 'X'; return b; }, WAV_NOT_SUPPORTED},
      {"format_tag 2", [] { Bytes b = pcm_file(); put16(b, 20, 2); return b; }, WAV_NOT_SUPPORTED},
      {"format_tag 3 with 16 bits", [] { Bytes b = pcm_file(); put16(b, 20, 3); return b; }, WAV_NOT_SUPPORTED},
      {"bits_per_sample 12", [] { Bytes b = pcm_file(); put16(b, 34, 12); return b; }, WAV_BAD_WIDTH},
      {"bits_per_sample 12, format_tag 7", [] { Bytes b = pcm_file(); put16(b, 34, 12); put16(b, 20, 7); return b; },
       WAV_BAD_WIDTH},
      {"bits_per_sample 0", [] { Bytes b = pcm_file(); put16(b, 34, 0); return b; }, WAV_BAD_WIDTH},
      {"channel_count 0", [] { Bytes b = pcm_file(); put16(b, 22, 0); return b; }, WAV_NOT_SUPPORTED},
      {"channel_count 17", [] { Bytes b = pcm_file(); put16(b, 22, 17); return b; }, WAV_NOT_SUPPORTED},
      {"channel_count 65535", [] { Bytes b = pcm_file(); put16(b, 22, 65535); return b; }, WAV_NOT_SUPPORTED},
      {"data_size beyond the file", [] { Bytes b = pcm_file(); put32(b, 40, 9); return b; }, WAV_TRUNCATED},
      {"data_size 0xFFFFFFFF", [] { Bytes b = pcm_file(); put32(b, 40, 0xFFFFFFFF); return b; }, WAV_TRUNCATED},
      {"riff_size counts a trailing area beyond the file",
       [] { Bytes b = pcm_file(); put32(b, 4, 0x7FFFFFF0); return b; }, WAV_TRUNCATED},
      {"no data chunk", [] { Bytes b = pcm_file(); b[36] = 'D'; return b; }, WAV_TRUNCATED},
      {"no fmt chunk", [] { Bytes b = pcm_file(); b[12] = 'X'; return b; }, WAV_TRUNCATED},
      {"chunk before fmt of size 0xFFFFFFF8",
       [] { Bytes b = pcm_file(); b[12] = 'X'; put32(b, 16, 0xFFFFFFF8); return b; }, WAV_TRUNCATED},
      {"chunk before data of size 0xFFFFFFF8",
       [] { Bytes b = pcm_file(); b[36] = 'D'; put32(b, 40, 0xFFFFFFF8); return b; }, WAV_TRUNCATED},
      {"fact_size 0xFFFFFFFE",
       [] {
         Bytes b = riff_file({fmt_chunk({3, 1, 32, 18, 0, 0, 8000}), fact_chunk(0), chunk("data", {})});
         // The fmt chunk ends at 12 + 8 + 18 = 38, where the fact id stands, and its size follows
         // at 42.
         put32(b, 42, 0xFFFFFFFE);
         return b;
       },
       WAV_TRUNCATED},
      {"extensible with cb_size 0", [] { Bytes b = extensible_file(); put16(b, 36, 0); return b; }, WAV_NOT_SUPPORTED},
      {"extensible with a 16-byte fmt chunk",
       [] { return riff_file({fmt_chunk({0xFFFE, 2, 16, 16, 0, 0, 8000}), chunk("data", {})}); }, WAV_NOT_SUPPORTED},
      {"subformat code 2", [] { Bytes b = extensible_file(); put16(b, 44, 2); return b; }, WAV_NOT_SUPPORTED},
      {"subformat code 3 with 16 bits",
       [] { Bytes b = extensible_file(); put16(b, 34, 16); return b; }, WAV_BAD_WIDTH},
      {"extensible channel_count 0", [] { Bytes b = extensible_file(); put16(b, 22, 0); return b; }, WAV_NOT_SUPPORTED},
      {"channel_count 16 is the most", [] { Bytes b = pcm_file(); put16(b, 22, 16); return b; }, WAV_OK},
  };
  for (const Defect& d : defects) EXPECT_EQ(read_status(d.file()), d.expected) << d.field;
}

TEST_F(Wav, DeclaredSizesBeyondAPipeAreTruncated) {
  // A pipe has no length to compare the declared size with, so the reader finds the shortage only
  // when the bytes run out.
  Bytes b = pcm_file();
  put32(b, 40, 0xFFFFFFFF);
  WavStatus status;
  EXPECT_EQ(read_stream(pipe_stream(b), &status), nullptr);
  EXPECT_EQ(status, WAV_TRUNCATED);
  b = pcm_file();
  b[12] = 'X';  // the fmt chunk becomes a chunk to skip, of a size beyond the pipe
  put32(b, 16, 0xFFFFFFF0);
  EXPECT_EQ(read_stream(pipe_stream(b), &status), nullptr);
  EXPECT_EQ(status, WAV_TRUNCATED);
}

TEST_F(Wav, OpenAndWriteFailures) {
  WavStatus status;
  for (const char* name : {"missing.wav", ""}) {  // "" is the test's folder itself
    // On Linux fopen can open a folder for reading and the failure comes with the first read; the
    // expected status is nevertheless the one for a missing file.
    EXPECT_EQ(wav_read_file(temp_path(name).c_str(), &status), nullptr) << name;
    EXPECT_EQ(status, WAV_CANNOT_OPEN) << name;
  }
  WavImage* image = read_bytes(pcm_file(), &status);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(wav_write_file(image, temp_path("no/such/folder.wav").c_str()), WAV_CANNOT_WRITE);
  // A full disk: the header stays in the stream's buffer until the close fails.
  if (FILE* full = fopen("/dev/full", "wb")) {
    // Reached only where the device exists. This handle was just a probe, and the writer opens its
    // own.
    fclose(full);
    EXPECT_EQ(wav_write_file(image, "/dev/full"), WAV_CANNOT_WRITE);
  }
  wav_free(image);
  wav_free(nullptr);
}

TEST_F(Wav, OversizedSoundIsRefusedBeforeAllocating) {
  SoundRecord sound = {};
  sound.format_code = 1;
  sound.bits_per_sample = 64;
  sound.channel_count = 16;
  sound.sample_rate = 44100;
  // The count is one step too far for a 32-bit size: 2^25 * 128 = 2^32. The data pointer is null,
  // so the refusal also has to come before any sample is read. All 16 channels share this one
  // stack object, which is why the record is never passed to sound_free_channels.
  RealVector fake = {nullptr, nullptr, 0x2000000u, nullptr};  // 2^25 frames x 128 bytes: 4 GiB of samples
  for (uint32_t c = 0; c < 16; ++c) sound.channels[c] = &fake;
  WavStatus status;
  EXPECT_EQ(wav_from_sound(&sound, &status), nullptr);
  EXPECT_EQ(status, WAV_CANNOT_WRITE);
  sound.bits_per_sample = 12;
  EXPECT_EQ(wav_from_sound(&sound, &status), nullptr);
  EXPECT_EQ(status, WAV_BAD_WIDTH);
}

TEST_F(Wav, CopyIsDeepAndAccessorsReadTheFields) {
  // 25 data bytes are three stereo frames of 8 bytes and one byte over. The "tail" chunk follows
  // without a pad, and the copy must reproduce that layout as it stands.
  Bytes file = riff_file({fmt_chunk({3, 2, 32, 18, 0, 0, 32000}), fact_chunk(3), chunk("data", Bytes(25, 0)),
                          chunk("tail", {1})});
  WavStatus status;
  WavImage* image = read_bytes(file, &status);
  ASSERT_EQ(status, WAV_OK);
  WavImage* copy = wav_copy(image, &status);
  ASSERT_EQ(status, WAV_OK);
  EXPECT_EQ(image_bytes(copy), file);
  EXPECT_NE(copy->samples, image->samples);
  EXPECT_NE(copy->fact_data, image->fact_data);
  EXPECT_NE(copy->trailing_data, image->trailing_data);
  image->samples[0] = 0x7F;
  EXPECT_EQ(copy->samples[0], 0);
  // The original goes first, so the checks below fail if the copy still leans on its buffers.
  wav_free(image);

  EXPECT_EQ(wav_data_size(copy), 25u);
  EXPECT_EQ(wav_riff_size(copy), file.size() - 8);
  EXPECT_EQ(wav_format_code(copy), 3u);
  EXPECT_EQ(wav_bits_per_sample(copy), 32u);
  EXPECT_EQ(wav_bytes_per_sample(copy), 4u);
  EXPECT_EQ(wav_channel_count(copy), 2u);
  EXPECT_EQ(wav_sample_rate(copy), 32000u);
  uint32_t frames = 0;
  EXPECT_EQ(wav_frame_count(copy), 3u);  // a partial last frame is ignored
  EXPECT_DOUBLE_EQ(wav_duration(copy, &frames), 3.0 / 32000);
  EXPECT_EQ(frames, 3u);
  // Frame counts are worked out from the current fields: 10 data bytes at one channel of one byte
  // make 10 frames. The RIFF size is kept as set and is not derived from the new data size.
  wav_set_channel_count(copy, 1);
  wav_set_bits_per_sample(copy, 8);
  wav_set_sample_rate(copy, 8000);
  wav_set_data_size(copy, 10);
  wav_set_riff_size(copy, 99);
  EXPECT_EQ(wav_frame_count(copy), 10u);
  EXPECT_EQ(wav_riff_size(copy), 99u);
  EXPECT_EQ(wav_sample_rate(copy), 8000u);
  wav_free(copy);
}

TEST_F(Wav, ImagesReadFromOtherFmtFormsAreWrittenAsDeclared) {
  // An 18-byte integer fmt chunk and a stereo extensible one keep their
  // extension fields, so the written fmt chunk matches its declared size.
  for (const Bytes& file : {riff_file({fmt_chunk({1, 2, 16, 18, 0, 0, 8000}), chunk("data", Bytes(4, 5))}),
                            riff_file({fmt_chunk({0xFFFE, 2, 16, 40, 1, 3, 8000}), chunk("data", Bytes(4, 5))})}) {
    WavStatus status;
    WavImage* image = read_bytes(file, &status);
    ASSERT_EQ(status, WAV_OK);
    // A new integer stereo record would get the 16-byte fmt chunk, so the writer has to follow the
    // form stored in the image here and not choose one afresh.
    EXPECT_EQ(image_bytes(image), file);
    wav_free(image);
  }
}

// Random mutations of valid images: the reader must refuse them with a status
// or return a consistent image, and never read outside its buffers.
TEST_F(Wav, MutatedImagesAreReadSafely) {
  // The fixed seed makes mt19937 yield the same sequence on each run, so a failing round can be
  // repeated.
  std::mt19937 random(20240611u);
  std::vector<Bytes> seeds = valid_files();
  // Values that matter as sizes: the fmt chunk lengths and their neighbours, and the edges of
  // signed and unsigned 32-bit numbers, where adding a header size can wrap.
  const uint32_t extremes[] = {0, 1, 2, 16, 18, 22, 40, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
  for (int round = 0; round < 3000; ++round) {
    Bytes b = seeds[random() % seeds.size()];
    int edits = 1 + static_cast<int>(random() % 4);
    // Truncating can leave no bytes at all; the emptiness check then ends the edits before
    // random() % b.size() divides by zero.
    for (int e = 0; e < edits && !b.empty(); ++e) {
      size_t at = random() % b.size();
      switch (random() % 4) {
        case 0: b[at] = static_cast<uint8_t>(random()); break;
        case 1: b[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
        case 2:
          if (at + 4 <= b.size()) put32(b, at, extremes[random() % (sizeof extremes / sizeof extremes[0])]);
          break;
        case 3: b.resize(at); break;
      }
    }
    WavStatus status;
    // One round in eight, 375 of the 3000, goes through a pipe, so the path without seeking meets
    // damaged input too.
    WavImage* image = read_stream(round % 8 == 0 ? pipe_stream(b) : memory_stream(b), &status);
    if (!image) {
      EXPECT_TRUE(status == WAV_TRUNCATED || status == WAV_NOT_SUPPORTED || status == WAV_BAD_WIDTH) << status;
      continue;
    }
    ASSERT_GE(image->channel_count, 1);
    ASSERT_LE(image->channel_count, 16);
    ASSERT_TRUE(image->format_code == 1 || image->format_code == 3);
    // The parts of an accepted image cannot add up to more than the input. The sum is taken in
    // size_t so that large declared sizes do not wrap around in 32 bits and pass.
    ASSERT_LE(static_cast<size_t>(image->data_size) + image->trailing_size + image->fact_size, b.size());
    SoundRecord sound = {};
    // Takes the accepted image through the remaining conversions: out to vectors, back into the
    // image, and finally to bytes. The isnan result is discarded; the loop exists to read each
    // sample.
    wav_to_sound(image, &sound);
    for (uint32_t c = 0; c < sound.channel_count; ++c) {
      wav_vector_to_channel(image, c, sound.channels[c]);
      for (uint32_t i = 0; i < sound.channels[c]->count; ++i) (void)std::isnan(sound.channels[c]->data[i]);
    }
    image_bytes(image);
    sound_free_channels(&sound);
    wav_free(image);
  }
}

}  // namespace
