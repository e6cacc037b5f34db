#include "sync_search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

#include "decode_geometry.h"
#include "incl_config.h"
#include "incl_dsp.h"
#include "incl_utils.h"
#include "symbol_demodulator.h"

namespace {

struct ScoreEntry {
  double offset;
  double stretch;
  double score;
  double parity;
};

struct Segment {
  size_t first;
  size_t end;  // one past the last entry
};

// The pilot alternation score of one offset: G symbols sampled in pairs spread
// evenly over the audio (or all of them when fewer fit).
struct PairSampler {
  uint32_t group;
  IntVector* bits;
  RealVector* confidences;  // kept between offsets: slots not written hold old values

  double score(const RealVector* a, const RealVector* b, const RealVector* window, int64_t group_size,
               int64_t groups, uint32_t offset, uint32_t length, uint32_t lag_range, uint32_t margin,
               double* parity) {
    for (int64_t p = 0; 2 * groups * p < group_size * groups; ++p) {
      const uint32_t s = static_cast<uint32_t>(2 * groups * p);
      decide_symbol(a, b, window, s, offset, length, lag_range, margin, bits, confidences,
                    static_cast<uint32_t>(2 * p));
      decide_symbol(a, b, window, s + 1, offset, length, lag_range, margin, bits, confidences,
                    static_cast<uint32_t>(2 * p + 1));
    }
    double agree_even = 1;  // pattern 0, 1, 0, 1, ...
    double agree_odd = 1;   // pattern 1, 0, 1, 0, ...
    for (int64_t i = 0; i < group_size; ++i) {
      const int32_t bit = bits->data[i];
      if (bit != i % 2) agree_even -= 1.0 / group_size;
      if (bit != 1 - i % 2) agree_odd -= 1.0 / group_size;
    }
    Real sum = 0;
    for (uint32_t i = 0; i < group; ++i) sum += confidences->data[i];
    *parity = agree_odd > agree_even ? 1 : 0;
    return sum * max_double(agree_even, agree_odd) / group;
  }
};

// Sorts entries[first, end) by key, highest first, equal keys keeping their order.
void stable_sort_descending(std::vector<ScoreEntry>& entries, size_t first, size_t end,
                            std::vector<double>& key) {
  std::vector<size_t> order(end - first);
  std::iota(order.begin(), order.end(), first);
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return key[x] > key[y]; });
  std::vector<ScoreEntry> sorted_entries;
  std::vector<double> sorted_keys;
  for (size_t i : order) {
    sorted_entries.push_back(entries[i]);
    sorted_keys.push_back(key[i]);
  }
  std::copy(sorted_entries.begin(), sorted_entries.end(), entries.begin() + first);
  std::copy(sorted_keys.begin(), sorted_keys.end(), key.begin() + first);
}

RealVector* vector_of(const std::vector<double>& values) {
  RealVector* v = real_vector_new(static_cast<uint32_t>(values.size()));
  std::copy(values.begin(), values.end(), v->data);
  return v;
}

}  // namespace

void sync_candidates_free(SyncCandidates* sync) {
  real_vector_free(&sync->offsets);
  real_vector_free(&sync->stretch_steps);
  real_vector_free(&sync->scores);
  real_vector_free(&sync->parities);
}

