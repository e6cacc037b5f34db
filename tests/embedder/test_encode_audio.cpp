#include "encode_audio.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "capture_stdout.h"
#include "enc_arguments.h"
#include "generated_audio.h"
#include "incl_config.h"
#include "incl_sound_file.h"
#include "incl_utils.h"
#include "temp_dir.h"

namespace {

struct Audio {
  uint32_t format_code = 0, rate = 0, bits = 0, mask = 0;
  std::vector<std::vector<double>> channels;
};

Audio read_audio(const std::string& path) {
  SoundRecord sound{};
  WavStatus status = 0;
  sound_read_file(&sound, path.c_str(), &status);
  Audio a;
  if (status != 0) return a;
  a.format_code = sound.format_code;
  a.rate = sound.sample_rate;
  a.bits = sound.bits_per_sample;
  a.mask = sound.channel_mask;
  for (uint32_t c = 0; c < sound.channel_count; ++c)
    a.channels.emplace_back(sound.channels[c]->data, sound.channels[c]->data + sound.channels[c]->count);
  sound_free_channels(&sound);
  return a;
}

// Rewrites a generated file after changing its record (length, samples, mask).
template <typename Edit>
void edit_audio(const std::string& path, Edit edit) {
  SoundRecord sound{};
  WavStatus status = 0;
  sound_read_file(&sound, path.c_str(), &status);
  ASSERT_EQ(status, 0u) << path;
  edit(sound);
  ASSERT_EQ(sound_write_file(&sound, path.c_str()), 0u);
  sound_free_channels(&sound);
}

struct RunResult {
  uint32_t code = 0;  // 0 after a normal return
  std::string output;
};

class EncodeAudio : public ::testing::Test {
 protected:
  std::string dir;

