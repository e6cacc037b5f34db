/*
 * Checks reading, writing and editing of multi-channel sound records against WAV files assembled
 * byte by byte. A file is read into a record that holds one real vector per channel, and writing
 * turns such a record back into a file. The tests compare whole files, sample values and status
 * codes, and use the global live count of vectors to see who releases what. Channel operations run
 * in sequence on one record, so later expectations build on earlier results.
 */
#include "incl_sound_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "incl_real_func.h"
#include "incl_utils.h"
#include "temp_dir.h"
#include "test_vectors.h"
#include "wav_bytes.h"

namespace {

// The test framework makes a new fixture object for each test, so each has its own directory
// object and file names do not clash between tests.
class SoundFile : public ::testing::Test {
 protected:
  std::string temp_path(const char* name) const { return dir_.file(name); }

 private:
  TempDir dir_;
};

// A null vector and an empty one both give an empty list, so where the difference matters the
// pointer itself is checked.
std::vector<Real> values(const RealVector* v) {
  if (!v) return {};
  return std::vector<Real>(v->data, v->data + v->count);
}

// The record describes 16-bit integer PCM and owns the new vectors until sound_free_channels
// releases them.
SoundRecord record(const std::vector<std::vector<Real>>& channels, uint32_t rate = 44100) {
  SoundRecord s = {};
  s.format_code = 1;
  s.sample_rate = rate;
  s.bits_per_sample = 16;
  s.channel_count = static_cast<uint32_t>(channels.size());
  for (size_t c = 0; c < channels.size(); ++c) s.channels[c] = vector_of(channels[c]);
  return s;
}

TEST_F(SoundFile, ReadsAStereoFileAndWritesItBackUnchanged) {
  Bytes data;
  // The samples are interleaved: the frames are (0x0000, 0x8000), (0x7FFF, 0x4000) and (0xFFFF,
  // 0x1234). Reading divides the signed value by 32768, so 0x8000 becomes exactly -1 and 0x7FFF
  // stays just below 1.
  for (uint32_t v : {0x0000u, 0x8000u, 0x7FFFu, 0x4000u, 0xFFFFu, 0x1234u}) add16(data, v);
  Bytes file = riff_file({fmt_chunk({1, 2, 16, 16, 0, 0, 44100}), chunk("data", data)});
  std::string path = temp_path("stereo.wav");
  write_whole_file(path, file);

  SoundRecord sound = {};
  // A start value that is no expected result shows that a successful read also sets the status.
  WavStatus status = 12345;
  sound_read_file(&sound, path.c_str(), &status);
  ASSERT_EQ(status, WAV_OK);
  EXPECT_EQ(sound.channel_count, 2u);
  EXPECT_EQ(sound.format_code, 1u);
  EXPECT_EQ(sound.bits_per_sample, 16u);
  EXPECT_EQ(sound.sample_rate, 44100u);
  EXPECT_EQ(sound.channel_mask, 0u);
  EXPECT_EQ(sound_length(&sound), 3u);
  EXPECT_EQ(sound_lengths_equal(&sound), 1);
  EXPECT_EQ(values(sound.channels[0]), (std::vector<Real>{0, Real(32767.0 / 32768), Real(-1.0 / 32768)}));
  EXPECT_EQ(values(sound.channels[1]), (std::vector<Real>{-1, 0.5, Real(0x1234 / 32768.0)}));
  EXPECT_EQ(real_vector_live_count(), 2u);  // the channels; the image is gone

  std::string copy = temp_path("stereo_copy.wav");
  ASSERT_EQ(sound_write_file(&sound, copy.c_str()), WAV_OK);
  EXPECT_TRUE(read_whole_file(copy) == file);
  EXPECT_EQ(sound.channel_count, 2u);  // writing leaves the record alone
  sound_free_channels(&sound);
  EXPECT_EQ(sound.channel_count, 0u);
  EXPECT_EQ(sound.channels[0], nullptr);
  EXPECT_EQ(real_vector_live_count(), 0u);
  sound_free_channels(&sound);  // an empty record stays empty
  EXPECT_EQ(sound.channel_count, 0u);
}

TEST_F(SoundFile, SixChannelFloatFileKeepsItsChannelMask) {
  Bytes data(6 * 4 * 2, 0);
  Bytes file = riff_file({fmt_chunk({0xFFFE, 6, 32, 40, 3, 0x60F, 48000}), fact_chunk(2), chunk("data", data)});
  std::string path = temp_path("six.wav");
  write_whole_file(path, file);
  SoundRecord sound = {};
  WavStatus status;
  sound_read_file(&sound, path.c_str(), &status);
  ASSERT_EQ(status, WAV_OK);
  // The header carries the extensible code 0xFFFE, but the record holds the actual sample format,
  // 3 for float. The writer must put 0xFFFE back, with the 3 in the subformat field at offset 44.
  EXPECT_EQ(sound.format_code, 3u);
  EXPECT_EQ(sound.channel_count, 6u);
  EXPECT_EQ(sound.channel_mask, 0x60Fu);
  ASSERT_EQ(sound_write_file(&sound, path.c_str()), WAV_OK);
  Bytes written = read_whole_file(path);
  EXPECT_TRUE(written == file);
  EXPECT_EQ(get16(written, 20), 0xFFFEu);
  EXPECT_EQ(get32(written, 40), 0x60Fu);
  EXPECT_EQ(get16(written, 44), 3u);
}

TEST_F(SoundFile, FailedReadsReportTheStatusAndLeaveTheRecord) {
  std::string path = temp_path("bad.wav");
  struct Case {
    const char* what;
    Bytes file;
    WavStatus expected;
  };
  // The data is one complete frame of 17 * 2 = 34 bytes, so the refusal comes from the channel
  // count and not from the size.
  Bytes seventeen = riff_file({fmt_chunk({1, 17, 16, 16, 0, 0, 44100}), chunk("data", Bytes(34, 0))});
  Bytes silent = riff_file({fmt_chunk({1, 0, 16, 16, 0, 0, 44100}), chunk("data", {})});
  Bytes cut = riff_file({fmt_chunk({1, 1, 16, 16, 0, 0, 44100}), chunk("data", Bytes(10, 0))});
  // The header still announces 10 bytes of data, of which 9 remain.
  cut.resize(cut.size() - 1);
  // The 12-bit file has no data chunk, so the sample width has to be judged before missing data is
  // reported.
  const Case cases[] = {{"17 channels", seventeen, WAV_NOT_SUPPORTED},
                        {"no channel", silent, WAV_NOT_SUPPORTED},
                        {"ends inside the data", cut, WAV_TRUNCATED},
                        {"12 bits", riff_file({fmt_chunk({1, 1, 12, 16, 0, 0, 8000})}), WAV_BAD_WIDTH}};
  for (const Case& k : cases) {
    write_whole_file(path, k.file);
    // The record already holds a channel, and the same pointer must still be there after the
    // failure: a failed read neither frees nor replaces anything.
    SoundRecord sound = record({{0.25}});
    RealVector* before = sound.channels[0];
    WavStatus status;
    sound_read_file(&sound, path.c_str(), &status);
    EXPECT_EQ(status, k.expected) << k.what;
    EXPECT_EQ(sound.channel_count, 1u) << k.what;
    EXPECT_EQ(sound.channels[0], before) << k.what;
    EXPECT_EQ(sound.sample_rate, 44100u) << k.what;
    sound_free_channels(&sound);
  }
  SoundRecord sound = {};
  WavStatus status;
  sound_read_file(&sound, temp_path("missing.wav").c_str(), &status);
  EXPECT_EQ(status, WAV_CANNOT_OPEN);
  SoundRecord some = record({{0.5}});
  EXPECT_EQ(sound_write_file(&some, temp_path("missing/out.wav").c_str()), WAV_CANNOT_WRITE);
}

// Reading and writing go through a small buffer a stretch of frames at a
// time; files of several stretches must give exactly what the whole image
// gives, also for a frame size that does not divide the buffer, a channel
// shorter than the first (zeros) and an odd data size (a pad byte).
TEST_F(SoundFile, LongFilesReadAndWriteAsTheWholeImage) {
  struct Case {
    uint32_t code, bits, channels, frames, short_by;
  };
  // Frames take 9, 1, 40 and 4 bytes. The first two cases give odd data sizes, 900027 and 300001,
  // and so need the pad byte. In the last case the second channel is shortened by its full length
  // and is empty.
  const Case cases[] = {{1, 24, 3, 100003, 7}, {1, 8, 1, 300001, 0}, {3, 64, 5, 40000, 0}, {1, 16, 2, 150000, 150000}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bits * 100 + k.channels);
    SoundRecord sound = {};
    sound.format_code = k.code;
    sound.sample_rate = 48000;
    sound.bits_per_sample = k.bits;
    sound.channel_count = k.channels;
    for (uint32_t c = 0; c < k.channels; ++c) {
      // The first channel keeps its full length, since it sets the number of frames in the file.
      const uint32_t n = k.frames - (c == 1 ? k.short_by : 0);
      sound.channels[c] = noise_vector(n, TestRandom::spread(c + k.bits));
      real_vector_scale_in_place(sound.channels[c], Real(0.9));
    }
    const std::string path = temp_path("long.wav"), whole = temp_path("whole.wav");
    ASSERT_EQ(sound_write_file(&sound, path.c_str()), WAV_OK);
    WavStatus status;
    // The reference is the complete image built in memory from the same record, so both ways of
    // writing must agree to the byte.
    WavImage* image = wav_from_sound(&sound, &status);
    ASSERT_EQ(status, WAV_OK);
    ASSERT_EQ(wav_write_file(image, whole.c_str()), WAV_OK);
    EXPECT_TRUE(read_whole_file(path) == read_whole_file(whole));

    SoundRecord back = {};
    sound_read_file(&back, path.c_str(), &status);
    ASSERT_EQ(status, WAV_OK);
    ASSERT_EQ(back.channel_count, k.channels);
    for (uint32_t c = 0; c < k.channels; ++c) {
      // The expected samples come from the image and not from the original record: storing them in
      // k.bits rounds them, and a short channel comes back filled with zeros to the full length.
      RealVector* expected = wav_channel_to_vector(image, c);
      EXPECT_EQ(values(back.channels[c]), values(expected)) << c;
      real_vector_free(&expected);
    }
    wav_free(image);
    sound_free_channels(&back);
    sound_free_channels(&sound);
  }
}

