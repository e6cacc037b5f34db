// Marked music keeps its exact payload through what happens to audio between
// the embedder and the decoder: lossy codecs, resampling, playback a little
// faster or slower, noise, cutting and downmixing, each done by the real
// ffmpeg and sox on a marked 40-second music-like clip.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "watermark_runs.h"

namespace {

using watermark_runs::Args;
using watermark_runs::Decoded;
using watermark_runs::decode;
using watermark_runs::run_tool;

const char kPayload[] = "5EA1F00D";
const int kPayloadBytes = 4;
const char kConverterTempFile[] = "snvl_ffmpeg_tmp.wav";

// The marked clip, made once per test process, and the tools.
struct Workspace {
  TempDir dir;
  std::string marked;
  std::string ffmpeg = watermark_runs::tool_path("ffmpeg");
  std::string sox = watermark_runs::tool_path("sox");
  std::string error;  // why the workspace could not be made
};

// One attack's folder and the first failure of its steps (later steps are
// skipped once one has failed).
struct Attempt {
  const Workspace& ws;
  std::string dir;
  std::string error;

  void run(const std::string& program, const Args& args) {
    if (error.empty()) error = run_tool(program, args);
  }
  // The marked clip encoded by ffmpeg with the codec options into dir/name.
  std::string encode(const Args& codec, const std::string& name) {
    Args args{"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", ws.marked};
    args.insert(args.end(), codec.begin(), codec.end());
    args.push_back(dir + "/" + name);
    run(ws.ffmpeg, args);
    return dir + "/" + name;
  }
  // The marked clip through a sox effect chain into dir/attacked.wav.
  std::string sox_effect(const Args& effect) {
    const std::string out = dir + "/attacked.wav";
    Args args{ws.marked, out};
    args.insert(args.end(), effect.begin(), effect.end());
    if (error.empty()) error = watermark_runs::run_sox(ws.sox, args);
    return out;
  }
};

struct Attack {
  const char* name;
  // Writes the changed audio into attempt.dir and returns the file to decode.
  std::function<std::string(Attempt&)> apply;
  Args decoder_options;
  bool decoder_converts = false;  // the decoder itself runs ffmpeg on the file
};

const Attack kAttacks[] = {
    {"Unchanged", [](Attempt& a) { return a.ws.marked; }, {}},  // the baseline the others are read against
    {"Mp3At128kbit",
     [](Attempt& a) { return a.encode({"-c:a", "libmp3lame", "-b:a", "128k"}, "attacked.mp3"); },
     {}, true},
    {"OggVorbis",
     [](Attempt& a) { return a.encode({"-c:a", "libvorbis", "-q:a", "3"}, "attacked.ogg"); },
     {}, true},
    {"ResampledTo48000", [](Attempt& a) { return a.sox_effect({"rate", "48000"}); }, {}},
    {"ResampledTo22050", [](Attempt& a) { return a.sox_effect({"rate", "22050"}); }, {}},
    // sox speed changes pitch and tempo together and keeps the file's rate
    {"PlayedTenthOfAPercentFaster", [](Attempt& a) { return a.sox_effect({"speed", "1.001"}); }, {}},
    {"PlayedTenthOfAPercentSlower", [](Attempt& a) { return a.sox_effect({"speed", "0.999"}); }, {}},
    {"PlayedOnePercentFaster", [](Attempt& a) { return a.sox_effect({"speed", "1.01"}); }, {"-time_stretch=1.5"}},
    {"PlayedOnePercentSlower", [](Attempt& a) { return a.sox_effect({"speed", "0.99"}); }, {"-time_stretch=1.5"}},
    {"WhiteNoiseAt20dB",
     [](Attempt& a) {
       const std::string noise = a.dir + "/noise.wav";
       const std::string out = a.dir + "/attacked.wav";
       a.error = watermark_runs::make_sample(noise, {"-seconds=40", "-channels=2", "-kind=noise", "-seed=29"});
       if (a.error.empty()) a.error = watermark_runs::mix_noise(a.ws.sox, a.ws.marked, noise, 20, out);
       return out;
     },
     {}},
    // blocks are 6000 samples (136 ms); 6.1234 s is 45.007 blocks
    {"ExcerptOf15Seconds", [](Attempt& a) { return a.sox_effect({"trim", "6.1234", "15"}); }, {}},
    {"StereoDownmixedToMono", [](Attempt& a) { return a.sox_effect({"channels", "1"}); }, {}},
};

void PrintTo(const Attack& attack, std::ostream* os) { *os << attack.name; }

class Robustness : public ::testing::TestWithParam<Attack> {
 protected:
  static void SetUpTestSuite() {
    ws_ = std::make_unique<Workspace>();
    if (ws_->ffmpeg.empty() || ws_->sox.empty()) {
      ws_->error = "needs ffmpeg and sox on PATH (scripts/setup.sh installs them)";
      return;
    }
    // Stereo whose channels share most of their content (a side signal 17 dB
    // down), as in most music: each channel is marked with shifts of its own,
    // so channels that differ wholly would not survive the downmix.
    const std::string mid = ws_->dir.file("mid.wav"), side = ws_->dir.file("side.wav");
    const std::string original = ws_->dir.file("original.wav");
    ws_->marked = ws_->dir.file("marked.wav");
    ws_->error = watermark_runs::make_sample(mid, {"-seconds=40", "-channels=1", "-kind=music", "-seed=11"});
    if (ws_->error.empty())
      ws_->error = watermark_runs::make_sample(side, {"-seconds=40", "-channels=1", "-kind=music", "-seed=12"});
    if (ws_->error.empty())
      ws_->error = watermark_runs::run_sox(ws_->sox, {"-M", mid, side, original, "remix", "1v0.7,2v0.1", "1v0.7,2v-0.1"});
    if (ws_->error.empty()) ws_->error = watermark_runs::embed(original, ws_->marked, kPayload);
  }
  static void TearDownTestSuite() { ws_.reset(); }

