/*
 * Checks command line parsing, the built-in defaults, the printed texts and the end of a run.
 * Parsing writes to one global settings object, which the help, banner and statistics printers
 * then read, so what they print depends on the switches parsed before. Successive calls build on
 * each other until settings_reset, and the tests that expect defaults without calling it need
 * untouched settings at their start. Printed text is captured and compared as whole lines or whole
 * strings.
 */
#include "incl_config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "capture_stdout.h"
#include "incl_real_func.h"
#include "incl_utils.h"

namespace {

using ConfigTest = ::testing::Test;

// Parses every argument with the set and expects each to be recognised.
void parse_all(const std::vector<const char*>& arguments, int set) {
  // A failed ASSERT leaves just this helper, and the calling test goes on with its own checks.
  for (const char* argument : arguments) ASSERT_EQ(settings_parse_option(argument, set), 1) << argument;
}

// Newlines are removed and empty lines are kept. Text after the last newline forms a line of its
// own, but a final newline does not add an empty one: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Compares complete lines, so indentation and trailing text count as well.
bool has_line(const std::string& text, const std::string& line) {
  for (const std::string& l : lines_of(text))
    if (l == line) return true;
  return false;
}

}  // namespace

TEST_F(ConfigTest, ScoreRowsHoldTheDecimalValuesOfTheirRules) {
  struct Row {
    const double* row;
    // Both ends are included.
    unsigned from, to;
    double value;
  };
  // In these cases entry i of a normal row corresponds to entries 3i to 3i + 2 of the high
  // capacity row: 24 to 26 becomes 72 to 80, and 49 becomes 147 to 149. The normal rows hold zeros
  // from index 50 on.
  const Row cases[] = {
      {settings.min_score, 0, 1, 0.29},
      {settings.min_score, 4, 5, 0.31},
      {settings.min_score, 22, 23, 0.40},
      {settings.min_score, 24, 26, 0.41},
      {settings.min_score, 27, 28, 0.42},
      {settings.min_score, 49, 49, 0.53},
      {settings.min_score, 50, 149, 0.0},
      {settings.stop_score, 0, 1, 0.49},
      {settings.stop_score, 49, 49, 0.73},
      {settings.stop_score, 50, 149, 0.0},
      {settings.min_score_high_capacity, 0, 5, 0.29},
      {settings.min_score_high_capacity, 66, 71, 0.40},
      {settings.min_score_high_capacity, 72, 80, 0.41},
      {settings.min_score_high_capacity, 81, 86, 0.42},
      {settings.min_score_high_capacity, 147, 149, 0.53},
      {settings.stop_score_high_capacity, 0, 5, 0.49},
      {settings.stop_score_high_capacity, 120, 122, 0.68},
      {settings.stop_score_high_capacity, 147, 149, 0.73},
  };
  // The comparison is exact, so a stored value must be the very double that the decimal literal
  // gives; a rule that accumulates rounding errors would fail.
  for (const Row& c : cases)
    for (unsigned n = c.from; n <= c.to; ++n) EXPECT_EQ(c.row[n], c.value) << "index " << n;
}

TEST_F(ConfigTest, DefaultsThatTheProgramsAndTheFrontEndShare) {
  EXPECT_EQ(settings.density, 1.0);
  EXPECT_EQ(settings.aggressiveness, 1.5);
  EXPECT_EQ(settings.aggressiveness_high_capacity, 1.0);
  // This is a factor, not a percentage: 1.0015 stands for 0.15 %.
  EXPECT_EQ(settings.time_stretch, 1.0015);
  EXPECT_EQ(settings.max_payload_bytes, 120u);
  EXPECT_STREQ(settings.tmp_file, "snvl_ffmpeg_tmp.wav");
  // Null means that no path was given, which differs from an empty text.
  EXPECT_EQ(settings.cache_dir, nullptr);
  EXPECT_EQ(settings.ffmpeg_path, nullptr);
  // The first six edges are 590 apart and the remaining places are zero. High capacity mode fills
  // the last place too.
  const uint32_t edges[kBandEdgeCount] = {1000, 1590, 2180, 2770, 3360, 3950, 0, 0, 0, 0, 0, 0};
  for (unsigned i = 0; i < kBandEdgeCount; ++i) EXPECT_EQ(settings.band_edges[i], edges[i]) << i;
}