TEST_F(SoundFile, LengthAndDuration) {
  SoundRecord sound = {};
  sound.channel_count = 1;
  sound.sample_rate = 44100;
  sound.channels[0] = real_vector_new(44100);
  EXPECT_EQ(sound_length(&sound), 44100u);
  EXPECT_EQ(sound_duration(&sound), 1.0);
  sound.sample_rate = 0;  // a header may say so; no division by zero
  EXPECT_EQ(sound_duration(&sound), 0.0);
  SoundRecord empty = {};
  empty.sample_rate = 8000;
  EXPECT_EQ(sound_length(&empty), 0u);
  EXPECT_EQ(sound_duration(&empty), 0.0);
  // A record without channels has no lengths that differ, so it counts as equal.
  EXPECT_EQ(sound_lengths_equal(&empty), 1);
  SoundRecord uneven = record({{1, 2, 3}, {1, 2, 3}, {1, 2}});
  EXPECT_EQ(sound_lengths_equal(&uneven), 0);
}

TEST_F(SoundFile, ChannelWiseOperations) {
  SoundRecord sound = record({{1, -2, 4, 8}, {3, 2, -8, 0}});
  // The mixdown is the mean over the channels, for example (1 + 3) / 2 = 2 and (4 - 8) / 2 = -2.
  RealVector* mix = sound_mixdown(&sound);
  EXPECT_EQ(values(mix), (std::vector<Real>{2, 0, -2, 4}));
  EXPECT_EQ(sound_peak(&sound), 8);

  SoundRecord copy = {};
  sound_copy(&sound, &copy);
  // The copy has vectors of its own, so the edits below leave the source record alone.
  EXPECT_NE(copy.channels[1], sound.channels[1]);
  EXPECT_EQ(values(copy.channels[1]), values(sound.channels[1]));
  EXPECT_EQ(copy.sample_rate, sound.sample_rate);
  EXPECT_EQ(copy.bits_per_sample, sound.bits_per_sample);

  uint32_t live = real_vector_live_count();
  sound_divide(&copy, 4);
  EXPECT_EQ(values(copy.channels[0]), (std::vector<Real>{0.25, -0.5, 1, 2}));
  EXPECT_EQ(real_vector_live_count(), live);  // the old vectors are released

  sound_head(&copy, 3);
  EXPECT_EQ(values(copy.channels[1]), (std::vector<Real>{0.75, 0.5, -2}));
  // Head and tail work on the result of the step before: the second channel goes from 0.75, 0.5,
  // -2, 0 to its first three and then to the last two of those.
  sound_tail(&copy, 2);
  EXPECT_EQ(values(copy.channels[1]), (std::vector<Real>{0.5, -2}));
  EXPECT_EQ(real_vector_live_count(), live);

  SoundRecord mono = record({{5}});
  SoundRecord joined = {};
  // The result has as many channels as the wider input. The mono sample extends only the first
  // channel, which leaves lengths of 3 and 2.
  sound_concat(&copy, &mono, &joined);
  EXPECT_EQ(joined.channel_count, 2u);
  EXPECT_EQ(values(joined.channels[0]), (std::vector<Real>{-0.5, 1, 5}));
  EXPECT_EQ(values(joined.channels[1]), (std::vector<Real>{0.5, -2}));  // missing counts as empty

  // Unlike sound_divide, sound_tile does not release the vectors it replaces, so a caller who
  // wants them freed must keep the old pointers.
  RealVector* old = joined.channels[1];
  sound_tile(&joined, 2);
  EXPECT_EQ(values(joined.channels[1]), (std::vector<Real>{0.5, -2, 0.5, -2}));
  EXPECT_EQ(values(old), (std::vector<Real>{0.5, -2}));  // still registered
  // Tiling zero times leaves a null channel, and sound_length must then answer 0.
  sound_tile(&mono, 0);
  EXPECT_EQ(mono.channels[0], nullptr);
  EXPECT_EQ(sound_length(&mono), 0u);

  SoundRecord silent = {};
  EXPECT_EQ(sound_peak(&silent), 0);
  EXPECT_EQ(sound_mixdown(&silent), nullptr);
  SoundRecord one = record({{0.5, -1}});
  // Even for a single channel the mixdown is a new vector, so it can be released apart from the
  // record.
  RealVector* same = sound_mixdown(&one);
  EXPECT_NE(same, one.channels[0]);
  EXPECT_EQ(values(same), values(one.channels[0]));
}

TEST_F(SoundFile, WriteVectorWritesMonoIntegerPcm) {
  RealVector* v = vector_of({0.5, -0.5, 0});
  std::string path = temp_path("vector.wav");
  sound_write_vector(v, 22050, 24, path.c_str());
  Bytes file = read_whole_file(path);
  // In 24 bits, 0.5 is 0x400000 and -0.5 is 0xC00000, stored low byte first. The 9 data bytes are
  // odd in number, so a zero pad byte follows the chunk.
  Bytes data = {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00};
  EXPECT_TRUE(file == riff_file({fmt_chunk({1, 1, 24, 16, 0, 0, 22050}), chunk("data", data), {0}}));
  // The vector still belongs to the caller after the write.
  EXPECT_EQ(v->count, 3u);
}

}  // namespace