  void SetUp() override {
    dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { remove_temp_dir(dir); }
  // A fresh process state for one more run within a test.
  static void reset() {
    settings_reset();
    real_vector_registry_reset();
    int_vector_registry_reset();
    input_path = output_path = payload_hex = nullptr;
  }
  std::string file(const std::string& name) const { return dir + "/" + name; }

  std::string sample(const std::string& name, const std::string& options) {
    const std::string path = file(name);
    EXPECT_EQ(make_sample(path, options), 0) << options;
    return path;
  }

  // One embedding run in this process, as main would start it.
  RunResult embed(const std::string& in, const std::string& out, const char* hex,
                  const std::vector<std::string>& switches = {}) {
    reset();
    for (const std::string& s : switches) EXPECT_EQ(settings_parse_option(s.c_str(), kSwitchSetEmbedder), 1) << s;
    input_path = in.c_str();
    output_path = out.c_str();
    payload_hex = hex;
    RunResult r;
    try {
      r.output = capture_stdout([] { encode_audio(); }, &r.output);
    } catch (const RaisedError& e) {
      r.code = e.code;
    }
    return r;
  }
};

size_t count_of(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

double peak_of(const Audio& a) {
  double peak = 0;
  for (const auto& ch : a.channels)
    for (double v : ch) peak = std::max(peak, std::fabs(v));
  return peak;
}

// Energy of what the run changed in [lo, hi) Hz, against the input's energy
// there, over the middle of the audio (the first and last second left out).
double changed_fraction(const std::vector<double>& in, const std::vector<double>& out, double rate, double lo,
                        double hi) {
  std::vector<double> diff(in.size());
  for (size_t i = 0; i < in.size(); ++i) diff[i] = out[i] - in[i];
  const size_t first = static_cast<size_t>(rate), count = in.size() - 2 * first;
  return band_energy(diff, rate, lo, hi, first, count) / band_energy(in, rate, lo, hi, first, count);
}

}  // namespace

// Geometry of every rate of the plan in both modes; output length, rate and
// format; the audio outside the modulated bands is what it was.
TEST_F(EncodeAudio, EveryRateOfThePlan) {
  struct Case {
    uint32_t high_capacity, rate, P, S, U, A, L;
  };
  const Case cases[] = {
      {0, 192000, 9600, 20, 1306, 63, 52},  {0, 176400, 11025, 16, 1500, 72, 60}, {0, 96000, 9600, 10, 1306, 63, 52},
      {0, 88200, 11025, 8, 1500, 72, 60},   {0, 48000, 9600, 5, 1306, 63, 52},    {0, 44100, 11025, 4, 1500, 72, 60},
      {0, 32000, 16000, 2, 2177, 104, 87},  {0, 22050, 11025, 2, 1500, 72, 60},   {0, 16000, 16000, 1, 2177, 104, 87},
      {0, 11025, 11025, 1, 1500, 72, 60},   {0, 8000, 8000, 1, 1088, 52, 44},     {1, 192000, 19200, 10, 2612, 84, 104},
      {1, 176400, 22050, 8, 3000, 96, 120}, {1, 96000, 19200, 5, 2612, 84, 104},  {1, 88200, 22050, 4, 3000, 96, 120},
      {1, 48000, 24000, 2, 3265, 104, 131}, {1, 44100, 22050, 2, 3000, 96, 120},  {1, 32000, 32000, 1, 4354, 139, 174},
      {1, 22050, 22050, 1, 3000, 96, 120},  {1, 16000, 16000, 1, 2177, 70, 87},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + (c.high_capacity ? " high capacity" : " normal"));
    const std::string in = sample("in.wav", "-seconds=7 -channels=1 -format=s16 -seed=5 -rate=" + std::to_string(c.rate));
    const size_t samples = 6 * c.rate + 1;  // not a multiple of S
    edit_audio(in, [&](SoundRecord& s) { sound_head(&s, static_cast<uint32_t>(samples)); });
    std::vector<std::string> switches = {"-silent"};
    if (c.high_capacity) switches.push_back("-high_capacity");
    const std::string out = file("out.wav");
    const RunResult r = embed(in, out, "A5", switches);
    ASSERT_EQ(r.code, 0u) << r.output;
    EXPECT_EQ(settings.block_length, c.U);
    EXPECT_EQ(settings.max_shift, c.A);
    EXPECT_EQ(settings.fade_length, c.L);

    const Audio a = read_audio(in), b = read_audio(out);
    ASSERT_EQ(b.channels.size(), 1u);
    EXPECT_EQ(b.rate, c.rate);
    EXPECT_EQ(b.format_code, 1u);
    EXPECT_EQ(b.bits, 16u);
    EXPECT_EQ(b.channels[0].size(), c.S * ((samples + c.S - 1) / c.S));

    const double top_edge = c.high_capacity ? 7890 : 3950;
    EXPECT_LT(changed_fraction(a.channels[0], b.channels[0], c.rate, 20, 850), 1e-5);
    if (top_edge + 250 < c.rate / 2.0) {
      EXPECT_LT(changed_fraction(a.channels[0], b.channels[0], c.rate, top_edge + 250, c.rate / 2.0), 1e-5);
    }
    // ... while the modulated bands did change.
    EXPECT_GT(changed_fraction(a.channels[0], b.channels[0], c.rate, 1700, 3800), 1e-3);
    EXPECT_LE(peak_of(b), 1.0);
  }
}

TEST_F(EncodeAudio, SampleFormatsKeptOrForced) {
  struct Case {
    const char* input;
    const char* option;  // nullptr keeps the input's format
    uint32_t format_code, bits;
  };
  const Case cases[] = {
      {"u8", nullptr, 1, 8},      {"s16", nullptr, 1, 16},    {"s24", nullptr, 1, 24},
      {"s32", nullptr, 1, 32},    {"f32", nullptr, 3, 32},    {"f64", nullptr, 3, 64},
      {"f32", "-24bit", 1, 24},   {"s16", "-32bit", 3, 32},   {"s16", "-64bit", 3, 64},
      {"f64", "-8bit", 1, 8},     {"s24", "-16bit", 1, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " " + (c.option ? c.option : "kept"));
    const std::string in = sample("in.wav", std::string("-seconds=6 -channels=2 -seed=2 -format=") + c.input);
    std::vector<std::string> switches = {"-silent"};
    if (c.option) switches.push_back(c.option);
    const RunResult r = embed(in, file("out.wav"), "7F", switches);
    ASSERT_EQ(r.code, 0u);
    const Audio a = read_audio(in), b = read_audio(file("out.wav"));
    EXPECT_EQ(b.format_code, c.format_code);
    EXPECT_EQ(b.bits, c.bits);
    EXPECT_EQ(b.rate, 44100u);
    ASSERT_EQ(b.channels.size(), 2u);
    for (int ch = 0; ch < 2; ++ch) {
      ASSERT_EQ(b.channels[ch].size(), a.channels[ch].size());
      // 8-bit quantisation noise is loud against the low band's energy.
      const double tolerance = c.bits == 8 || std::string(c.input) == "u8" ? 3e-2 : 1e-4;
      EXPECT_LT(changed_fraction(a.channels[ch], b.channels[ch], 44100, 20, 850), tolerance);
    }
  }
}

TEST_F(EncodeAudio, SixChannelsKeepTheirMaskAndAreAllMarked) {
  const std::string in = sample("in.wav", "-seconds=10 -channels=6 -format=s24 -seed=4");
  edit_audio(in, [](SoundRecord& s) { s.channel_mask = 0x60F; });
  const RunResult r = embed(in, file("out.wav"), "C0FFEE", {"-silent"});
  ASSERT_EQ(r.code, 0u);
  const Audio a = read_audio(in), b = read_audio(file("out.wav"));
  EXPECT_EQ(b.mask, 0x60Fu);
  EXPECT_EQ(b.bits, 24u);
  ASSERT_EQ(b.channels.size(), 6u);
  for (int ch = 0; ch < 6; ++ch) {
    EXPECT_GT(changed_fraction(a.channels[ch], b.channels[ch], 44100, 1700, 3800), 1e-3) << ch;
    EXPECT_LT(changed_fraction(a.channels[ch], b.channels[ch], 44100, 4200, 22050), 1e-4) << ch;
  }
}

// The first channel is marked as it would be alone; the second follows its
// shifts in some blocks, so it differs from the second marked alone.
TEST_F(EncodeAudio, FirstChannelLeadsAndTheSecondFollowsIt) {
  const std::string in = sample("in.wav", "-seconds=10 -channels=2 -format=f32 -seed=5");
  const std::string other = sample("other.wav", "-seconds=10 -channels=1 -format=f32 -seed=6");
  const Audio extra = read_audio(other);
  // The channels share most of their content, as in most music.
  edit_audio(in, [&](SoundRecord& s) {
    for (uint32_t i = 0; i < s.channels[1]->count; ++i)
      s.channels[1]->data[i] = static_cast<Real>(0.7 * s.channels[0]->data[i] + 0.3 * extra.channels[0][i]);
  });
  ASSERT_EQ(embed(in, file("out.wav"), "C0FFEE", {"-silent"}).code, 0u);
  const Audio both = read_audio(file("out.wav"));
  ASSERT_EQ(both.channels.size(), 2u);
  for (uint32_t c = 0; c < 2; ++c) {
    const std::string alone = file("alone" + std::to_string(c) + ".wav");
    ASSERT_EQ(make_sample(alone, "-seconds=10 -channels=1 -format=f32"), 0);
    const Audio stereo_in = read_audio(in);
    edit_audio(alone, [&](SoundRecord& s) {
      std::copy(stereo_in.channels[c].begin(), stereo_in.channels[c].end(), s.channels[0]->data);
    });
    ASSERT_EQ(embed(alone, file("alone_out.wav"), "C0FFEE", {"-silent"}).code, 0u);
    const Audio marked_alone = read_audio(file("alone_out.wav"));
    ASSERT_EQ(marked_alone.channels.size(), 1u);
    if (c == 0)
      EXPECT_EQ(both.channels[0], marked_alone.channels[0]);
    else
      EXPECT_NE(both.channels[1], marked_alone.channels[0]);
  }
}

// Stereo 16-bit, 12 s at 44100 Hz, defaults: P 11025, S 4, U 1500, A 72,
// L 60; Z = 88 blocks; a 1-byte payload has a 24-bit word, one copy per 8
// blocks: 11 copies at 8.3 bps. High capacity: U 3000, 9 bits per block.
TEST_F(EncodeAudio, ConsoleTextOfWholeRuns) {
  const std::string in = sample("in.wav", "-seconds=12 -channels=2 -format=s16 -seed=9");
  const std::string out = file("out.wav");
  const std::string progress = "0% 15% 30% 45% 60% 75% 90% 100%\n";
  const std::string reading = "Reading input file '" + in + "'... Done [44100 Hz, 16 bit, 2 chan, 12 sec]\n";
  const std::string writing = "Writing output file '" + out + "'... Done.\n";

  RunResult r = embed(in, out, "A5");
  ASSERT_EQ(r.code, 0u);
  EXPECT_EQ(r.output, reading + "11 copies of the watermark payload to be embedded per channel (8.3 bps).\n" +
                          "Processing channel 0: " + progress + "Processing channel 1: " + progress + writing);

  r = embed(in, out, "A5", {"-high_capacity"});
  ASSERT_EQ(r.code, 0u);
  EXPECT_EQ(settings.block_length, 3000u);
  EXPECT_EQ(settings.max_shift, 96u);
  EXPECT_EQ(settings.fade_length, 120u);
  EXPECT_EQ(r.output, reading + "33 copies of the watermark payload to be embedded per channel (24.8 bps).\n" +
                          "Processing channel 0: " + progress + "Processing channel 1: " + progress + writing);

  r = embed(in, out, "A5", {"-silent"});
  ASSERT_EQ(r.code, 0u);
  EXPECT_EQ(r.output, "");
}

TEST_F(EncodeAudio, SkipsAndShortAudio) {
  const std::string in = sample("in.wav", "-seconds=12 -channels=1 -format=s16 -seed=3");
  RunResult r = embed(in, file("skip.wav"), "A5", {"-skip_first=1"});
  ASSERT_EQ(r.code, 0u);
  // m = ceil((11025 + 750) / 1500) = 8 blocks; 80 blocks left give 10 copies.
  EXPECT_NE(r.output.find("Skipping first 1.09 and last 0.00 seconds of audio.\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\n10 copies of the watermark"), std::string::npos) << r.output;

  // Negative skips count as 0: the message shows it, the output is the same.
  ASSERT_EQ(embed(in, file("plain.wav"), "A5", {"-silent"}).code, 0u);
  r = embed(in, file("negative.wav"), "A5", {"-skip_first=-2", "-skip_last=-0.5"});
  ASSERT_EQ(r.code, 0u);
  EXPECT_NE(r.output.find("Skipping first 0.00 and last 0.00 seconds of audio.\n"), std::string::npos);
  EXPECT_EQ(read_file_bytes(file("negative.wav")), read_file_bytes(file("plain.wav")));

  EXPECT_EQ(embed(in, file("o.wav"), "A5", {"-skip_first=6", "-skip_last=6"}).code, 9u);
  EXPECT_EQ(embed(in, file("o.wav"), "A5", {"-skip_last=inf"}).code, 9u);

  // 5 s: Z = 36 blocks, 5 copies: the warning is printed even under -silent.
  const std::string five = sample("five.wav", "-seconds=5 -channels=1 -seed=3");
  r = embed(five, file("o.wav"), "A5", {"-silent"});
  ASSERT_EQ(r.code, 0u);
  EXPECT_EQ(r.output, "WARNING: The audio stream is short: less than 10 copies of the watermark fit into.\n");
  // 4 s: Z = 29 blocks, 4 copies; and audio shorter than A + L.
  EXPECT_EQ(embed(sample("four.wav", "-seconds=4 -channels=1"), file("o.wav"), "A5").code, 9u);
  EXPECT_EQ(embed(sample("tiny.wav", "-seconds=0.001 -channels=1"), file("o.wav"), "A5").code, 9u);
}

TEST_F(EncodeAudio, OutputLengthIsAWholeNumberOfProcessingSamples) {
  struct Case {
    uint32_t samples, expected;
  };
  for (const Case c : {Case{441001, 441004}, Case{441003, 441004}, Case{441004, 441004}}) {
    const std::string in = sample("in.wav", "-seconds=10.1 -channels=2 -seed=8");
    edit_audio(in, [&](SoundRecord& s) { sound_head(&s, c.samples); });
    ASSERT_EQ(embed(in, file("out.wav"), "A5", {"-silent"}).code, 0u);
    const Audio b = read_audio(file("out.wav"));
    ASSERT_EQ(b.channels.size(), 2u);
    EXPECT_EQ(b.channels[0].size(), c.expected) << c.samples;
    EXPECT_EQ(b.channels[1].size(), c.expected) << c.samples;
  }
}

// The blocks end up to a block length before the end of the audio; the
// modulated bands must not fall silent there.
TEST_F(EncodeAudio, EndOfTheAudioKeepsItsModulatedBands) {
  const std::string in = sample("in.wav", "-seconds=13 -channels=1 -kind=pink -seed=12");
  // 133532 samples at 11025 Hz: 88 blocks end 1340 samples (0.12 s) early.
  const uint32_t samples = 4 * 133532;
  edit_audio(in, [&](SoundRecord& s) { sound_head(&s, samples); });
  ASSERT_EQ(embed(in, file("out.wav"), "A5", {"-silent"}).code, 0u);
  const Audio a = read_audio(in), b = read_audio(file("out.wav"));
  const size_t first = samples - 4096 - 64;
  const double before = band_energy(a.channels[0], 44100, 1700, 3800, first, 4096);
  const double after = band_energy(b.channels[0], 44100, 1700, 3800, first, 4096);
  EXPECT_NEAR(after / before, 1.0, 0.01);
}

TEST_F(EncodeAudio, ErrorsInTheirOrder) {
  const std::string good = sample("good.wav", "-seconds=6 -channels=1 -seed=1");
  FILE* text = fopen(file("text.wav").c_str(), "wb");
  fputs("this is not a wave file, just text that is long enough to be read", text);
  fclose(text);
  const std::vector<unsigned char> bytes = read_file_bytes(good);
  FILE* cut = fopen(file("cut.wav").c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size() / 2, cut);
  fclose(cut);
  const std::string rate11025 = sample("11025.wav", "-seconds=6 -channels=1 -rate=11025");
  const std::string rate12000 = sample("12000.wav", "-seconds=6 -channels=1 -rate=12000");

  struct Case {
    const char* what;
    std::string in, out;
    std::vector<std::string> switches;
    uint32_t code;
  };
  const Case cases[] = {
      {"same name in other case, even when missing", file("missing.wav"), file("MISSING.WAV"), {}, 22},
      {"two names of one file", good, dir + "/./good.wav", {}, 22},
      {"missing input", file("missing.wav"), file("o.wav"), {}, 2},
      {"a folder as input", dir, file("o.wav"), {}, 2},
      {"not a wave file", file("text.wav"), file("o.wav"), {}, 27},
      {"file ends inside the data", file("cut.wav"), file("o.wav"), {}, 27},
      {"11025 Hz in high capacity", rate11025, file("o.wav"), {"-high_capacity"}, 14},
      {"12000 Hz", rate12000, file("o.wav"), {}, 8},
      {"12000 Hz in high capacity", rate12000, file("o.wav"), {"-high_capacity"}, 14},
      {"output folder missing", good, dir + "/no/such/folder/o.wav", {}, 10},
  };
  for (const Case& c : cases) {
    const RunResult r = embed(c.in, c.out, "A5", c.switches);
    EXPECT_EQ(r.code, c.code) << c.what << "\n" << r.output;
  }
  // What was printed before the error stays in front of it.
  RunResult r = embed(file("missing.wav"), file("o.wav"), "A5");
  EXPECT_EQ(r.output, "");
  r = embed(rate11025, file("o.wav"), "A5", {"-high_capacity"});
  EXPECT_EQ(r.output, "Reading input file '" + rate11025 + "'... Done [11025 Hz, 16 bit, 1 chan, 6 sec]\n");
  EXPECT_FALSE(read_file_bytes(good).empty());  // the source survives every refusal
}

// One bad sample of a float file used to spread over seconds of filtered
// neighbours: the mark is computed as if it were 0, and the output keeps the
// input's own value at exactly that sample.
TEST_F(EncodeAudio, UnusableInputSamplesStayWhereTheyAre) {
  struct Bad {
    uint32_t channel, at;
    float value;
  };
  const Bad bad[] = {{0, 1000, NAN}, {0, 90000, INFINITY}, {1, 90000, -INFINITY}, {1, 200000, 1e30f},
                     {0, 300000, -5000.0f}};
  const std::string poisoned = sample("poisoned.wav", "-seconds=8 -channels=2 -format=f32 -seed=5");
  const std::string zeroed = sample("zeroed.wav", "-seconds=8 -channels=2 -format=f32 -seed=5");
  edit_audio(poisoned, [&](SoundRecord& s) {
    for (const Bad& b : bad) s.channels[b.channel]->data[b.at] = b.value;
  });
  edit_audio(zeroed, [&](SoundRecord& s) {
    for (const Bad& b : bad) s.channels[b.channel]->data[b.at] = 0;
  });
  ASSERT_EQ(embed(poisoned, file("poisoned_out.wav"), "A5", {"-silent"}).code, 0u);
  ASSERT_EQ(embed(zeroed, file("zeroed_out.wav"), "A5", {"-silent"}).code, 0u);
  Audio out = read_audio(file("poisoned_out.wav"));
  const Audio reference = read_audio(file("zeroed_out.wav"));
  ASSERT_EQ(out.channels.size(), 2u);
  for (const Bad& b : bad) {
    const double kept = out.channels[b.channel][b.at];
    EXPECT_TRUE(std::isnan(b.value) ? std::isnan(kept) : kept == b.value) << b.at << ": " << kept;
    out.channels[b.channel][b.at] = reference.channels[b.channel][b.at];
  }
  EXPECT_TRUE(out.channels == reference.channels) << "the other samples differ from the run on zeros";
}

// A write that fails (here at a file-size limit) ends with 10 and leaves the
// previous output as it was, with nothing half-written beside it.
TEST_F(EncodeAudio, AFailedWriteKeepsThePreviousOutput) {
  const std::string in = sample("in.wav", "-seconds=6 -channels=1 -seed=3");
  const std::string out = file("out.wav");
  const std::vector<unsigned char> old(5000, 0x5A);
  FILE* f = fopen(out.c_str(), "wb");
  fwrite(old.data(), 1, old.size(), f);
  fclose(f);
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const RunResult r = embed(in, out, "A5", {"-silent"});
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_EQ(r.code, 10u);
  EXPECT_EQ(read_file_bytes(out), old);
  EXPECT_EQ(folder_entries(dir), (std::vector<std::string>{"in.wav", "out.wav"}));

  // Written completely, the new output replaces the old one.
  EXPECT_EQ(embed(in, out, "A5", {"-silent"}).code, 0u);
  EXPECT_EQ(read_audio(out).channels.size(), 1u);
  EXPECT_EQ(folder_entries(dir), (std::vector<std::string>{"in.wav", "out.wav"}));
}

TEST_F(EncodeAudio, NothingBeyondFullScale) {
  // Float input lets peaks lie beyond full scale on either side, also within
  // the limiter's look-ahead at the very start.
  struct Case {
    const char* what;
    uint32_t at;
    Real value;
  };
  const Case cases[] = {
      {"positive peak", 100000, 1.5f},
      {"negative peak only", 100000, -1.5f},
      {"peak at the start", 10, 2.0f},
      {"exactly full scale", 150000, 1.0f},
      {"peak on the last sample", 6 * 44100 - 1, -1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = sample("in.wav", "-seconds=6 -channels=1 -format=f32 -seed=6 -level=0.5");
    edit_audio(in, [&](SoundRecord& s) { s.channels[0]->data[c.at] = c.value; });
    ASSERT_EQ(embed(in, file("out.wav"), "A5", {"-silent"}).code, 0u);
    const Audio b = read_audio(file("out.wav"));
    EXPECT_EQ(b.format_code, 3u);
    EXPECT_LE(peak_of(b), 1.0);
    EXPECT_GT(peak_of(b), 0.9);  // limited, not muted
  }
}

TEST_F(EncodeAudio, CachedRunReadsEveryStepAndWritesTheSameFile) {
  const std::string in = sample("in.wav", "-seconds=8 -channels=2 -seed=11");
  const std::string cache = file("cache");
  ASSERT_EQ(std::system(("mkdir '" + cache + "'").c_str()), 0);
  ASSERT_EQ(embed(in, file("plain.wav"), "0123", {"-silent"}).code, 0u);

  // Per channel: the decimated anti-alias low-pass, the reference band and
  // the four modulated bands; the bands that stay as they are need no filtering.
  RunResult first = embed(in, file("first.wav"), "0123", {"-cache_dir=" + cache});
  ASSERT_EQ(first.code, 0u);
  EXPECT_EQ(count_of(first.output, "[cache stored, "), 12u) << first.output;
  EXPECT_EQ(count_of(first.output, "[cache read] "), 0u);

  RunResult second = embed(in, file("second.wav"), "0123", {"-cache_dir=" + cache});
  ASSERT_EQ(second.code, 0u);
  EXPECT_EQ(count_of(second.output, "[cache read] "), 12u) << second.output;
  EXPECT_EQ(count_of(second.output, "[cache stored, "), 0u);
  EXPECT_NE(second.output.find("Processing channel 1: [cache read] 0% 15% [cache read] 30% [cache read] 45% "),
            std::string::npos)
      << second.output;

  const std::vector<unsigned char> plain = read_file_bytes(file("plain.wav"));
  EXPECT_EQ(read_file_bytes(file("first.wav")), plain);
  EXPECT_EQ(read_file_bytes(file("second.wav")), plain);

  // Another payload on the same audio reuses the cache too.
  RunResult other = embed(in, file("other.wav"), "FEDC", {"-cache_dir=" + cache});
  EXPECT_EQ(count_of(other.output, "[cache read] "), 12u);
  EXPECT_NE(read_file_bytes(file("other.wav")), plain);
}

// Damaged cache files (values replaced by NaN, one byte flipped, files
// swapped among names) are recomputed, and the output stays what it is
// without a cache.
TEST_F(EncodeAudio, DamagedCacheFilesAreRecomputed) {
  const std::string in = sample("in.wav", "-seconds=8 -channels=1 -seed=12");
  const std::string cache = file("cache");
  ASSERT_EQ(std::system(("mkdir '" + cache + "'").c_str()), 0);
  ASSERT_EQ(embed(in, file("plain.wav"), "0123", {"-silent"}).code, 0u);
  ASSERT_EQ(embed(in, file("first.wav"), "0123", {"-cache_dir=" + cache}).code, 0u);

  std::vector<std::string> names = folder_entries(cache);
  ASSERT_EQ(names.size(), 6u);
  for (size_t k = 0; k < names.size(); ++k) {
    const std::string name = cache + "/" + names[k];
    std::vector<unsigned char> bytes = read_file_bytes(name);
    if (k % 3 == 0) {
      const float nan = NAN;
      for (size_t i = 0; i + 4 <= bytes.size(); i += 4) memcpy(&bytes[i], &nan, 4);
    } else if (k % 3 == 1) {
      bytes[bytes.size() / 3] ^= 0x10;
    } else {
      // Swapped with the file before it: both are whole, under the wrong name.
      const std::string before = cache + "/" + names[k - 1];
      ASSERT_EQ(std::rename(name.c_str(), (name + ".x").c_str()), 0);
      ASSERT_EQ(std::rename(before.c_str(), name.c_str()), 0);
      ASSERT_EQ(std::rename((name + ".x").c_str(), before.c_str()), 0);
      continue;
    }
    FILE* f = fopen(name.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  const RunResult again = embed(in, file("again.wav"), "0123", {"-cache_dir=" + cache});
  ASSERT_EQ(again.code, 0u);
  EXPECT_EQ(count_of(again.output, "[cache read] "), 0u) << again.output;
  EXPECT_EQ(count_of(again.output, "[cache stored, "), 6u) << again.output;
  EXPECT_EQ(read_file_bytes(file("again.wav")), read_file_bytes(file("plain.wav")));
  EXPECT_EQ(folder_entries(cache), names);  // nothing half-written is left
}