  static std::unique_ptr<Workspace> ws_;
};

std::unique_ptr<Workspace> Robustness::ws_;

TEST_P(Robustness, ExactPayloadSurvives) {
  const Attack& attack = GetParam();
  ASSERT_TRUE(ws_->error.empty()) << ws_->error;

  Attempt attempt{*ws_, ws_->dir.file(attack.name), ""};
  std::filesystem::create_directory(attempt.dir);
  const std::string attacked = attack.apply(attempt);
  ASSERT_TRUE(attempt.error.empty()) << attempt.error;

  Args options = attack.decoder_options;
  if (attack.decoder_converts) options.push_back("-ffmpeg_path=" + ws_->ffmpeg);
  // The converter writes its temporary file into the working folder.
  const Decoded d = decode(attacked, kPayloadBytes, options, attempt.dir);
  if (d.core_missing()) GTEST_SKIP() << "the decoder's core is not built yet";

  EXPECT_TRUE(d.found_exactly(kPayload)) << attack.name << ": expected " << kPayload << ", decoder said:\n"
                                         << d.process.output;
  if (attack.decoder_converts) {
    EXPECT_NE(d.process.output.find("Attempting to convert"), std::string::npos) << d.process.output;
    EXPECT_FALSE(std::filesystem::exists(attempt.dir + "/" + kConverterTempFile))
        << "the converted temporary file was left behind";
  }
}

INSTANTIATE_TEST_SUITE_P(Attacks, Robustness, ::testing::ValuesIn(kAttacks),
                         [](const ::testing::TestParamInfo<Attack>& param_info) { return std::string(param_info.param.name); });

// A 30 s stereo sample marked between its first second and last two, then
// MP3 at 64 kbit/s: four sync candidates of channel 0 validate the payload,
// each from rows with a few positions in doubt. With -allow_not_reliable the
// lowered thresholds take the first entry at once, doubt or not. Without it
// the rows' agreement and confidences leave one of them sure enough.
TEST(DoubtWeighing, Mp3At64kFindsThePayloadWithAndWithoutAllowNotReliable) {
  const std::string ffmpeg = watermark_runs::tool_path("ffmpeg");
  if (ffmpeg.empty()) GTEST_SKIP() << "needs ffmpeg on PATH (scripts/setup.sh installs it)";
  TempDir dir;
  const std::string sample = dir.file("s30.wav"), marked = dir.file("o30.wav"), mp3 = dir.file("o30.mp3");
  ASSERT_EQ(watermark_runs::make_sample(sample, {"-seconds=30", "-rate=44100", "-channels=2"}), "");
  ASSERT_EQ(watermark_runs::embed(sample, marked, "ABCDEF12", {"-skip_first=1", "-skip_last=2"}), "");
  ASSERT_EQ(watermark_runs::run_tool(ffmpeg, {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", marked,
                                              "-c:a", "libmp3lame", "-b:a", "64k", mp3}),
            "");
  const Args converter{"-ffmpeg_path=" + ffmpeg};
  Args lowered = converter;
  lowered.push_back("-allow_not_reliable");
  const Decoded allowed = watermark_runs::decode(mp3, 4, lowered, dir.path());
  if (allowed.core_missing()) GTEST_SKIP() << "the decoder's core is not built yet";
  EXPECT_TRUE(allowed.found_exactly("ABCDEF12")) << allowed.process.output;

  const Decoded strict = watermark_runs::decode(mp3, 4, converter, dir.path());
  EXPECT_TRUE(strict.found_exactly("ABCDEF12")) << strict.process.output;
}

}  // namespace
