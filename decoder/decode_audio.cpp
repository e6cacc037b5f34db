/*
 * Runs one decoding from the input file to the listed candidates. The input arrives already
 * decimated, passes the checks on rate and duration, and is then searched either as a whole or
 * slice by slice. Both ways go through analyse_channels, which takes one channel after another
 * through synchronisation, demodulation and result selection, and both list and empty the
 * candidate table after each analysis. The sync candidate budget lives in the global settings, so
 * it is saved and put back around the work.
 */
#include "decode_audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dec_arguments.h"
#include "decimated_input.h"
#include "decode_geometry.h"
#include "incl_band_splitter.h"
#include "incl_config.h"
#include "incl_find_substr.h"
#include "incl_mode_layout.h"
#include "incl_platform.h"
#include "incl_rate_plan.h"
#include "incl_utils.h"
#include "input_conversion.h"
#include "result_selection.h"
#include "symbol_demodulator.h"
#include "sync_search.h"

namespace {

constexpr double kMinSliceSeconds = 3.0;
// Compared with the truncated number of copies, so 4.99 copies are too few and 5.0 are enough.
constexpr double kMinCopies = 5;

// Copies of the code word that fit into n samples at the processing rate.
double copies_in(double n) {
  // The shift and fade margins come off first, then only whole blocks count, less one. With
  // 1984500 samples, blocks of 1500 and margins of 132 together, 1322.9 becomes 1322 and then 1321
  // symbols. Working in double lets a very short input give a negative number, which fails the
  // minimum, where unsigned arithmetic would wrap.
  const double symbols =
      std::floor((n - settings.max_shift - settings.fade_length) / static_cast<double>(settings.block_length)) - 1;
  const double bits_per_symbol = mode_layout(settings.high_capacity).bits_per_block;
  int odd_word = 0;
  return bits_per_symbol * symbols / code_word_bits_for(static_cast<uint32_t>(payload_bytes), &odd_word);
}

// Looks for the watermark in samples first .. first + samples - 1 of every
// channel in turn, gathering the candidates in table; stops at the first
// channel that yields a result.
bool analyse_channels(const DecimatedInput* input, uint64_t first, uint32_t samples, const DecodeGeometry* geometry,
                      CandidateTable* table) {
  for (uint32_t c = 0; c < input->channel_count; ++c) {
    // Not printed while slicing, since the slice's time stamp is still waiting on an unfinished
    // line.
    if (!settings.silent && input->channel_count > 1 && !settings.slicing) {
      std::printf("Processing channel %d...\n", static_cast<int>(c));
      std::fflush(stdout);
    }
    // A view: slices share the samples of the whole channel.
    const RealVector view{nullptr, nullptr, samples, input->channels[c]->data + first};
    ChannelEnvelopes bands{};
    SyncCandidates sync = channel_sync(&view, &bands, geometry);
    // Null offsets mean there is nothing to demodulate in this channel; the next one is tried.
    if (!sync.offsets) {
      if (settings.slicing) print_flush("\n");
      channel_envelopes_free(&bands);
      continue;
    }
    demodulate_channel(&view, &bands, &sync, geometry, table);
    // Checked after each channel, so the remaining channels cost no time once there is a result.
    // The work data is released before the return, on both outcomes.
    const bool found = select_result(table) != 0;
    if (!found && c + 1 == input->channel_count && settings.slicing) print_flush("\n");
    sync_candidates_free(&sync);
    channel_envelopes_free(&bands);
    if (found) return true;
  }
  return false;
}

// table: the candidates of one analysis (the whole audio or one slice), empty
// after each.
void analyse_whole(const DecimatedInput* input, const DecodeGeometry* geometry, CandidateTable* table) {
  const double copies = copies_in(input->length);
  if (std::trunc(copies) < kMinCopies) raise_error(kAudioTooShort);
  if (!settings.silent) {
    // The limits apply to the rounded number. Inputs under five copies have already been refused,
    // so the second warning covers 5 to 9. Neither warning stops the decoding.
    const int64_t rounded = round_half_up(copies);
    if (rounded > 100) {
      print_flush(
          "WARNING: The audio stream is too long - decoding may be time consuming. For faster and more reliable "
          "decoding, consider using shorter fragments or analysis by slices.\n");
    } else if (rounded <= 9) {
      std::printf(
          "WARNING: The audio stream is short (potentially containing less than 10 copies of %d-byte watermark), "
          "decoding results may be not reliable. Consider using longer audio fragments for decoding.\n",
          static_cast<int>(payload_bytes));
      std::fflush(stdout);
    }
  }
  analyse_channels(input, 0, input->length, geometry, table);
  // Done whether or not a channel gave a result.
  list_and_empty_candidates(table);
}

void analyse_slices(const DecimatedInput* input, const DecodeGeometry* geometry, CandidateTable* table) {
  // Written as a negated comparison so that a NaN length is refused too. A NaN step passes here
  // but fails the same kind of test on step_samples.
  if (!(settings.slice_length >= 0) || settings.slice_step < 0) raise_error(kBadSliceParameter);
  if (settings.slice_length < kMinSliceSeconds) raise_error(kAudioTooShort);
  const uint32_t rate = geometry->processing_rate;
  // Whole samples only: 3.3333 s at 11025 Hz is 36749.6 and becomes 36749.
  const double slice_samples = std::trunc(settings.slice_length * rate);
  const double step_samples = std::trunc(settings.slice_step * rate);
  // A step below one sample would analyse the same slice forever.
  if (!(step_samples >= 1)) raise_error(kBadSliceParameter);
  const uint32_t saved_budget = settings.sync_candidate_budget;
  const double full_length = input->length;

  std::printf("Analyzing audio by slices (slice length: %.1fs, step: %.1fs)...\n", settings.slice_length,
              settings.slice_step);
  std::fflush(stdout);

  for (uint64_t q = 0;; ++q) {
    // Computed from the slice number, not by adding up steps, so every start is a whole number of
    // samples.
    const double start = q == 0 ? 0 : q * step_samples;
    // Only full slices are analysed. For 10 s of audio, slices of 4 s and a step of 3 s, the
    // starts are 0, 3 and 6 s; a slice at 9 s would run past the end. Failing at the first slice
    // is an error, later it is the normal end.
    if (std::floor((full_length - start) / rate + 0.5) < kMinSliceSeconds || start + slice_samples > full_length) {
      if (q == 0) raise_error(kSliceTooShort);
      break;
    }
    const uint64_t first = static_cast<uint64_t>(start);
    const uint32_t count = static_cast<uint32_t>(slice_samples);
    std::printf("[%s - %s] ", slice_time_stamp(first, rate).c_str(), slice_time_stamp(first + count, rate).c_str());
    std::fflush(stdout);
    // Each slice starts with the full budget, whatever the one before left in the settings.
    settings.sync_candidate_budget = saved_budget;

    if (std::trunc(copies_in(count)) < kMinCopies) {
      if (q == 0) {
        // Ends the line holding the time stamp before the error is raised.
        print_flush("\n");
        raise_error(kSliceTooShort);
      }
      break;
    }
    const bool found = analyse_channels(input, first, count, geometry, table);
    list_and_empty_candidates(table);
    // Tested after the listing, so the candidates of the last slice are still shown.
    if (found && settings.stop_on_found) break;
  }
}

}  // namespace

