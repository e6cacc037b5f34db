// The process-wide settings record of a console program, the option parser
// that fills it from the command line, and the fixed texts built from it:
// usage, option help, start-up banner and the error messages.
//
// Both programs carry the same record with the same defaults; which fields a
// program can change is decided by the switch set it hands to the parser
// (kSwitchSetEmbedder or kSwitchSetDecoder). Range checks of the values are
// the mains' job, after all arguments are parsed.
#pragma once

#include <cstdint>

#include "incl_error_codes.h"

constexpr unsigned kBandEdgeCount = 12;
constexpr unsigned kScoreRowSize = 150;  // indexed by payload size in bytes

struct Settings {
  uint32_t high_capacity;
  uint32_t reference_rate;     // Hz at which the three base lengths are given
  uint32_t block_length_base;  // samples at reference_rate, before density
  uint32_t max_shift_base;     // samples at reference_rate, before aggressiveness
  uint32_t fade_length_base;   // samples at reference_rate, before density
  uint32_t block_length;       // run time, at the processing rate
  uint32_t max_shift;          // run time
  uint32_t fade_length;        // run time
  double skip_first;           // seconds
  double skip_last;            // seconds
  uint32_t slicing;
  double slice_length;  // seconds
  double slice_step;    // seconds
  uint32_t stop_on_found;
  uint32_t band_edges[kBandEdgeCount];  // n edges bound n - 1 bands; unused entries 0
  uint32_t band_edges_high_capacity[kBandEdgeCount];
  uint32_t max_payload_bytes;
  double time_stretch;  // largest tempo factor of the sync search
  double time_stretch_min;
  double time_stretch_max;
  uint32_t slow_tempo_search;
  uint32_t fast_tempo_search;
  uint32_t fast_scan;
  uint32_t sync_group_size;
  uint32_t sync_group_size_fast;
  double sync_variance_factor;
  double sync_variance_factor_fast;
  uint32_t sync_candidate_budget;
  uint32_t max_payload_candidates;
  uint32_t max_payload_candidates_fast;
  uint32_t fast_calcs;
  uint32_t allow_not_reliable;  // a winner in doubt may be the result
  uint32_t early_stop;
  double min_score[kScoreRowSize];
  double stop_score[kScoreRowSize];
  double min_score_high_capacity[kScoreRowSize];
  double stop_score_high_capacity[kScoreRowSize];
  double equal_text_bonus;
  uint32_t show_candidates;
  uint32_t show_candidates_detailed;
  uint32_t output_sample_bytes;  // 0 = as the input
  uint32_t nosplash;
  uint32_t show_time;
  uint32_t show_ram;
  double density;
  double density_min;
  double density_max;
  double aggressiveness;
  double aggressiveness_min;
  double aggressiveness_max;
  double aggressiveness_high_capacity;
  uint32_t silent;
  const char* ffmpeg_path;  // null = the converter's default location
  const char* cache_dir;    // null = no cache
  const char* tmp_file;  // kDefaultTmpFile unless -tmp_file= was given
};

// The one record of the process; holds the defaults from the start.
extern Settings settings;

// The default of tmp_file. Without -tmp_file= the decoder makes a name of its
// own from it for every run.
extern const char* const kDefaultTmpFile;

// Restores the defaults and forgets an earlier -aggressiveness= (for tests).
void settings_reset();

constexpr int kSwitchSetDecoder = 0;
constexpr int kSwitchSetEmbedder = 1;

// 1 when the argument is a switch of the set (also when its value is not a
// number), 0 otherwise. Text values point into the argument itself.
int settings_parse_option(const char* argument, int switch_set);

// The position just past the prefix when the argument begins with it
// (case-sensitive), otherwise null.
const char* match_switch_prefix(const char* argument, const char* prefix);

// Program modes of the texts below.
constexpr int kModeEmbedder = 0;
constexpr int kModeDecoder = 1;

// Usage text and option help. In decoder mode it ends the run by raising 0.
void print_usage(int mode);
// The option list with the current values of the settings.
void print_option_help(int mode);
// The start-up banner; nothing under -silent.
void print_splash(int mode);

// "ERROR (code): " and the code's message; nothing for 0. Not flushed.
void print_error_message(uint32_t code);

// Pieces both mains share.

// Exactly "-h", "-help" or "-?" (case-sensitive).
bool is_help_switch(const char* argument);
// The walk over a program's arguments, in their order. With fewer than two after the program
// name, the banner and the usage of mode end the run. A help switch ends it with the usage alone
// (the switches before it are applied, so the usage shows their values); any other argument that
// begins with "-" goes to the option parser of switch_set (an unknown one raises
// kUnrecognizedParameter); every other one goes to take_positional with the count of those
// before it, which it advances. Then the banner, unless -nosplash.
void walk_arguments(int argc, char** argv, int mode, int switch_set,
                    void (*take_positional)(const char* argument, unsigned* count));
// lo <= value <= hi; a value that is not a number fails.
bool in_closed_range(double value, double lo, double hi);
// The -show_time and -show_ram lines after a run (none under -silent).
// start_us is the processor clock read just before the run.
void print_run_statistics(uint64_t start_us);
// The catch point: releases every real vector (integer vectors are left to
// the end of the process), turns kRaisedNormalEnd into kNormalEnd, prints the
// error line and gives the exit status.
int end_run_with_code(uint32_t code);
// A program's whole run under the catch point: a raised error or a failed
// allocation ends with its status, a run that returns frees everything and
// gives 0.
int run_with_catch_point(void (*run)(int, char**), int argc, char** argv);