TEST_F(ConfigTest, RecognisesEachSetsOwnSwitchesOnly) {
  struct Case {
    const char* argument;
    // The expected return value for each switch set: 1 when the argument is recognised, 0 when it
    // is not.
    int embedder;
    int decoder;
  };
  // Three ways of matching are told apart. Whole words ignore case and allow nothing after them,
  // prefixes with a value need their exact case and the equals sign, and word prefixes accept any
  // ending. A prefix with an empty value, such as -tmp_file=, still counts as recognised.
  const Case cases[] = {
      {"-high_capacity", 1, 1},
      {"-HIGH_Capacity", 1, 1},
      {"-NOSPLASH", 1, 1},
      {"-silent", 1, 1},
      {"-show_time", 1, 1},
      {"-Show_Ram", 1, 1},
      {"-silentx", 0, 0},  // whole words take nothing after them
      {"-density=1.2", 1, 1},
      {"-Density=1.2", 0, 0},  // prefixes are case-sensitive
      {"-density", 0, 0},
      {"-aggressiveness=2", 1, 1},
      {"-8bit", 1, 0},
      {"-16BIT", 1, 0},
      {"-64bit", 1, 0},
      {"-12bit", 0, 0},
      {"-skip_first=3", 1, 0},
      {"-skip_last=3", 1, 0},
      {"-cache_dir=/tmp", 1, 0},
      {"-time_stretch=1", 0, 1},
      {"-fast_scan", 0, 1},
      {"-fast_scanning", 0, 0},
      {"-show_candidates", 0, 1},
      {"-show_candidates_detailed", 0, 1},
      {"-slice_length=10", 0, 1},
      {"-slice_length", 0, 0},
      {"-slice_step", 0, 0},
      {"-stop_on_found", 0, 1},
      {"-stop_on_foundXYZ", 0, 1},  // word-prefix switches ignore what follows
      {"-Stop_on_found", 0, 0},
      {"-fast_tempo_only", 0, 1},
      {"-slow_tempo_only=yes", 0, 1},
      {"-allow_not_reliable", 0, 1},
      {"-fast_calcs", 0, 1},
      {"-ffmpeg_path=/usr/bin/ffmpeg", 0, 1},
      {"-tmp_file=", 0, 1},
      {"-", 0, 0},
      {"--silent", 0, 0},
      {"-5", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(settings_parse_option(c.argument, kSwitchSetEmbedder), c.embedder) << c.argument;
    EXPECT_EQ(settings_parse_option(c.argument, kSwitchSetDecoder), c.decoder) << c.argument;
    // Some switches have lasting effects, for example scaling the score rows, so each case starts
    // again from the defaults.
    settings_reset();
  }
}

TEST_F(ConfigTest, SwitchesSetTheirFieldsInArgumentOrder) {
  struct Case {
    const char* name;
    int set;
    std::vector<const char*> arguments;
    // Runs after all arguments of the case have been parsed and reads the global settings.
    std::function<void()> check;
  };
  // Time stretch is given in percent and stored as a factor: 0.15 becomes 1 + 0.15 / 100 = 1.0015.
  // A value of 60 is stored as 1.6 although the help gives 50 as the upper limit, so the parser
  // does not check the range itself.
  const Case cases[] = {
      {"time stretch in percent", kSwitchSetDecoder, {"-time_stretch=0.15"},
       [] { EXPECT_DOUBLE_EQ(settings.time_stretch, 1.0015); }},
      {"time stretch out of range is kept for the check", kSwitchSetDecoder, {"-time_stretch=60"},
       [] { EXPECT_DOUBLE_EQ(settings.time_stretch, 1.6); }},
      {"density that is no number reads 0", kSwitchSetEmbedder, {"-density=abc"},
       [] { EXPECT_EQ(settings.density, 0.0); }},
      {"number with trailing text", kSwitchSetDecoder, {"-density=0.7xyz"},
       [] { EXPECT_EQ(settings.density, 0.7); }},
      {"later switch wins", kSwitchSetEmbedder, {"-density=0.7", "-density=1.3"},
       [] { EXPECT_EQ(settings.density, 1.3); }},
      {"slice step alone", kSwitchSetDecoder, {"-slice_step=10"},
       [] {
         // Either slice switch turns slicing on, even when the other one is missing.
         EXPECT_EQ(settings.slicing, 1u);
         EXPECT_EQ(settings.slice_length, 20.0);
         EXPECT_EQ(settings.slice_step, 10.0);
       }},
      {"slice length alone", kSwitchSetDecoder, {"-slice_length=30"},
       [] {
         EXPECT_EQ(settings.slicing, 1u);
         EXPECT_EQ(settings.slice_length, 30.0);
         // With only a length of 30 given, the step is 15, half of it.
         EXPECT_EQ(settings.slice_step, 15.0);
       }},
      {"slice length then step", kSwitchSetDecoder, {"-slice_length=30", "-slice_step=5"},
       [] {
         EXPECT_EQ(settings.slice_length, 30.0);
         EXPECT_EQ(settings.slice_step, 5.0);
       }},
      {"slice step then length", kSwitchSetDecoder, {"-slice_step=5", "-slice_length=30"},
       [] {
         // Same result as in the opposite order: a length that comes later must not replace the
         // explicit step of 5 with 15.
         EXPECT_EQ(settings.slice_length, 30.0);
         EXPECT_EQ(settings.slice_step, 5.0);
       }},
      {"decoder high capacity", kSwitchSetDecoder, {"-high_capacity"},
       [] {
         EXPECT_EQ(settings.high_capacity, 1u);
         // The mode brings its own default, 1.0 in place of 1.5, but a value given by
         // -aggressiveness wins on either side of it. The parser therefore has to remember that
         // the value was given; comparing numbers would not be enough.
         EXPECT_EQ(settings.aggressiveness, 1.0);
         for (unsigned i = 0; i < kBandEdgeCount; ++i)
           EXPECT_EQ(settings.band_edges[i], settings.band_edges_high_capacity[i]);
         EXPECT_EQ(settings.band_edges[11], 7890u);
         // Index 5 is 0.31 in the normal row and 0.29 in the high capacity row, and index 120 is
         // zero in the normal row. Both show that the decoder has switched rows.
         EXPECT_EQ(settings.min_score[5], 0.29);
         EXPECT_EQ(settings.min_score[120], 0.48);
         EXPECT_EQ(settings.stop_score[120], 0.68);
       }},
      {"embedder high capacity keeps the score rows", kSwitchSetEmbedder, {"-high_capacity"},
       [] {
         EXPECT_EQ(settings.aggressiveness, 1.0);
         EXPECT_EQ(settings.band_edges[11], 7890u);
         // Still the zero of the normal row: in the embedder set the switch changes the band edges
         // but not the scores.
         EXPECT_EQ(settings.min_score[120], 0.0);
       }},
      {"aggressiveness before high capacity is kept", kSwitchSetEmbedder, {"-aggressiveness=2", "-high_capacity"},
       [] { EXPECT_EQ(settings.aggressiveness, 2.0); }},
      {"aggressiveness after high capacity replaces its default", kSwitchSetDecoder,
       {"-high_capacity", "-aggressiveness=2.5"}, [] { EXPECT_EQ(settings.aggressiveness, 2.5); }},
      {"allow not reliable scales every row", kSwitchSetDecoder, {"-allow_not_reliable"},
       [] {
         // All four rows are scaled, including the high capacity ones that are not in use yet.
         // That makes the order of the two switches irrelevant: the row is either scaled and then
         // copied, or copied and then scaled, and index 120 ends at 0.48 * 0.4 both times. Each
         // further use multiplies by 0.4 again.
         EXPECT_EQ(settings.min_score[4], 0.31 * 0.4);
         EXPECT_EQ(settings.stop_score[49], 0.73 * 0.4);
         EXPECT_EQ(settings.min_score_high_capacity[147], 0.53 * 0.4);
         EXPECT_EQ(settings.stop_score_high_capacity[0], 0.49 * 0.4);
       }},
      {"allow not reliable twice scales twice", kSwitchSetDecoder, {"-allow_not_reliable", "-allow_not_reliable"},
       [] { EXPECT_EQ(settings.min_score[4], 0.31 * 0.4 * 0.4); }},
      {"allow not reliable before high capacity", kSwitchSetDecoder, {"-allow_not_reliable", "-high_capacity"},
       [] { EXPECT_EQ(settings.min_score[120], 0.48 * 0.4); }},
      {"allow not reliable after high capacity", kSwitchSetDecoder, {"-high_capacity", "-allow_not_reliable"},
       [] { EXPECT_EQ(settings.min_score[120], 0.48 * 0.4); }},
      {"fast scan copies the fast values", kSwitchSetDecoder, {"-fast_scan"},
       [] {
         // Besides setting the flag, the switch replaces two search values, so clearing the flag
         // alone would not undo it.
         EXPECT_EQ(settings.fast_scan, 1u);
         EXPECT_EQ(settings.max_payload_candidates, 128u);
         EXPECT_EQ(settings.sync_variance_factor, 1.8);
       }},
      {"tempo and calculation switches", kSwitchSetDecoder,
       {"-fast_tempo_only", "-slow_tempo_only", "-fast_calcs", "-stop_on_found", "-show_candidates"},
       [] {
         // The two tempo switches do not cancel each other; given together they leave both
         // searches off.
         EXPECT_EQ(settings.slow_tempo_search, 0u);
         EXPECT_EQ(settings.fast_tempo_search, 0u);
         EXPECT_EQ(settings.fast_calcs, 1u);
         EXPECT_EQ(settings.stop_on_found, 1u);
         EXPECT_EQ(settings.show_candidates, 1u);
         // The plain switch must not turn on the detailed list, although the detailed switch
         // begins with the same text.
         EXPECT_EQ(settings.show_candidates_detailed, 0u);
       }},
      {"flags", kSwitchSetEmbedder, {"-nosplash", "-SILENT", "-show_time", "-show_ram"},
       [] {
         EXPECT_EQ(settings.nosplash, 1u);
         EXPECT_EQ(settings.silent, 1u);
         EXPECT_EQ(settings.show_time, 1u);
         EXPECT_EQ(settings.show_ram, 1u);
       }},
      {"sample size, last one wins", kSwitchSetEmbedder, {"-8bit", "-24bit"},
       [] { EXPECT_EQ(settings.output_sample_bytes, 3u); }},
      {"skips", kSwitchSetEmbedder, {"-skip_first=1.5", "-skip_last=2"},
       [] {
         EXPECT_EQ(settings.skip_first, 1.5);
         EXPECT_EQ(settings.skip_last, 2.0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed at the start of each case, because the effects of the previous one would otherwise
    // add up.
    settings_reset();
    parse_all(c.arguments, c.set);
    c.check();
  }
}

// The settings keep pointers into the argument text rather than copies, so an argument has to live
// as long as the settings are used. Named arrays are used here so that the addresses can be
// compared.
TEST_F(ConfigTest, TextValuesPointIntoTheArgument) {
  const char cache[] = "-cache_dir=/var/cache/snvl";
  const char ffmpeg[] = "-ffmpeg_path=/opt/ff mpeg";
  const char tmp[] = "-tmp_file=";
  parse_all({cache}, kSwitchSetEmbedder);
  // The second call adds to the first: cache_dir belongs to the embedder set, the other two to the
  // decoder set, and nothing is reset in between.
  parse_all({ffmpeg, tmp}, kSwitchSetDecoder);
  EXPECT_EQ(settings.cache_dir, cache + strlen("-cache_dir="));
  EXPECT_EQ(settings.ffmpeg_path, ffmpeg + strlen("-ffmpeg_path="));
  // An empty value points at the terminating zero and is not null, so it can be told from a switch
  // that was never given.
  EXPECT_EQ(settings.tmp_file, tmp + strlen(tmp));
  EXPECT_STREQ(settings.tmp_file, "");
}

TEST_F(ConfigTest, ResetRestoresDefaultsAndForgetsGivenAggressiveness) {
  parse_all({"-aggressiveness=2.5", "-density=0.7", "-allow_not_reliable", "-tmp_file=x.wav"}, kSwitchSetDecoder);
  settings_reset();
  EXPECT_EQ(settings.density, 1.0);
  EXPECT_EQ(settings.min_score[4], 0.31);
  EXPECT_STREQ(settings.tmp_file, "snvl_ffmpeg_tmp.wav");
  // If the reset restored the number but not the note that it had been given, the mode would keep
  // 1.5 here instead of setting 1.0.
  parse_all({"-high_capacity"}, kSwitchSetDecoder);
  EXPECT_EQ(settings.aggressiveness, 1.0);
}

TEST(MatchSwitchPrefix, GivesTheTextAfterACaseSensitivePrefix) {
  const char argument[] = "-density=0.7";
  // The prefix has 9 characters, so the result points at "0.7".
  EXPECT_EQ(match_switch_prefix(argument, "-density="), argument + 9);
  // When the prefix is the whole argument, the result is its terminating zero, not null.
  EXPECT_EQ(match_switch_prefix(argument, "-density=0.7"), argument + 12);
  EXPECT_EQ(match_switch_prefix(argument, "-Density="), nullptr);
  // The argument ends before the prefix does, and the comparison must stop there.
  EXPECT_EQ(match_switch_prefix("-dens", "-density="), nullptr);
  EXPECT_EQ(match_switch_prefix("", "-x"), nullptr);
}

TEST_F(ConfigTest, OptionHelpShowsCurrentValues) {
  // The numbers shown as defaults are the current settings, so changed values have to appear in
  // the text below.
  parse_all({"-density=0.7", "-time_stretch=0.5", "-tmp_file=other.wav"}, kSwitchSetDecoder);
  std::string decoder = capture_stdout([] { print_option_help(kModeDecoder); });
  EXPECT_TRUE(has_line(decoder, "                          range: 0.5 - 1.5, default: 0.7")) << decoder;
  // The stored factor 1.005 is turned back into percent for display.
  EXPECT_TRUE(has_line(decoder, "                          range: 0.00 - 50.00, default: 0.50")) << decoder;
  // This default is fixed text: it stays the same although tmp_file was set to other.wav above.
  EXPECT_TRUE(has_line(decoder, "                          (default: snvl_ffmpeg_tmp.wav)")) << decoder;
  EXPECT_TRUE(has_line(decoder, "  -time_stretch=<value>   define maximal factor for time-stretched audio analysis "
                                "(in %)"));
  EXPECT_EQ(decoder.substr(decoder.size() - 3), ".\n\n");

  // Without a reset the values of the decoder part would still show in the embedder help.
  settings_reset();
  parse_all({"-high_capacity", "-density=1.2"}, kSwitchSetEmbedder);
  std::string embedder = capture_stdout([] { print_option_help(kModeEmbedder); });
  EXPECT_TRUE(has_line(embedder, "                          default: 1.2 (normal)")) << embedder;
  // Both numbers are 1.0 because -high_capacity has replaced the normal value of 1.5 with its own
  // default.
  EXPECT_TRUE(has_line(embedder, "                          default: 1.0 (normal mode), 1.0 (high capacity mode)"))
      << embedder;
}

TEST_F(ConfigTest, DecoderUsageEndsTheRunEmbedderUsageReturns) {
  std::string decoder;
  try {
    // When the call raises, there is no return value to read, so the captured text is delivered
    // through the second argument.
    capture_stdout([] { print_usage(kModeDecoder); }, &decoder);
    // Reached only if the decoder usage comes back instead of raising.
    ADD_FAILURE() << "decoder usage returned";
  } catch (const RaisedError& e) {
    // Code 999 ends a run quietly: end_run_with_code turns it into status 0 and prints nothing.
    EXPECT_EQ(e.code, 999u);
  }
  EXPECT_EQ(lines_of(decoder).front(), "Usage:   snvl_dec <infile.wav> <expected payload size (bytes)> {options}");
  std::string embedder = capture_stdout([] { print_usage(kModeEmbedder); });
  EXPECT_EQ(lines_of(embedder).front(),
            "Usage:   snvl_enc <infile.wav> <outfile.wav> <hex watermark payload> {options}");
  // The usage text is followed by the complete option help.
  std::string help = capture_stdout([] { print_option_help(kModeEmbedder); });
  // Compares the tail of the usage text. If the help were longer than the usage, the unsigned
  // start would wrap around and substr would throw.
  EXPECT_EQ(embedder.substr(embedder.size() - help.size()), help);
}

TEST_F(ConfigTest, BannerLayoutAndSilence) {
  const std::string rule(75, '-');
  for (int mode : {kModeEmbedder, kModeDecoder}) {
    std::vector<std::string> lines = lines_of(capture_stdout([mode] { print_splash(mode); }));
    // ASSERT is needed here because the lines are indexed up to 5 below.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], rule);
    EXPECT_EQ(lines[5], rule);
    const std::string version = "v0.08.22, 10-Apr-2012, Linux x64";
    // Guards the subtraction in the next check, which is unsigned and would wrap for a shorter
    // line.
    ASSERT_GT(lines[1].size(), version.size());
    EXPECT_EQ(lines[1].substr(lines[1].size() - version.size()), version);
    for (const std::string& line : lines) EXPECT_LE(line.size(), rule.size()) << line;
    // Searching backwards from position 0 can match at the very start only, so this tests how the
    // line begins.
    EXPECT_EQ(lines[4].rfind(mode == kModeDecoder ? "snvl_dec" : "snvl_enc", 0), 0u) << lines[4];
  }
  // With -silent not even the rules or an empty line may be printed.
  parse_all({"-silent"}, kSwitchSetEmbedder);
  EXPECT_EQ(capture_stdout([] { print_splash(kModeEmbedder); }), "");
}

TEST_F(ConfigTest, ErrorMessages) {
  struct Case {
    uint32_t code;
    const char* line;
  };
  // Code 0 prints nothing at all. Codes without a text of their own, such as 12 or 104, still
  // print the number followed by an empty message, while 100 to 103 share one general message.
  const Case cases[] = {
      {0, ""},
      {1, "ERROR (1): could not allocate memory\n"},
      {2, "ERROR (2): input file cannot be read or does not exist\n"},
      {3,
       "ERROR (3): unrecognized command line parameter; run the program without parameters for the exact syntax\n"},
      {5,
       "ERROR (5): input file conversion error: could not run FFmpeg, or the file cannot be converted into wave, or "
       "error occurred during the file conversion\n"},
      {6, "ERROR (6): could not read converted file (created by FFmpeg)\n"},
      {7, "ERROR (7): input audio file is too short\n"},
      {8,
       "ERROR (8): input wave should be sampled at 192000, 176400, 96000, 88200, 48000, 44100, 32000, 22050, 16000, "
       "11025, 8000 Hz\n"},
      {9, "ERROR (9): the audio stream is too short: less than 5 copies of the watermark fit into\n"},
      {10, "ERROR (10): could not write the output file\n"},
      {11, "ERROR (11): specified watermark payload size is too long. Supported sizes are up to 120 bytes.\n"},
      {12, "ERROR (12): \n"},
      {13,
       "ERROR (13): cannot extract watermark from audio stream with sampling rate lower than 16 KHz in 'high "
       "capacity' mode\n"},
      {14,
       "ERROR (14): cannot embed watermark into audio stream with sampling rate lower than 16 KHz in 'high "
       "capacity' mode\n"},
      {15, "ERROR (15): expected payload size should be specified in bytes\n"},
      {16, "ERROR (16): specified payload size exceeds supported range\n"},
      {17, "ERROR (17): specified time stretching factor value is not supported\n"},
      {18, "ERROR (18): specified aggressiveness value is not supported\n"},
      {19, "ERROR (19): specified density value is not supported\n"},
      {20, "ERROR (20): name of temporary audio file for FFmpeg cannot be empty\n"},
      {21, "ERROR (21): specified hexadecimal watermark payload is invalid\n"},
      {22, "ERROR (22): source and watermarked files cannot be the same\n"},
      {23, "ERROR (23): \n"},
      {24, "ERROR (24): watermark payload should be specified; should be of integer number of bytes\n"},
      {25,
       "ERROR (25): cannot operate with watermark payloads exceeding 30 bytes in 'normal' mode. Use 'high capacity' "
       "mode\n"},
      {26, "ERROR (26): \n"},
      {27, "ERROR (27): input file should be standard RIFF wave PCM\n"},
      {28, "ERROR (28): incorrect slicing parameter value\n"},
      {29, "ERROR (29): cannot search watermarks with chosen slice length (too short)\n"},
      {50, "ERROR (50): \n"},
      {100, "ERROR (100): unexpected error occurred\n"},
      {101, "ERROR (101): unexpected error occurred\n"},
      {102, "ERROR (102): unexpected error occurred\n"},
      {103, "ERROR (103): unexpected error occurred\n"},
      {104, "ERROR (104): \n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(capture_stdout([&c] { print_error_message(c.code); }), c.line) << "code " << c.code;
}

TEST(HelpSwitch, OnlyTheThreeExactSpellings) {
  // Unlike -silent, these are compared with their case, and nothing may follow them.
  for (const char* yes : {"-h", "-help", "-?"}) EXPECT_TRUE(is_help_switch(yes)) << yes;
  for (const char* no : {"-H", "-HELP", "-hx", "-help=1", "--help", "-", "h", ""})
    EXPECT_FALSE(is_help_switch(no)) << no;
}

TEST(ClosedRange, BoundsIncludedNotANumberFails) {
  EXPECT_TRUE(in_closed_range(0.5, 0.5, 1.5));
  EXPECT_TRUE(in_closed_range(1.5, 0.5, 1.5));
  EXPECT_FALSE(in_closed_range(0.49999, 0.5, 1.5));
  // Comparisons with NaN are false, so the range test must ask whether the value lies inside.
  // Asking whether it lies outside and negating the answer would accept NaN.
  EXPECT_FALSE(in_closed_range(NAN, 0.5, 1.5));
  EXPECT_FALSE(in_closed_range(INFINITY, 0.5, 1.5));
}

using RunEndTest = ::testing::Test;

TEST_F(RunEndTest, CatchPointReleasesRealVectorsAndPrintsTheLine) {
  // The pointer is dropped on purpose: the vector can still be reached through the registry, and
  // ending the run has to release it from there.
  real_vector_new(10);
  int status = -1;
  EXPECT_EQ(capture_stdout([&status] { status = end_run_with_code(999); }), "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(real_vector_newest(), nullptr);
  real_vector_new(10);
  // Any vectors still registered must be released on the error path as well, and the code itself
  // becomes the status.
  EXPECT_EQ(capture_stdout([&status] { status = end_run_with_code(19); }),
            "ERROR (19): specified density value is not supported\n");
  EXPECT_EQ(status, 19);
  EXPECT_EQ(real_vector_newest(), nullptr);
}

TEST_F(RunEndTest, StatisticsLines) {
  // Peak of 1.5 MiB of samples rounds half away from zero to 2.
  RealVector* v = real_vector_new(static_cast<uint32_t>(1.5 * 1048576 / sizeof(Real)));
  // Freed before anything is printed, since the statistics report the peak and not the present
  // use. The expected 2 needs a run in which no larger peak came earlier.
  real_vector_free(&v);
  auto statistics = [] { return capture_stdout([] { print_run_statistics(processor_time_us()); }); };
  // Neither statistics switch has been given yet, so nothing is printed.
  EXPECT_EQ(statistics(), "");
  parse_all({"-show_ram"}, kSwitchSetEmbedder);
  EXPECT_EQ(statistics(), "Peak RAM consumed for signal vectors: 2 Mb\n");
  // The memory switch from above is still set, so both lines appear, the time first.
  parse_all({"-show_time"}, kSwitchSetEmbedder);
  const std::string both = statistics();
  EXPECT_EQ(both.rfind("Done in ", 0), 0u) << both;
  // The elapsed time varies from run to run, so only the text around it is compared.
  EXPECT_NE(both.find(" sec.\nPeak RAM consumed for signal vectors: 2 Mb\n"), std::string::npos) << both;
  // Silence overrides both statistics switches, which remain set.
  parse_all({"-silent"}, kSwitchSetEmbedder);
  EXPECT_EQ(statistics(), "");
}

// Random argument texts, biased towards the switch names, must neither crash
// nor read outside the argument; text values must point into it.
TEST_F(ConfigTest, ParserSurvivesRandomArguments) {
  // Pieces are joined at random, so a prefix such as -density= can be followed by nan, inf, a
  // number near the limits of a double or one too long for an integer.
  static const char* const fragments[] = {
      "-high_capacity", "-density=", "-aggressiveness=", "-time_stretch=", "-slice_length=", "-slice_step=",
      "-cache_dir=", "-ffmpeg_path=", "-tmp_file=", "-stop_on_found", "-allow_not_reliable", "-fast_scan",
      "-silent", "-8bit", "-64bit", "-show_candidates", "-skip_first=", "1e308", "-1e-320", "nan", "inf",
      "0x1p-1074", "999999999999999999999", "=", "-", "",
  };
  // A fixed seed gives the same sequence on each run, so a failing round can be repeated.
  std::mt19937 random(20240611);
  auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> arguments;
    const size_t count = 1 + pick(6);
    for (size_t i = 0; i < count; ++i) {
      std::string argument = "-";
      // Zero to three parts; with none the argument is a bare dash.
      const size_t parts = pick(4);
      for (size_t p = 0; p < parts; ++p) {
        if (pick(2)) {
          argument += fragments[pick(sizeof fragments / sizeof fragments[0])];
        } else {
          const size_t bytes = pick(12);
          // Bytes run from 1 to 255. A zero byte would end the C string early and hide the rest
          // from the parser.
          for (size_t b = 0; b < bytes; ++b) argument += static_cast<char>(1 + pick(255));
        }
      }
      // About one argument in eight is cut short, which gives broken switch names and, at length
      // 0, an empty argument.
      if (pick(8) == 0 && argument.size() > 1) argument.resize(pick(argument.size()));
      arguments.push_back(argument);
    }
    const int set = static_cast<int>(pick(2));
    // Also drops pointers into the strings of the previous round, which no longer exist.
    settings_reset();
    // Parsing starts after the list is complete. Adding strings later could move them and leave
    // the stored pointers dangling.
    for (const std::string& argument : arguments) {
      const int result = settings_parse_option(argument.c_str(), set);
      ASSERT_TRUE(result == 0 || result == 1);
    }
    for (const char* text : {settings.cache_dir, settings.ffmpeg_path, settings.tmp_file}) {
      // A null pointer or the default file name did not come from an argument, so there is nothing
      // to locate.
      if (!text || strcmp(text, "snvl_ffmpeg_tmp.wav") == 0) continue;
      bool inside = false;
      // The end of the string is included, because an empty value points at its terminating zero.
      for (const std::string& argument : arguments)
        inside = inside || (text >= argument.c_str() && text <= argument.c_str() + argument.size());
      EXPECT_TRUE(inside);
    }
    // The help prints whatever values the switches left behind.
    capture_stdout([set] { print_option_help(set == kSwitchSetDecoder ? kModeDecoder : kModeEmbedder); });
  }
}