SyncCandidates sync_search(const RealVector* a, const RealVector* b, uint32_t length, uint32_t lag_range,
                           uint32_t margin, uint32_t group, double stretch_factor) {
  SyncCandidates result{};
  if (length == 0 || group == 0) return result;
  const uint32_t n = a->count;
  RealVector* a_padded = real_vector_padded(a, n + 2 * length);
  RealVector* b_padded = real_vector_padded(b, b->count + 2 * length);

  PairSampler sampler{group, int_vector_new(group + 1), real_vector_new(group + 1)};
  const double L = length;
  const int64_t g = std::lround(stretch_factor * L) - static_cast<int64_t>(length);
  std::vector<ScoreEntry> entries;
  std::vector<Segment> segments;
  int64_t last_group_size = 0;

  for (int64_t d = -g; d <= g; ++d) {
    const int64_t length_d = static_cast<int64_t>(length) + d;
    const int64_t margin_d = static_cast<int64_t>(margin) + std::lround(d * (margin / L));
    const int64_t lag_d = static_cast<int64_t>(lag_range) + std::lround(d * (lag_range / L));
    const int64_t symbols = static_cast<int64_t>(std::floor(n / static_cast<double>(length_d))) - 1;
    int64_t groups = static_cast<int64_t>(std::floor(symbols / static_cast<double>(group)));
    int64_t group_size = group;
    if (groups < 1) {
      group_size = std::max<int64_t>(symbols, 0);
      groups = 1;
    }
    last_group_size = group_size;

    const bool searched = d == 0 || (d > 0 && settings.slow_tempo_search) || (d < 0 && settings.fast_tempo_search);
    const bool geometry_ok = length_d > 4 * margin_d && margin_d >= 0 && lag_d >= 0;
    RealVector* window = searched && geometry_ok ? hann_window(static_cast<uint32_t>(length_d - 4 * margin_d)) : nullptr;

    const Segment segment{entries.size(), 0};
    const int64_t offset_step = std::max<int64_t>(1, std::lround(lag_d / 2.0));
    const int64_t last_offset = std::lround(1.1 * length_d);
    for (int64_t e = 0; e <= last_offset; e += offset_step) {
      ScoreEntry entry{static_cast<double>(e), static_cast<double>(d), 0, 0};
      if (window)
        entry.score = sampler.score(a_padded, b_padded, window, group_size, groups, static_cast<uint32_t>(e),
                                    static_cast<uint32_t>(length_d), static_cast<uint32_t>(lag_d),
                                    static_cast<uint32_t>(margin_d), &entry.parity);
      entries.push_back(entry);
    }
    segments.push_back({segment.first, entries.size()});
    real_vector_free(&window);
  }
  int_vector_free(&sampler.bits);
  real_vector_free(&sampler.confidences);
  real_vector_free(&a_padded);
  real_vector_free(&b_padded);

  std::vector<double> score_values(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) score_values[i] = entries[i].score;
  RealVector* scores = vector_of(score_values);

  // Without a clear spread of scores there is nothing to pick from.
  const double variance = real_vector_variance(scores);
  const bool flat = variance < 0.0017 * settings.sync_variance_factor / (last_group_size / 32.0);
  const double median = real_vector_median(scores);
  const double highest = real_vector_max(scores);
  real_vector_free(&scores);
  if (flat) return result;
  const double threshold = median + (highest - median) * 0.6666666666666666;
  for (ScoreEntry& entry : entries) {
    if (entry.score < threshold) {
      entry.score = 0;
      entry.parity = 8;
    }
  }
  if (threshold < 0.001) return result;

  // Peaks over the whole list (segment borders are not respected).
  const size_t total = entries.size();
  std::vector<double> peaks(total, 0);
  for (size_t i = 0; i < total; ++i) {
    const double s = entries[i].score;
    const bool above_left = i == 0 || s > entries[i - 1].score;
    const bool above_right = i + 1 == total || s > entries[i + 1].score;
    if (above_left && above_right && total > 1) peaks[i] = s;
  }
  if (total == 1) peaks[0] = entries[0].score;

  for (const Segment& segment : segments) stable_sort_descending(entries, segment.first, segment.end, peaks);

  // Rank interleave: rank r of every segment in turn.
  size_t shortest = total;
  for (const Segment& segment : segments) shortest = std::min(shortest, segment.end - segment.first);
  const size_t steps = segments.size();
  std::vector<ScoreEntry> ranked(total, ScoreEntry{0, 0, 0, 0});
  std::vector<double> ranked_scores(total, 0);
  for (size_t r = 0; r + 1 < shortest; ++r) {
    for (size_t j = 0; j < steps; ++j) {
      const size_t from = segments[j].first + r;
      ranked[r * steps + j] = entries[from];
      ranked_scores[r * steps + j] = peaks[from];
    }
  }
  for (size_t i = 0; i < total; ++i) ranked[i].score = ranked_scores[i];

  const double max_blocks = lag_range > 0 ? std::trunc(1.1 * L / (0.5 * lag_range) + 1) : static_cast<double>(total);
  for (size_t block = 0; block < max_blocks && (block + 1) * steps <= total; ++block)
    stable_sort_descending(ranked, block * steps, (block + 1) * steps, ranked_scores);

  std::vector<double> offsets, stretch_steps, kept_scores, parities;
  for (size_t i = 0; i < total; ++i) {
    if (is_zero(ranked_scores[i])) continue;
    offsets.push_back(ranked[i].offset);
    stretch_steps.push_back(ranked[i].stretch);
    kept_scores.push_back(ranked_scores[i]);
    parities.push_back(ranked[i].parity);
  }
  if (offsets.empty()) return result;
  result.offsets = vector_of(offsets);
  result.stretch_steps = vector_of(stretch_steps);
  result.scores = vector_of(kept_scores);
  result.parities = vector_of(parities);
  return result;
}

