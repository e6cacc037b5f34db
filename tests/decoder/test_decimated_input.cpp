// The decoder's input at the processing rate: read and decimated piece by
// piece, it equals decimating whole channels read into memory, bit for bit,
// for every rate plan row, sample format and channel count, and for a file
// converted by FFmpeg.
#include "decimated_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "capture_stdout.h"
#include "generated_audio.h"
#include "incl_band_splitter.h"
#include "incl_config.h"
#include "incl_sound_file.h"
#include "incl_unusable_samples.h"
#include "input_conversion.h"
#include "temp_dir.h"
#include "test_random.h"

namespace {

class DecimatedInputTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

// The whole-channel path: the file read into memory, each channel decimated
// (or copied) as a whole.
void expect_whole_channel_values(const std::string& path, const DecimatedInput& got) {
  SoundRecord whole{};
  WavStatus status = 0;
  sound_read_file(&whole, path.c_str(), &status);
  ASSERT_EQ(status, WAV_OK);
  EXPECT_EQ(got.sample_rate, whole.sample_rate);
  EXPECT_EQ(got.bits_per_sample, whole.bits_per_sample);
  ASSERT_EQ(got.channel_count, whole.channel_count);
  EXPECT_EQ(got.frames, sound_length(&whole));
  const RatePlan* plan = rate_plan_find(whole.sample_rate, settings.high_capacity);
  ASSERT_EQ(got.plan, plan);
  for (uint32_t c = 0; c < whole.channel_count; ++c) {
    hold_unusable_samples(whole.channels[c], nullptr);
    RealVector* expected =
        plan->decimation >= 2 ? decimate_channel(whole.channels[c], static_cast<int32_t>(plan->processing_rate * 0.5),
                                                 whole.sample_rate, plan->decimation)
                              : real_vector_copy(whole.channels[c]);
    ASSERT_EQ(got.channels[c]->count, expected->count) << "channel " << c;
    EXPECT_EQ(got.length, expected->count);
    EXPECT_EQ(std::memcmp(got.channels[c]->data, expected->data, expected->count * sizeof(Real)), 0)
        << "channel " << c;
    real_vector_free(&expected);
  }
  sound_free_channels(&whole);
}

TEST_F(DecimatedInputTest, EqualsDecimatingWholeChannels) {
  struct Case {
    const char* options;
    bool high_capacity;
  };
  // Most span several pieces, and several end on a part of a decimation step.
  const Case cases[] = {
      {"-rate=44100 -channels=2 -format=s16 -seconds=30.00009", false},
      {"-rate=44100 -channels=1 -format=f32 -seconds=25", true},
      {"-rate=48000 -channels=1 -format=s24 -seconds=25.00007", false},
      {"-rate=192000 -channels=2 -format=s32 -seconds=6", false},
      {"-rate=8000 -channels=1 -format=s16 -seconds=140", false},
      {"-rate=32000 -channels=6 -format=u8 -seconds=2", false},
  };
  for (const Case& c : cases) {
    settings.high_capacity = c.high_capacity;
    const std::string path = dir_.file("in.wav");
    ASSERT_EQ(make_sample(path, std::string(c.options) + " -kind=noise"), 0);
    DecimatedInput got{};
    ASSERT_EQ(decimated_input_read(path.c_str(), &got), WAV_OK) << c.options;
    SCOPED_TRACE(c.options);
    expect_whole_channel_values(path, got);
    decimated_input_free(&got);
    EXPECT_EQ(real_vector_live_count(), 0u);
  }
}

// Samples that no audio holds count as 0 wherever they fall, also at the
// borders of the pieces.
TEST_F(DecimatedInputTest, UnusableSamplesCountAsZeroAsInWholeChannels) {
  const uint32_t n = 1200000;
  SoundRecord sound{3, 44100, 64, 1, 0, {real_vector_new(n)}};
  TestRandom random(11);
  for (uint32_t i = 0; i < n; ++i) sound.channels[0]->data[i] = random.centred();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    uint32_t at;
    double value;
  } unusable[] = {{0, std::nan("")}, {1048575, inf}, {1048576, -inf}, {1044576, 1e300}, {n - 1, std::nan("")}};
  for (const auto& u : unusable) sound.channels[0]->data[u.at] = u.value;
  const std::string path = dir_.file("float.wav");
  ASSERT_EQ(sound_write_file(&sound, path.c_str()), WAV_OK);
  DecimatedInput got{};
  ASSERT_EQ(decimated_input_read(path.c_str(), &got), WAV_OK);
  expect_whole_channel_values(path, got);
  for (uint32_t i = 0; i < got.length; ++i) ASSERT_TRUE(std::isfinite(got.channels[0]->data[i])) << i;
}

