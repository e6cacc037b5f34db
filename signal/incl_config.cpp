#include "incl_config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "incl_int_func.h"
#include "incl_real_func.h"
#include "incl_utils.h"

const char* const kDefaultTmpFile = "snvl_ffmpeg_tmp.wav";

namespace {

// Score rows hold the decimal values of their rules: whole hundredths divided
// once, so that 0.31 is the same double as the literal 0.31.
double hundredths(unsigned h) { return h / 100.0; }

unsigned min_score_hundredths(unsigned n) {
  if (n <= 23) return 29 + n / 2;
  if (n <= 26) return 41;
  if (n <= 49) return 41 + (n - 25) / 2;
  return 0;
}

unsigned min_score_high_capacity_hundredths(unsigned n) {
  if (n <= 71) return 29 + n / 6;
  if (n <= 80) return 41;
  return 42 + (n - 81) / 6;
}

Settings settings_defaults() {
  Settings s{};
  s.high_capacity = 0;
  s.reference_rate = 44100;
  s.block_length_base = 6000;
  s.max_shift_base = 192;
  s.fade_length_base = 240;
  s.skip_first = 0;
  s.skip_last = 0;
  s.slicing = 0;
  s.slice_length = 0;
  s.slice_step = 0;
  s.stop_on_found = 0;
  const uint32_t edges[kBandEdgeCount] = {1000, 1590, 2180, 2770, 3360, 3950, 0, 0, 0, 0, 0, 0};
  const uint32_t edges_hc[kBandEdgeCount] = {1000, 1590, 2220, 2850, 3480, 4110, 4740, 5370, 6000, 6630, 7260, 7890};
  memcpy(s.band_edges, edges, sizeof edges);
  memcpy(s.band_edges_high_capacity, edges_hc, sizeof edges_hc);
  s.max_payload_bytes = 120;
  s.time_stretch = 1.0015;
  s.time_stretch_min = 1.0;
  s.time_stretch_max = 1.5;
  s.slow_tempo_search = 1;
  s.fast_tempo_search = 1;
  s.fast_scan = 0;
  s.sync_group_size = 144;
  s.sync_group_size_fast = 48;
  s.sync_variance_factor = 1.5;
  s.sync_variance_factor_fast = 1.8;
  s.sync_candidate_budget = 6;
  s.max_payload_candidates = 9999;
  s.max_payload_candidates_fast = 128;
  s.fast_calcs = 0;
  s.allow_not_reliable = 0;
  s.early_stop = 1;
  for (unsigned n = 0; n < kScoreRowSize; ++n) {
    unsigned normal = min_score_hundredths(n);
    unsigned high = min_score_high_capacity_hundredths(n);
    s.min_score[n] = hundredths(normal);
    s.stop_score[n] = n <= 49 ? hundredths(normal + 20) : 0.0;
    s.min_score_high_capacity[n] = hundredths(high);
    s.stop_score_high_capacity[n] = hundredths(high + 20);
  }
  s.equal_text_bonus = 0.03;
  s.show_candidates = 0;
  s.show_candidates_detailed = 0;
  s.output_sample_bytes = 0;
  s.nosplash = 0;
  s.show_time = 0;
  s.show_ram = 0;
  s.density = 1.0;
  s.density_min = 0.5;
  s.density_max = 1.5;
  s.aggressiveness = 1.5;
  s.aggressiveness_min = 1.0;
  s.aggressiveness_max = 3.0;
  s.aggressiveness_high_capacity = 1.0;
  s.silent = 0;
  s.ffmpeg_path = nullptr;
  s.cache_dir = nullptr;
  s.tmp_file = kDefaultTmpFile;
  return s;
}

// Parser state beside the record: an explicit -aggressiveness= survives a
// later -high_capacity.
uint32_t aggressiveness_given = 0;

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whole-word match regardless of the case of ASCII letters.
bool is_word(const char* argument, const char* word) {
  for (; *argument && *word; ++argument, ++word)
    if (ascii_lower(*argument) != ascii_lower(*word)) return false;
  return *argument == *word;
}

// Reads the number after a prefix; text that is no number reads as 0.
bool number_after(const char* argument, const char* prefix, double* value) {
  const char* rest = match_switch_prefix(argument, prefix);
  if (!rest) return false;
  *value = strtod(rest, nullptr);
  return true;
}

bool text_after(const char* argument, const char* prefix, const char** value) {
  const char* rest = match_switch_prefix(argument, prefix);
  if (!rest) return false;
  *value = rest;
  return true;
}

void set_high_capacity() {
  settings.high_capacity = 1;
  if (!aggressiveness_given) settings.aggressiveness = settings.aggressiveness_high_capacity;
  memcpy(settings.band_edges, settings.band_edges_high_capacity, sizeof settings.band_edges);
}

// Flags shared by both switch sets plus the decoder's listing flags.
bool parse_flag(const char* argument, bool decoder) {
  struct Flag {
    const char* word;
    uint32_t Settings::*field;
    bool decoder_only;
  };
  static const Flag flags[] = {
      {"-nosplash", &Settings::nosplash, false},
      {"-silent", &Settings::silent, false},
      {"-show_time", &Settings::show_time, false},
      {"-show_ram", &Settings::show_ram, false},
      {"-show_candidates", &Settings::show_candidates, true},
      {"-show_candidates_detailed", &Settings::show_candidates_detailed, true},
  };
  for (const Flag& flag : flags) {
    if ((decoder || !flag.decoder_only) && is_word(argument, flag.word)) {
      settings.*flag.field = 1;
      return true;
    }
  }
  return false;
}

int parse_embedder_option(const char* argument) {
  if (is_word(argument, "-high_capacity")) {
    set_high_capacity();
    return 1;
  }
  if (parse_flag(argument, false)) return 1;
  static const struct {
    const char* word;
    uint32_t bytes;
  } sample_sizes[] = {{"-8bit", 1}, {"-16bit", 2}, {"-24bit", 3}, {"-32bit", 4}, {"-64bit", 8}};
  for (const auto& size : sample_sizes) {
    if (is_word(argument, size.word)) {
      settings.output_sample_bytes = size.bytes;
      return 1;
    }
  }
  if (number_after(argument, "-aggressiveness=", &settings.aggressiveness)) {
    aggressiveness_given = 1;
    return 1;
  }
  if (number_after(argument, "-density=", &settings.density)) return 1;
  if (number_after(argument, "-skip_first=", &settings.skip_first)) return 1;
  if (number_after(argument, "-skip_last=", &settings.skip_last)) return 1;
  if (text_after(argument, "-cache_dir=", &settings.cache_dir)) return 1;
  return 0;
}

int parse_decoder_option(const char* argument) {
  double number = 0;
  if (is_word(argument, "-high_capacity")) {
    set_high_capacity();
    memcpy(settings.min_score, settings.min_score_high_capacity, sizeof settings.min_score);
    memcpy(settings.stop_score, settings.stop_score_high_capacity, sizeof settings.stop_score);
    return 1;
  }
  if (number_after(argument, "-time_stretch=", &number)) {
    settings.time_stretch = number * 0.01 + 1;  // given in percent
    return 1;
  }
  if (is_word(argument, "-fast_scan")) {
    settings.fast_scan = 1;
    settings.max_payload_candidates = settings.max_payload_candidates_fast;
    settings.sync_variance_factor = settings.sync_variance_factor_fast;
    return 1;
  }
  if (parse_flag(argument, true)) return 1;
  if (number_after(argument, "-aggressiveness=", &settings.aggressiveness)) {
    aggressiveness_given = 1;
    return 1;
  }
  if (number_after(argument, "-density=", &settings.density)) return 1;
  if (number_after(argument, "-slice_length=", &number)) {
    settings.slicing = 1;
    settings.slice_length = number;
    if (settings.slice_step == 0) settings.slice_step = number * 0.5;
    return 1;
  }
  if (number_after(argument, "-slice_step=", &number)) {
    settings.slicing = 1;
    settings.slice_step = number;
    if (settings.slice_length == 0) settings.slice_length = 2 * number;
    return 1;
  }
  if (match_switch_prefix(argument, "-stop_on_found")) {
    settings.stop_on_found = 1;
    return 1;
  }
  if (text_after(argument, "-ffmpeg_path=", &settings.ffmpeg_path)) return 1;
  if (text_after(argument, "-tmp_file=", &settings.tmp_file)) return 1;
  if (match_switch_prefix(argument, "-fast_tempo_only")) {
    settings.slow_tempo_search = 0;
    return 1;
  }
  if (match_switch_prefix(argument, "-slow_tempo_only")) {
    settings.fast_tempo_search = 0;
    return 1;
  }
  if (match_switch_prefix(argument, "-allow_not_reliable")) {
    double* rows[] = {settings.min_score, settings.stop_score, settings.min_score_high_capacity,
                      settings.stop_score_high_capacity};
    for (double* row : rows)
      for (unsigned n = 0; n < kScoreRowSize; ++n) row[n] *= 0.4;
    settings.allow_not_reliable = 1;
    return 1;
  }
  if (match_switch_prefix(argument, "-fast_calcs")) {
    settings.fast_calcs = 1;
    return 1;
  }
  return 0;
}

}  // namespace

