#include "decode_audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dec_arguments.h"
#include "decode_geometry.h"
#include "incl_band_splitter.h"
#include "incl_config.h"
#include "incl_find_substr.h"
#include "incl_rate_plan.h"
#include "incl_sound_file.h"
#include "incl_unusable_samples.h"
#include "incl_utils.h"
#include "input_conversion.h"
#include "result_selection.h"
#include "symbol_demodulator.h"
#include "sync_search.h"

namespace {

// Input samples decimated per piece (rounded down to a multiple of the
// factor), and the context read on either side of a piece, more than the
// delay of the longest decimation filter.
constexpr uint64_t kPieceSamples = 1 << 20;
constexpr uint64_t kPieceGuard = 4000;

constexpr double kMinSliceSeconds = 3.0;
constexpr double kMinCopies = 5;

// The candidates of one analysis (the whole audio or one slice).
CandidateTable table;

// The channels at the processing rate. Each is decimated when an analysis
// first needs it, and its input channel is released then, so a channel after
// the one that yields the watermark is never filtered.
struct ProcessingChannels {
  SoundRecord* input;
  const RatePlan* plan;
  uint32_t count;
  uint32_t length;  // samples per channel at the processing rate
  RealVector* decimated[WAV_MAX_CHANNELS];
};

ProcessingChannels processing_channels(SoundRecord* input, const RatePlan* plan) {
  ProcessingChannels p{input, plan, input->channel_count, sound_length(input), {}};
  if (plan->decimation >= 2) p.length = (p.length + plan->decimation - 1) / plan->decimation;
  return p;
}

const RealVector* processing_channel(ProcessingChannels* p, uint32_t c) {
  if (!p->decimated[c]) {
    RealVector*& source = p->input->channels[c];
    hold_unusable_samples(source, nullptr);
    if (p->plan->decimation >= 2)
      p->decimated[c] = decimate_channel(source, static_cast<int32_t>(p->plan->processing_rate * 0.5),
                                         p->input->sample_rate, p->plan->decimation);
    else
      p->decimated[c] = real_vector_copy(source);
    real_vector_free(&source);
  }
  return p->decimated[c];
}

void processing_channels_free(ProcessingChannels* p) {
  for (RealVector*& channel : p->decimated) real_vector_free(&channel);
  sound_free_channels(p->input);
}

// Copies of the code word that fit into n samples at the processing rate.
double copies_in(double n) {
  const double symbols =
      std::floor((n - settings.max_shift - settings.fade_length) / static_cast<double>(settings.block_length)) - 1;
  const double bits_per_symbol = settings.high_capacity ? 9 : 3;
  int odd_word = 0;
  return bits_per_symbol * symbols / code_word_bits_for(static_cast<uint32_t>(payload_bytes), &odd_word);
}

// Looks for the watermark in samples first .. first + samples - 1 of every
// channel in turn; stops at the first channel that yields a result.
bool analyse_channels(ProcessingChannels* channels, uint64_t first, uint32_t samples,
                      const DecodeGeometry* geometry) {
  for (uint32_t c = 0; c < channels->count; ++c) {
    if (!settings.silent && channels->count > 1 && !settings.slicing) {
      std::printf("Processing channel %d...\n", static_cast<int>(c));
      std::fflush(stdout);
    }
    // A view: slices share the samples of the whole channel.
    const RealVector view{nullptr, nullptr, samples, processing_channel(channels, c)->data + first};
    ChannelEnvelopes bands{};
    SyncCandidates sync = channel_sync(&view, &bands, geometry);
    if (!sync.offsets) {
      if (settings.slicing) print_flush("\n");
      channel_envelopes_free(&bands);
      continue;
    }
    demodulate_channel(&view, &bands, &sync, geometry, &table);
    const bool found = select_result(&table) != 0;
    if (!found && c + 1 == channels->count && settings.slicing) print_flush("\n");
    sync_candidates_free(&sync);
    channel_envelopes_free(&bands);
    if (found) return true;
  }
  return false;
}

void analyse_whole(ProcessingChannels* channels, const DecodeGeometry* geometry) {
  const double copies = copies_in(channels->length);
  if (std::trunc(copies) < kMinCopies) raise_error(7);
  if (!settings.silent) {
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
  analyse_channels(channels, 0, channels->length, geometry);
  list_and_empty_candidates(&table);
}

void analyse_slices(ProcessingChannels* channels, const DecodeGeometry* geometry) {
  if (!(settings.slice_length >= 0) || settings.slice_step < 0) raise_error(28);
  if (settings.slice_length < kMinSliceSeconds) raise_error(7);
  const uint32_t rate = geometry->processing_rate;
  const double slice_samples = std::trunc(settings.slice_length * rate);
  const double step_samples = std::trunc(settings.slice_step * rate);
  // A step below one sample would analyse the same slice forever.
  if (!(step_samples >= 1)) raise_error(28);
  const uint32_t saved_budget = settings.sync_candidate_budget;
  const double full_length = channels->length;

  std::printf("Analyzing audio by slices (slice length: %.1fs, step: %.1fs)...\n", settings.slice_length,
              settings.slice_step);
  std::fflush(stdout);

  for (uint64_t q = 0;; ++q) {
    const double start = q == 0 ? 0 : q * step_samples;
    if (std::floor((full_length - start) / rate + 0.5) < kMinSliceSeconds || start + slice_samples > full_length) {
      if (q == 0) raise_error(29);
      break;
    }
    const uint64_t first = static_cast<uint64_t>(start);
    const uint32_t count = static_cast<uint32_t>(slice_samples);
    std::printf("[%s - %s] ", slice_time_stamp(first, rate).c_str(), slice_time_stamp(first + count, rate).c_str());
    std::fflush(stdout);
    settings.sync_candidate_budget = saved_budget;

    if (std::trunc(copies_in(count)) < kMinCopies) {
      if (q == 0) {
        print_flush("\n");
        raise_error(29);
      }
      break;
    }
    const bool found = analyse_channels(channels, first, count, geometry);
    list_and_empty_candidates(&table);
    if (found && settings.stop_on_found) break;
  }
}

}  // namespace

RealVector* decimate_channel(const RealVector* x, int32_t cut_off, uint32_t rate, uint32_t factor) {
  const uint64_t n = x->count;
  RealVector* out = real_vector_new(static_cast<uint32_t>((n + factor - 1) / factor));
  const uint64_t piece = kPieceSamples / factor * factor;
  const uint64_t guard = (kPieceGuard + factor - 1) / factor * factor;
  for (uint64_t start = 0; start < n; start += piece) {
    const uint64_t end = std::min(start + piece, n);
    const uint64_t first = start > guard ? start - guard : 0;
    const uint64_t last = std::min(end + guard, n);
    const RealVector view{nullptr, nullptr, static_cast<uint32_t>(last - first), x->data + first};
    RealVector* part = nullptr;
    fir_decimate(&view, cut_off, static_cast<int32_t>(rate), factor, &part);
    const uint64_t skip = (start - first) / factor;
    const uint64_t count = (end - start + factor - 1) / factor;
    std::copy(part->data + skip, part->data + skip + count, out->data + start / factor);
    real_vector_free(&part);
  }
  return out;
}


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
  const uint32_t saved_budget = settings.sync_candidate_budget;

  SoundRecord input{};
  read_input_audio(input_path, &input);
  const double duration = input.channel_count ? sound_duration(&input) : 0;
  if (settings.high_capacity && input.sample_rate <= 15999) raise_error(13);
  if (!rate_plan_accepts(input.sample_rate)) raise_error(8);
  if (round_half_up(duration) <= 2) raise_error(7);

  const RatePlan* plan = rate_plan_find(input.sample_rate, settings.high_capacity);
  ProcessingChannels channels = processing_channels(&input, plan);
  const DecodeGeometry geometry = decode_geometry_compute(plan->processing_rate, plan->decimation,
                                                          plan->envelope_step, static_cast<uint32_t>(payload_bytes));
  if (settings.slicing)
    analyse_slices(&channels, &geometry);
  else
    analyse_whole(&channels, &geometry);

  processing_channels_free(&channels);
  settings.sync_candidate_budget = saved_budget;
  if (settings.slicing) print_flush("Done.\n");
}