// The converter's output is read the same way, and deleted afterwards.
TEST_F(DecimatedInputTest, ConvertedInputEqualsDecimatingWholeChannels) {
  struct stat s;
  if (stat("/usr/bin/ffmpeg", &s) != 0) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string wav = dir_.file("in.wav"), flac = dir_.file("in.flac"), reference = dir_.file("reference.wav");
  ASSERT_EQ(make_sample(wav, "-rate=48000 -channels=2 -seconds=30 -seed=3"), 0);
  ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -i \"" + wav + "\" \"" + flac + "\"").c_str()), 0);
  ASSERT_EQ(std::system(("ffmpeg -loglevel error -i \"" + flac + "\" -y -ar 44100 -vn \"" + reference + "\"").c_str()),
            0);
  const std::string tmp = dir_.file("converted.wav");
  settings.ffmpeg_path = "/usr/bin/ffmpeg";
  settings.tmp_file = tmp.c_str();
  settings.silent = 1;
  DecimatedInput got{};
  capture_stdout([&] { read_input_audio(flac.c_str(), &got); });
  EXPECT_NE(stat(tmp.c_str(), &s), 0);
  EXPECT_EQ(got.sample_rate, 44100u);
  expect_whole_channel_values(reference, got);
}

// Without a rate plan row only the format is taken; a file that fails leaves
// nothing allocated.
TEST_F(DecimatedInputTest, FormatOnlyWithoutARowAndNothingOnFailure) {
  const std::string path = dir_.file("in.wav");
  ASSERT_EQ(make_sample(path, "-rate=12000 -channels=2 -seconds=3"), 0);
  DecimatedInput got{};
  ASSERT_EQ(decimated_input_read(path.c_str(), &got), WAV_OK);
  EXPECT_EQ(got.plan, nullptr);
  EXPECT_EQ(got.frames, 36000u);
  EXPECT_EQ(got.channel_count, 2u);
  EXPECT_EQ(got.channels[0], nullptr);
  EXPECT_DOUBLE_EQ(decimated_input_duration(&got), 3.0);

  ASSERT_EQ(make_sample(path, "-rate=44100 -channels=2 -seconds=3"), 0);
  ASSERT_EQ(truncate(path.c_str(), 44 + 4 * 44100), 0);
  DecimatedInput failed{};
  EXPECT_EQ(decimated_input_read(path.c_str(), &failed), WAV_TRUNCATED);
  EXPECT_EQ(failed.channels[0], nullptr);
  EXPECT_EQ(real_vector_live_count(), 0u);
}

// Decimating piece by piece gives the values of decimating the whole channel,
// across the piece borders and at both ends.
TEST_F(DecimatedInputTest, PiecewiseDecimationMatchesTheWholeChannel) {
  struct Case {
    uint32_t rate, factor;
    int32_t cut_off;
    uint32_t samples;
  };
  for (const Case& c : {Case{44100, 4, 5512, 2500003}, Case{192000, 20, 4800, 2200000}}) {
    RealVector* x = real_vector_new(c.samples);
    TestRandom random(7);
    for (uint32_t i = 0; i < c.samples; ++i) x->data[i] = 2 * random.unit() - 1;
    RealVector* whole = nullptr;
    fir_decimate(x, c.cut_off, static_cast<int32_t>(c.rate), c.factor, &whole);
    RealVector* pieces = decimate_channel(x, c.cut_off, c.rate, c.factor);
    ASSERT_EQ(pieces->count, whole->count);
    double largest = 0;
    for (uint32_t i = 0; i < whole->count; ++i)
      largest = std::max(largest, std::fabs(static_cast<double>(pieces->data[i] - whole->data[i])));
    EXPECT_LT(largest, 1e-12) << c.rate;
    real_vector_free(&x);
    real_vector_free(&whole);
    real_vector_free(&pieces);
  }
}

}  // namespace