// Hours, minutes and whole seconds; the rest of a second is dropped. At 11025 Hz, 41068125 samples
// are 3725 s and give 01:02.05. The ull factors keep the products in 64 bits. The rate must not be
// 0.
std::string slice_time_stamp(uint64_t samples, uint32_t rate) {
  const uint64_t hours = samples / (3600ull * rate);
  const uint64_t minutes = (samples - 3600ull * rate * hours) / (60ull * rate);
  const uint64_t seconds = (samples - 3600ull * rate * hours - 60ull * rate * minutes) / rate;
  char text[64];
  std::snprintf(text, sizeof text, "%02d:%02d.%02d", static_cast<int>(hours), static_cast<int>(minutes),
                static_cast<int>(seconds));
  return text;
}

void decode_audio() {
  // Vectors below a few seconds of audio are made and dropped by the thousand;
  // signal-sized ones still go back to the system when freed.
  keep_freed_memory(32 << 20, 64 << 20);
  const uint32_t saved_budget = settings.sync_candidate_budget;

  DecimatedInput input{};
  read_input_audio(input_path, &input);
  return_freed_memory();  // what reading held, so that the analysis peaks no higher than before
  // Comes before the general rate check so that a rate too low for the chosen mode gets its own
  // error.
  if (input.sample_rate < mode_layout(settings.high_capacity).lowest_input_rate)
    raise_error(kHighCapacityRateTooLowToDecode);
  if (!rate_plan_accepts(input.sample_rate)) raise_error(kUnsupportedSampleRate);
  if (round_half_up(decimated_input_duration(&input)) <= 2) raise_error(kAudioTooShort);

  // The plan is null for a rate without a row, so the rate checks have to stay ahead of its first
  // use.
  const RatePlan* plan = input.plan;
  const DecodeGeometry geometry = decode_geometry_compute(plan->processing_rate, plan->decimation,
                                                          plan->envelope_step, static_cast<uint32_t>(payload_bytes));
  CandidateTable table{};
  if (settings.slicing)
    analyse_slices(&input, &geometry, &table);
  else
    analyse_whole(&input, &geometry, &table);

  decimated_input_free(&input);
  settings.sync_candidate_budget = saved_budget;
  if (settings.slicing) print_flush("Done.\n");
}
