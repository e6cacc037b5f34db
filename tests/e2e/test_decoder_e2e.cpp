// Embedding with snvl_enc and decoding with snvl_dec on generated music: every
// payload size class, every input rate, the density and aggressiveness limits,
// both modes and a stereo file whose first channel is silent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "test_random.h"
#include "wav_bytes.h"
#include "watermark_runs.h"

namespace {

using watermark_runs::Args;
using watermark_runs::Decoded;
using watermark_runs::decode;

// A payload of the given size as upper-case hexadecimal digits.
std::string random_payload(unsigned bytes, unsigned seed) {
  static const char kDigits[] = "0123456789ABCDEF";
  TestRandom random = TestRandom::spread(seed);
  std::string hex;
  for (unsigned i = 0; i < 2 * bytes; ++i) hex += kDigits[(random.next() >> 20) % 16];
  return hex;
}

// Generates a clip (snvl_make_sample options separated by blanks) in dir and
// marks it; returns the marked file's path.
std::string marked_clip(const TempDir& dir, const std::string& clip, const std::string& hex, const Args& extra = {}) {
  Args options;
  std::istringstream words(clip);
  for (std::string word; words >> word;) options.push_back(word);
  const std::string clean = dir.file("clean.wav"), marked = dir.file("marked.wav");
  const std::string error = watermark_runs::make_sample(clean, options);
  EXPECT_EQ(error, "");
  EXPECT_EQ(watermark_runs::embed(clean, marked, hex, extra), "");
  return marked;
}

// The run printed exactly this payload as its result line and exited with 0.
void expect_found(const Decoded& d, const std::string& hex, const std::string& what) {
  EXPECT_TRUE(d.found_exactly(hex)) << what << ": expected " << hex << ", the decoder said:\n" << d.process.output;
}

struct RoundTrip {
  std::string name;
  std::string clip;  // snvl_make_sample options
  unsigned bytes;
  Args settings;  // given to both programs
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class DecoderRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(DecoderRoundTrip, FindsTheEmbeddedPayload) {
  const RoundTrip& c = GetParam();
  TempDir dir;
  const std::string hex = random_payload(c.bytes, c.bytes * 7 + static_cast<unsigned>(c.name.size()));
  const std::string marked = marked_clip(dir, c.clip, hex, c.settings);
  expect_found(decode(marked, static_cast<int>(c.bytes), c.settings), hex, c.name);
}

const RoundTrip kRoundTrips[] = {
    // Payload sizes; the long ones need a smaller density to fit 5 copies.
    {"Bytes1", "-seconds=20 -channels=1 -seed=11", 1, {}},
    {"Bytes4Stereo", "-seconds=20 -channels=2 -seed=12", 4, {}},
    {"Bytes20", "-seconds=30 -channels=1 -seed=13", 20, {"-density=0.5"}},
    {"Bytes30", "-seconds=40 -channels=1 -seed=14", 30, {"-density=0.5"}},
    {"HighCapacity40", "-seconds=30 -channels=1 -seed=15", 40, {"-high_capacity"}},
    // 40 s hold just 5 copies of a 120-byte word even at density 0.5; a
    // stronger shift keeps that few copies readable.
    {"HighCapacity120",
     "-seconds=40 -channels=1 -seed=16",
     120,
     {"-high_capacity", "-density=0.5", "-aggressiveness=2.0"}},
    // Every input rate of the rate plan.
    {"Rate192000", "-seconds=20 -channels=1 -rate=192000 -seed=21", 4, {}},
    {"Rate176400", "-seconds=20 -channels=1 -rate=176400 -seed=22", 4, {}},
    {"Rate96000", "-seconds=20 -channels=1 -rate=96000 -seed=23", 4, {}},
    {"Rate88200", "-seconds=20 -channels=1 -rate=88200 -seed=24", 4, {}},
    {"Rate48000", "-seconds=20 -channels=1 -rate=48000 -seed=25", 4, {}},
    {"Rate32000", "-seconds=20 -channels=1 -rate=32000 -seed=26", 4, {}},
    {"Rate22050", "-seconds=20 -channels=1 -rate=22050 -seed=27", 4, {}},
    {"Rate16000", "-seconds=20 -channels=1 -rate=16000 -seed=28", 4, {}},
    {"Rate11025", "-seconds=20 -channels=1 -rate=11025 -seed=29", 4, {}},
    {"Rate8000", "-seconds=20 -channels=1 -rate=8000 -seed=30", 4, {}},
    {"HighCapacityRate48000", "-seconds=30 -channels=1 -rate=48000 -seed=31", 12, {"-high_capacity"}},
    {"HighCapacityRate16000", "-seconds=30 -channels=1 -rate=16000 -seed=32", 12, {"-high_capacity"}},
    // The limits of density and aggressiveness.
    {"Density05", "-seconds=20 -channels=1 -seed=41", 4, {"-density=0.5"}},
    {"Density15", "-seconds=25 -channels=1 -seed=42", 4, {"-density=1.5"}},
    {"Aggressiveness1", "-seconds=20 -channels=1 -seed=43", 4, {"-aggressiveness=1.0"}},
    {"Aggressiveness3", "-seconds=20 -channels=1 -seed=44", 4, {"-aggressiveness=3.0"}},
    {"Float32Input", "-seconds=20 -channels=2 -format=f32 -seed=45", 4, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DecoderRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<RoundTrip>& p) { return p.param.name; });

TEST(DecoderEndToEnd, ASilentFirstChannelIsPassedOverForTheSecond) {
  TempDir dir;
  const Decoded d = decode(marked_clip(dir, "-seconds=20 -channels=2 -silent_channel=0 -seed=51", "C0FFEE01"), 4);
  expect_found(d, "C0FFEE01", "silent channel 0");
  const std::string& output = d.process.output;
  const size_t first = output.find("Processing channel 0...\n");
  const size_t second = output.find("Processing channel 1...\n");
  ASSERT_NE(first, std::string::npos) << output;
  ASSERT_NE(second, std::string::npos) << output;
  // Channel 0 finds no sync, so nothing is demodulated before channel 1.
  EXPECT_EQ(output.find("Preprocessing: "), output.find("Preprocessing: ", second)) << output;
}

// The console text of a plain mono run, message by message.
TEST(DecoderEndToEnd, ProgressMessagesOfAMonoRun) {
  TempDir dir;
  const std::string marked = marked_clip(dir, "-seconds=20 -channels=1 -seed=52", "5A");
  const Decoded d = decode(marked, 1);
  expect_found(d, "5A", "mono");
  const std::string& output = d.process.output;
  const std::string head = "Reading input file '" + marked + "'... Done [44100 Hz, 16 bit, 1 chan, 20 sec]\n" +
                           "Looking for sync (audio time stretch up to +/- 0.15%): 0% 33% 66% 100%\n" +
                           "Preprocessing: 0% 33% 66% 100%\n" + "Searching at offset ";
  EXPECT_EQ(output.substr(0, head.size()), head) << output;
  EXPECT_NE(output.find(": 0% 25% 50% 75% 100%\nFound watermark: 0x5A ("), std::string::npos) << output;

  // Under -silent only the result line is left.
  const Decoded quiet = decode(marked, 1, {"-silent"});
  EXPECT_EQ(quiet.process.output, watermark_runs::last_line(output) + "\n");
}

// A recording with a few damaged samples (NaN, infinities, values far beyond
// full scale) still gives its payload.
TEST(DecoderEndToEnd, AFewUnusableSamplesDoNotHideTheMark) {
  TempDir dir;
  const std::string marked = marked_clip(dir, "-seconds=20 -channels=1 -seed=53", "0BADF00D", {"-64bit"});
  Bytes file = read_whole_file(marked);
  const size_t data = wav_data_offset(file);
  ASSERT_NE(data, 0u);
  const double bad[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 1e5};
  for (size_t k = 0; k < sizeof bad / sizeof bad[0]; ++k) {
    uint64_t bits;
    std::memcpy(&bits, &bad[k], 8);
    const size_t at = data + 8 * (20000 + 130000 * k);
    ASSERT_LT(at + 8, file.size());
    put32(file, at, static_cast<uint32_t>(bits));
    put32(file, at + 4, static_cast<uint32_t>(bits >> 32));
  }
  write_whole_file(marked, file);
  expect_found(decode(marked, 4), "0BADF00D", "damaged samples");
}

}  // namespace
