// The decoder never reports a payload that is not there: unmarked audio of
// every kind reads "No watermark detected" for small, medium and large
// payload sizes, and marked audio decoded with a wrong payload size, density
// or mode, or damaged by strong noise, never shows a payload other than the
// one embedded. Each group runs enough decodes (of different audio) that a
// false-positive rate of 1% would show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "watermark_runs.h"

namespace {

using watermark_runs::Args;
using watermark_runs::Decoded;
using watermark_runs::decode;
using watermark_runs::run_parallel;
using watermark_runs::run_sox;
using watermark_runs::seconds_for_copies;

std::string number(double value) {
  char text[32];
  snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string describe_run(const std::string& what, const Decoded& d) {
  return what + ": exit " + std::to_string(d.process.exit_code) + ", said:\n" + d.process.output;
}

// Unmarked audio to cut excerpts from, at 44100 Hz, 16 bit.
struct Source {
  // Becomes the file name "<name>.wav", so names must be unique; a name that starts with "music"
  // also selects the source for the music_only settings.
  std::string name;
  bool from_sox;  // sox synth arguments after the length; else snvl_make_sample options
  Args options;
};

// Returns 21 sources: five fixed signals, three seeds each of white and pink noise, and ten music
// clips. The order matters to the caller, because a case's position decides where its excerpt
// starts.
std::vector<Source> unmarked_sources() {
  std::vector<Source> sources = {
      {"silence", false, {"-kind=silence", "-channels=1"}},
      {"tone", false, {"-kind=tone", "-channels=1"}},
      {"square", true, {"square", "330", "vol", "0.3"}},
      {"sweep", true, {"sine", "100-8000", "vol", "0.5"}},
      {"tremolo", true, {"sawtooth", "220", "tremolo", "6", "80", "vol", "0.4"}},
  };
  for (int seed = 1; seed <= 3; ++seed) {
    sources.push_back({"noise" + std::to_string(seed), false, {"-kind=noise", "-channels=1", "-seed=" + std::to_string(seed)}});
    sources.push_back({"pink" + std::to_string(seed), false, {"-kind=pink", "-channels=1", "-seed=" + std::to_string(seed)}});
  }
  for (int seed = 1; seed <= 10; ++seed)  // a few stereo mixes: every channel is searched
    sources.push_back({"music" + std::to_string(seed), false,
                       {"-kind=music", "-channels=" + std::string(seed <= 3 ? "2" : "1"), "-seed=" + std::to_string(seed)}});
  return sources;
}

// Decoder settings tried on unmarked audio, with the shape they stand for.
struct Setting {
  // What the decoder is given. The next two fields repeat its mode and density in a form that
  // seconds_for_copies takes, so a change to one side must be made on the other too, or excerpts
  // get the wrong length.
  Args options;
  bool high_capacity;
  double density;
  bool music_only;  // slow searches are spent where they matter most
};

// The first four settings run on all 21 sources and the last on the ten music clips only, which
// makes 4 * 21 + 10 = 94 decodes for each payload size.
const Setting kSettings[] = {
    {{}, false, 1.0, false},
    {{"-density=0.7"}, false, 0.7, false},
    {{"-high_capacity"}, true, 1.0, false},
    {{"-fast_scan"}, false, 1.0, false},
    {{"-time_stretch=1.5"}, false, 1.0, true},  // the widest search has the most chances to go wrong
};

// The parameter is the payload size in bytes that the decoder is told to look for.
class UnmarkedAudio : public ::testing::TestWithParam<int> {};

TEST_P(UnmarkedAudio, NoWatermarkDetected) {
  const int bytes = GetParam();
  const std::string sox = watermark_runs::tool_path("sox");
  ASSERT_FALSE(sox.empty()) << "needs sox on PATH (scripts/setup.sh installs it)";
  TempDir dir;

  // Sources are long enough for the longest excerpt, with room to move it.
  double source_seconds = 0;
  for (const Setting& setting : kSettings)
    source_seconds = std::max(source_seconds, seconds_for_copies(bytes, 8, setting.high_capacity, setting.density));
  // The extra 20 s leave every excerpt at least that much room, which also keeps the divisor of
  // the fmod below above zero.
  source_seconds += 20;

  const std::vector<Source> sources = unmarked_sources();
  std::vector<std::string> errors(sources.size());
  // Each task writes only to its own element of a vector sized beforehand, so no lock is needed.
  // Errors are collected and asserted afterwards in the test body, because an ASSERT inside the
  // lambda would leave only the lambda and not the test.
  run_parallel(sources.size(), [&](size_t i) {
    const std::string path = dir.file(sources[i].name + ".wav");
    if (sources[i].from_sox) {
      // The order is fixed by sox: -n takes the place of an input file, the format options before
      // the path describe the output, and the source's own arguments must follow directly after
      // the synth length.
      Args args{"-n", "-r", "44100", "-c", "1", "-b", "16", path, "synth", number(source_seconds)};
      args.insert(args.end(), sources[i].options.begin(), sources[i].options.end());
      errors[i] = run_sox(sox, args);
    } else {
      Args options = sources[i].options;
      options.push_back("-seconds=" + number(source_seconds));
      errors[i] = watermark_runs::make_sample(path, options);
    }
  });
  for (const std::string& e : errors) ASSERT_TRUE(e.empty()) << e;

  // Every source with every setting, each on an excerpt of its own.
  struct Case {
    size_t source;
    // Points into kSettings, which has static storage, so the pointer stays valid while the tasks
    // run.
    const Setting* setting;
    double offset, seconds;
  };
  std::vector<Case> cases;
  for (size_t s = 0; s < sources.size(); ++s)
    for (const Setting& setting : kSettings) {
      // rfind with position 0 can match only at the start of the name, so this is a prefix test.
      if (setting.music_only && sources[s].name.rfind("music", 0) != 0) continue;
      const double seconds = seconds_for_copies(bytes, 8, setting.high_capacity, setting.density);
      const double room = source_seconds - seconds;
      // cases.size() is the index of the case about to be added, so the start moves from case to
      // case yet is the same on every run. For 4 bytes and index 2 the sum is 14.62 + 11.6 =
      // 26.22, which a room of 20 s wraps to 6.22 s. Being less than the room, the offset keeps
      // the excerpt inside its source.
      const double offset = std::fmod(7.31 * static_cast<double>(cases.size()) + 2.9 * bytes, room);
      cases.push_back({s, &setting, offset, seconds});
    }

  std::vector<Decoded> results(cases.size());
  std::vector<std::string> cut_errors(cases.size());
  run_parallel(cases.size(), [&](size_t i) {
    const Case& c = cases[i];
    // The case index keeps tasks that cut from the same source at the same time from writing to
    // one file.
    const std::string excerpt = dir.file("excerpt" + std::to_string(i) + ".wav");
    cut_errors[i] = run_sox(sox, {dir.file(sources[c.source].name + ".wav"), excerpt, "trim", number(c.offset),
                                   number(c.seconds)});
    if (cut_errors[i].empty()) results[i] = decode(excerpt, bytes, c.setting->options);
    // Removed as soon as it is decoded, so that excerpts do not pile up on disk across all the
    // cases.
    std::remove(excerpt.c_str());
  });

  if (!results.empty() && results[0].core_missing()) GTEST_SKIP() << "the decoder's core is not built yet";
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string what = sources[c.source].name + " at " + number(c.offset) + " s for " + number(c.seconds) +
                             " s, " + std::to_string(bytes) + " bytes, options " +
                             watermark_runs::describe(c.setting->options);
    // Checked before the result: after a failed cut no decode ran and results[i] is still a
    // default-constructed value that says nothing about the decoder.
    ASSERT_TRUE(cut_errors[i].empty()) << cut_errors[i];
    EXPECT_TRUE(results[i].clean_no_watermark()) << describe_run(what, results[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(PayloadBytes, UnmarkedAudio, ::testing::Values(1, 4, 20));

// Marked clips: the shape they were marked with, and decodes with one
// setting changed.
struct Mark {
  // Seeds both the generated music and, through payload_for, the payload, so a mark can be rebuilt
  // from this table alone.
  int seed;
  int bytes;
  bool high_capacity;
  double density;
};

// Three of the ten marks use high capacity. Sizes run from 1 to 20 bytes and densities from 0.5 to
// 1.5, the same limits that wrong_decodings keeps to.
const Mark kMarks[] = {
    {21, 1, false, 1.0}, {22, 4, false, 1.0}, {23, 4, false, 0.7}, {24, 4, true, 1.0},  {25, 8, false, 1.3},
    {26, 20, true, 1.0}, {27, 2, false, 0.5}, {28, 20, false, 0.5}, {29, 12, true, 0.8}, {30, 3, false, 1.5},
};

// One choice of size, mode and density. It also describes how a clip was marked, so embedding and
// decoding build their options through the same code.
struct Decoding {
  int bytes;
  bool high_capacity;
  double density;

  // Leaves out whatever equals the default: normal mode at density 1 gives an empty list, while
  // high capacity at 0.8 gives "-high_capacity" and "-density=0.8". The payload size is not among
  // them, as decode takes it as a separate argument.
  Args options() const {
    Args args;
    if (high_capacity) args.push_back("-high_capacity");
    // The exact comparison works because densities are either literals or rounded to tenths by
    // wrong_decodings, which yields exactly 1.0 for 0.7 + 0.3.
    if (density != 1.0) args.push_back("-density=" + number(density));
    return args;
  }
  std::string text() const {
    return std::to_string(bytes) + " bytes, " + (high_capacity ? "high capacity" : "normal") + ", density " +
           number(density);
  }
};

enum class Wrong { PayloadSize, Density, Mode };

// The result is used as the suffix of a test name, so it must be unique, not empty and free of
// blanks and punctuation.
std::string wrong_name(Wrong wrong) {
  switch (wrong) {
    case Wrong::PayloadSize: return "PayloadSize";
    case Wrong::Density: return "Density";
    case Wrong::Mode: return "Mode";
  }
  return "";
}

// Called twice for each mark, once to size the clip and once to list the decodes. It has to return
// the same list both times, or a clip could be too short for a decode made of it.
std::vector<Decoding> wrong_decodings(const Mark& m, Wrong wrong) {
  std::vector<Decoding> out;
  switch (wrong) {
    case Wrong::PayloadSize:
      // A 4-byte mark is tried as 3, 5, 8 and 20 bytes. A 1-byte mark gives 0, 2, 2 and 4, of
      // which the 0 is dropped.
      for (int bytes : {m.bytes - 1, m.bytes + 1, 2 * m.bytes, m.bytes == 4 ? 20 : 4})
        if (bytes >= 1 && bytes != m.bytes) out.push_back({bytes, m.high_capacity, m.density});
      break;
    case Wrong::Density:
      for (double step : {-0.3, -0.1, 0.1, 0.3}) {
        // Rounding to tenths removes the binary error of the sum, so the limits below compare as
        // intended. From 0.7 the steps give 0.4, 0.6, 0.8 and 1.0, and 0.4 is dropped as out of
        // range.
        const double density = std::round((m.density + step) * 10) / 10;
        if (density >= 0.5 && density <= 1.5) out.push_back({m.bytes, m.high_capacity, density});
      }
      break;
    case Wrong::Mode:
      out.push_back({m.bytes, !m.high_capacity, m.density});
      // Changes the density along with the mode: a mark at 1.0 is also tried at 0.7, and a mark at
      // another density at 1.0.
      out.push_back({m.bytes, !m.high_capacity, m.density == 1.0 ? 0.7 : 1.0});
      break;
  }
  return out;
}

// The C++ standard fixes the output sequence of mt19937, and no distribution class is involved, so
// a seed gives the same digits on every platform. Callers rely on this and compute the payload
// again instead of storing it.
std::string payload_for(int seed, int bytes) {
  std::mt19937 random(static_cast<unsigned>(seed));
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (int i = 0; i < 2 * bytes; ++i) hex += kDigits[random() % 16];
  return hex;
}

// GoogleTest finds this overload by argument-dependent lookup and prints the name in place of the
// raw bytes of the value.
void PrintTo(Wrong wrong, std::ostream* os) { *os << wrong_name(wrong); }

class MarkedAudioWithWrongSetting : public ::testing::TestWithParam<Wrong> {};

TEST_P(MarkedAudioWithWrongSetting, NeverShowsAnotherPayload) {
  const Wrong wrong = GetParam();
  TempDir dir;

  // Each clip is long enough for ten copies as marked and six as decoded wrongly.
  std::vector<std::string> marked(std::size(kMarks)), errors(std::size(kMarks));
  run_parallel(std::size(kMarks), [&](size_t i) {
    const Mark& m = kMarks[i];
    // Taking the largest need matters when the wrong size is bigger than the real one: a 20-byte
    // mark is also decoded as 40 bytes, and that decode too should have its six copies to search.
    double seconds = seconds_for_copies(m.bytes, 10, m.high_capacity, m.density);
    for (const Decoding& d : wrong_decodings(m, wrong))
      seconds = std::max(seconds, seconds_for_copies(d.bytes, 6, d.high_capacity, d.density));
    const std::string original = dir.file("original" + std::to_string(i) + ".wav");
    marked[i] = dir.file("marked" + std::to_string(i) + ".wav");
    errors[i] = watermark_runs::make_sample(
        original, {"-kind=music", "-channels=1", "-seconds=" + number(seconds), "-seed=" + std::to_string(m.seed)});
    // Each step runs only if the one before succeeded, so the slot keeps the first error.
    if (errors[i].empty())
      errors[i] = watermark_runs::embed(original, marked[i], payload_for(m.seed, m.bytes),
                                        Decoding{m.bytes, m.high_capacity, m.density}.options());
  });
  for (const std::string& e : errors) ASSERT_TRUE(e.empty()) << e;

  // The decode with the right settings first, so that a clip that does not
  // carry its mark cannot pass as a clean result.
  struct Case {
    // Index into kMarks and marked alike.
    size_t mark;
    Decoding decoding;
    bool right;
  };
  std::vector<Case> cases;
  for (size_t i = 0; i < std::size(kMarks); ++i) {
    const Mark& m = kMarks[i];
    // With the right decoding added for each mark, the Mode run has 10 * (1 + 2) = 30 decodes.
    cases.push_back({i, {m.bytes, m.high_capacity, m.density}, true});
    for (const Decoding& d : wrong_decodings(m, wrong)) cases.push_back({i, d, false});
  }
  std::vector<Decoded> results(cases.size());
  run_parallel(cases.size(), [&](size_t i) {
    results[i] = decode(marked[cases[i].mark], cases[i].decoding.bytes, cases[i].decoding.options());
  });

  if (results[0].core_missing()) GTEST_SKIP() << "the decoder's core is not built yet";
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Mark& m = kMarks[c.mark];
    const std::string payload = payload_for(m.seed, m.bytes);
    const std::string what = "clip marked with " + payload + " (" + Decoding{m.bytes, m.high_capacity, m.density}.text() +
                             "), decoded with " + c.decoding.text();
    if (c.right) {
      EXPECT_TRUE(results[i].found_exactly(payload)) << describe_run(what, results[i]);
    } else {
      // Silence, or the payload itself where the setting is close enough.
      EXPECT_TRUE(results[i].clean_no_watermark() || results[i].found_exactly(payload)) << describe_run(what, results[i]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, MarkedAudioWithWrongSetting,
                         ::testing::Values(Wrong::PayloadSize, Wrong::Density, Wrong::Mode),
                         [](const ::testing::TestParamInfo<Wrong>& param_info) { return wrong_name(param_info.param); });

// Marked clips under noise strong enough to damage the mark: the decoder
// finds the payload or nothing, never a payload damaged into another one.
TEST(MarkedAudioUnderNoise, NeverShowsAnotherPayload) {
  const std::string sox = watermark_runs::tool_path("sox");
  ASSERT_FALSE(sox.empty()) << "needs sox on PATH (scripts/setup.sh installs it)";
  TempDir dir;
  const int kSizes[] = {1, 2, 4, 8};
  const double kSnrDb[] = {12, 16, 20, 24, 28};
  const int kClips = 20;

  std::vector<std::string> marked(kClips), noise(kClips), payloads(kClips), errors(kClips);
  run_parallel(kClips, [&](size_t i) {
    // Seeds 41 to 60 give the music and the payloads; the noise below adds 1000, so a clip and its
    // noise never share a seed.
    const int seed = 41 + static_cast<int>(i);
    const std::string original = dir.file("original" + std::to_string(i) + ".wav");
    marked[i] = dir.file("marked" + std::to_string(i) + ".wav");
    noise[i] = dir.file("noise" + std::to_string(i) + ".wav");
    // The sizes repeat every four clips, so each of them gets five of the twenty.
    payloads[i] = payload_for(seed, kSizes[i % std::size(kSizes)]);
    errors[i] = watermark_runs::make_sample(original, {"-kind=music", "-channels=1", "-seconds=30",
                                                       "-seed=" + std::to_string(seed)});
    if (errors[i].empty()) errors[i] = watermark_runs::embed(original, marked[i], payloads[i]);
    if (errors[i].empty())
      errors[i] = watermark_runs::make_sample(noise[i], {"-kind=noise", "-channels=1", "-seconds=30",
                                                         "-seed=" + std::to_string(seed + 1000)});
  });
  for (const std::string& e : errors) ASSERT_TRUE(e.empty()) << e;

  // Every clip is mixed at every noise level, 20 * 5 = 100 decodes.
  const size_t count = kClips * std::size(kSnrDb);
  std::vector<Decoded> results(count);
  std::vector<std::string> mix_errors(count);
  run_parallel(count, [&](size_t i) {
    // The flat index holds the clip in its quotient and the noise level in its remainder: i = 7 is
    // clip 1 at 20 dB. The checking loop below must split it the same way.
    const size_t clip = i / std::size(kSnrDb);
    const std::string noisy = dir.file("noisy" + std::to_string(i) + ".wav");
    mix_errors[i] = watermark_runs::mix_noise(sox, marked[clip], noise[clip], kSnrDb[i % std::size(kSnrDb)], noisy);
    if (mix_errors[i].empty())
      results[i] = decode(noisy, static_cast<int>(payloads[clip].size() / 2));
    // Runs after a failed mix as well; if there is no such file, remove just returns an error,
    // which is ignored.
    std::remove(noisy.c_str());
  });

  if (results[0].core_missing()) GTEST_SKIP() << "the decoder's core is not built yet";
  for (size_t i = 0; i < count; ++i) {
    const size_t clip = i / std::size(kSnrDb);
    ASSERT_TRUE(mix_errors[i].empty()) << mix_errors[i];
    const std::string what = "clip " + std::to_string(clip) + " marked with " + payloads[clip] + ", white noise at " +
                             number(kSnrDb[i % std::size(kSnrDb)]) + " dB SNR";
    EXPECT_TRUE(results[i].clean_no_watermark() || results[i].found_exactly(payloads[clip]))
        << describe_run(what, results[i]);
  }
}

}  // namespace