Settings settings = settings_defaults();

void settings_reset() {
  settings = settings_defaults();
  aggressiveness_given = 0;
}

const char* match_switch_prefix(const char* argument, const char* prefix) {
  size_t length = strlen(prefix);
  return strncmp(argument, prefix, length) == 0 ? argument + length : nullptr;
}

int settings_parse_option(const char* argument, int switch_set) {
  return switch_set == kSwitchSetEmbedder ? parse_embedder_option(argument) : parse_decoder_option(argument);
}

bool is_help_switch(const char* argument) {
  return strcmp(argument, "-h") == 0 || strcmp(argument, "-help") == 0 || strcmp(argument, "-?") == 0;
}

void walk_arguments(int argc, char** argv, int mode, int switch_set,
                    void (*take_positional)(const char* argument, unsigned* count)) {
  // In decoder mode print_usage raises kNormalEnd itself.
  if (argc < 3) {
    print_splash(mode);
    print_usage(mode);
    raise_error(kNormalEnd);
  }
  unsigned positional = 0;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument[0] == '-') {
      if (is_help_switch(argument)) {
        print_usage(mode);
        raise_error(kNormalEnd);
      }
      if (!settings_parse_option(argument, switch_set)) raise_error(kUnrecognizedParameter);
    } else {
      take_positional(argument, &positional);
    }
  }
  if (!settings.nosplash) print_splash(mode);
}

bool in_closed_range(double value, double lo, double hi) { return value >= lo && value <= hi; }

void print_run_statistics(uint64_t start_us) {
  if (settings.silent) return;
  if (settings.show_time) {
    printf("Done in %.3g sec.\n", static_cast<double>(processor_time_us() - start_us) * 1e-6);
    fflush(stdout);
  }
  if (settings.show_ram) {
    printf("Peak RAM consumed for signal vectors: %d Mb\n", round_half_away(real_vector_peak_bytes() / 1048576.0));
    fflush(stdout);
  }
}

int end_run_with_code(uint32_t code) {
  real_vector_free_all();
  if (code == kRaisedNormalEnd) code = kNormalEnd;
  print_error_message(code);
  return static_cast<int>(code);
}

int run_with_catch_point(void (*run)(int, char**), int argc, char** argv) {
  try {
    run(argc, argv);
  } catch (const RaisedError& e) {
    return end_run_with_code(e.code);
  } catch (const std::bad_alloc&) {
    return end_run_with_code(kOutOfMemory);
  }
  real_vector_free_all();
  int_vector_free_all();
  return 0;
}