namespace {

void progress(const char* word) {
  if (!settings.silent && !settings.slicing) print_flush(word);
}

void print_search_line() {
  if (settings.silent || settings.slicing) return;
  const double percent = std::lround((settings.time_stretch - 1) * 100000) * 0.001;
  const bool slow = settings.slow_tempo_search != 0;
  const bool fast = settings.fast_tempo_search != 0;
  if (settings.time_stretch == 1.0 || (!slow && !fast))
    std::printf("Looking for sync (no audio time stretch is considered): ");
  else if (slow && fast)
    std::printf("Looking for sync (audio time stretch up to +/- %.2f%%): ", percent);
  else if (fast)
    std::printf("Looking for sync (audio time stretch up to -%.2f%%): ", percent);
  else
    std::printf("Looking for sync (audio time stretch up to +%.2f%%): ", percent);
  std::fflush(stdout);
}

// Keeps the first n entries of every list.
void keep_first(SyncCandidates* sync, uint32_t n) {
  RealVector** lists[] = {&sync->offsets, &sync->stretch_steps, &sync->scores, &sync->parities};
  for (RealVector** list : lists) {
    RealVector* head = real_vector_head(*list, n);
    real_vector_free(list);
    *list = head;
  }
}

}  // namespace

SyncCandidates channel_sync(const RealVector* channel, ChannelEnvelopes* bands, const DecodeGeometry* geometry) {
  print_search_line();
  progress("0% ");
  for (unsigned band = 1; band <= 2; ++band) {
    bands->band[band] = band_envelope(channel, settings.band_edges[band], settings.band_edges[band + 1],
                                      geometry->processing_rate, geometry->envelope_step);
    progress(band == 1 ? "33% " : "66% ");
  }
  const uint32_t group = settings.fast_scan ? settings.sync_group_size_fast : settings.sync_group_size;
  SyncCandidates sync = sync_search(bands->band[1], bands->band[2], geometry->symbol_length, geometry->lag_range,
                                    geometry->margin, group, settings.time_stretch);
  progress("100%\n");
  if (!sync.offsets) return sync;

  const uint32_t kept = min_unsigned(sync.offsets->count, settings.sync_candidate_budget);
  if (kept < sync.offsets->count) keep_first(&sync, kept);

  // Audio that was not cut or stretched is tried at its own start first. The scores are not read
  // after the ranking, so only the three lists that the demodulator reads are swapped.
  for (uint32_t i = 0; i < kept; ++i) {
    if (sync.offsets->data[i] == 0 && sync.stretch_steps->data[i] == 0 && sync.parities->data[i] == 1) {
      std::swap(sync.offsets->data[0], sync.offsets->data[i]);
      std::swap(sync.stretch_steps->data[0], sync.stretch_steps->data[i]);
      std::swap(sync.parities->data[0], sync.parities->data[i]);
      break;
    }
  }
  return sync;
}
