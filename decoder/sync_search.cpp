#include "sync_search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

#include "decode_geometry.h"
#include "incl_config.h"
#include "incl_dsp.h"
#include "incl_held_vector.h"
#include "incl_mode_layout.h"
#include "incl_utils.h"
#include "symbol_demodulator.h"

namespace {

// Offsets are tried from 0 to a little over one symbol length, so that a start
// near the end of the first symbol is not lost between grid points, ...
constexpr double kOffsetSpan = 1.1;
// ... in steps of half the lag range, well within the lags that each symbol's
// decision searches around its offset.
constexpr double kOffsetStepPerLag = 0.5;

// A pilot makes the scores at its offsets stand out from the rest. Below this
// variance (times the sync variance factor, for scores of 32 symbols) nothing
// stands out; a score averages its symbols, so its variance falls as the group
// grows, and the bound with it.
constexpr double kLeastVariance = 0.0017;
constexpr double kLeastVarianceGroupSize = 32;

// Only scores in the top third between median and highest are kept.
constexpr double kThresholdShareOfRange = 2.0 / 3;
// A threshold below this means that all scores are close to 0, as in near silence.
constexpr double kLeastThreshold = 0.001;

// Parity of an entry whose score was dropped (never handed out: its score is 0).
constexpr double kNoParity = 8;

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
  HeldIntVector bits{int_vector_new(group + 1)};
  HeldRealVector confidences{real_vector_new(group + 1)};  // kept between offsets: slots not written hold old values

  double score(const RealVector* a, const RealVector* b, const RealVector* window, int64_t group_size,
               int64_t groups, uint32_t offset, uint32_t length, uint32_t lag_range, uint32_t margin,
               double* parity) {
    for (int64_t p = 0; 2 * groups * p < group_size * groups; ++p) {
      const uint32_t s = static_cast<uint32_t>(2 * groups * p);
      decide_symbol(a, b, window, s, offset, length, lag_range, margin, bits.get(), confidences.get(),
                    static_cast<uint32_t>(2 * p));
      decide_symbol(a, b, window, s + 1, offset, length, lag_range, margin, bits.get(), confidences.get(),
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

// The symbol geometry at stretch step d: the symbol length plus d, the lag
// range and the margin stretched in proportion.
struct StretchedSymbol {
  int64_t length;
  int64_t lag_range;
  int64_t margin;
};

StretchedSymbol stretched_symbol(uint32_t length, uint32_t lag_range, uint32_t margin, int64_t d) {
  const double unstretched = length;
  return {static_cast<int64_t>(length) + d,
          static_cast<int64_t>(lag_range) + std::lround(d * (lag_range / unstretched)),
          static_cast<int64_t>(margin) + std::lround(d * (margin / unstretched))};
}

// How the symbols of n envelope samples are sampled for a score: groups spread
// over the audio of group_size symbols each, or one group of all symbols when
// fewer than a group fit.
struct Sampling {
  int64_t group_size;
  int64_t groups;
};

Sampling sampling(uint32_t n, int64_t symbol_length, uint32_t group) {
  const int64_t symbols = static_cast<int64_t>(std::floor(n / static_cast<double>(symbol_length))) - 1;
  const int64_t groups = static_cast<int64_t>(std::floor(symbols / static_cast<double>(group)));
  if (groups < 1) return {std::max<int64_t>(symbols, 0), 1};
  return {group, groups};
}

bool step_searched(int64_t d) {
  return d == 0 || (d > 0 && settings.slow_tempo_search) || (d < 0 && settings.fast_tempo_search);
}

// The scores of every offset at every stretch step, one segment per step.
struct ScoreGrid {
  std::vector<ScoreEntry> entries;
  std::vector<Segment> segments;
  int64_t last_group_size = 0;  // symbols per score at the last step
};

// Appends the entries of stretch step d: every offset, scored where the step is
// searched and its geometry holds (0 otherwise).
void score_step(ScoreGrid& grid, PairSampler& sampler, const RealVector* a_padded, const RealVector* b_padded,
                uint32_t n, const StretchedSymbol& symbol, int64_t d) {
  const Sampling sampled = sampling(n, symbol.length, sampler.group);
  grid.last_group_size = sampled.group_size;

  const bool geometry_ok = symbol.length > 4 * symbol.margin && symbol.margin >= 0 && symbol.lag_range >= 0;
  const HeldRealVector window(step_searched(d) && geometry_ok
                                  ? hann_window(static_cast<uint32_t>(symbol.length - 4 * symbol.margin))
                                  : nullptr);

  const size_t first = grid.entries.size();
  const int64_t offset_step = std::max<int64_t>(1, std::lround(symbol.lag_range * kOffsetStepPerLag));
  const int64_t last_offset = std::lround(kOffsetSpan * symbol.length);
  for (int64_t e = 0; e <= last_offset; e += offset_step) {
    ScoreEntry entry{static_cast<double>(e), static_cast<double>(d), 0, 0};
    if (window.get())
      entry.score = sampler.score(a_padded, b_padded, window.get(), sampled.group_size, sampled.groups,
                                  static_cast<uint32_t>(e), static_cast<uint32_t>(symbol.length),
                                  static_cast<uint32_t>(symbol.lag_range), static_cast<uint32_t>(symbol.margin),
                                  &entry.parity);
    grid.entries.push_back(entry);
  }
  grid.segments.push_back({first, grid.entries.size()});
}

ScoreGrid score_grid(const RealVector* a, const RealVector* b, uint32_t length, uint32_t lag_range, uint32_t margin,
                     uint32_t group, double stretch_factor) {
  const uint32_t n = a->count;
  const HeldRealVector a_padded(real_vector_padded(a, n + 2 * length));
  const HeldRealVector b_padded(real_vector_padded(b, b->count + 2 * length));
  PairSampler sampler{group};
  const int64_t g = std::lround(stretch_factor * static_cast<double>(length)) - static_cast<int64_t>(length);
  ScoreGrid grid;
  for (int64_t d = -g; d <= g; ++d)
    score_step(grid, sampler, a_padded.get(), b_padded.get(), n, stretched_symbol(length, lag_range, margin, d), d);
  return grid;
}

RealVector* vector_of(const std::vector<double>& values) {
  RealVector* v = real_vector_new(static_cast<uint32_t>(values.size()));
  std::copy(values.begin(), values.end(), v->data);
  return v;
}

// Drops (to score 0) every score under the threshold. False when there is
// nothing to pick from: the scores have no clear spread, or the threshold is
// that of near silence.
bool keep_scores_above_threshold(ScoreGrid& grid) {
  std::vector<double> score_values(grid.entries.size());
  for (size_t i = 0; i < grid.entries.size(); ++i) score_values[i] = grid.entries[i].score;
  const HeldRealVector scores(vector_of(score_values));
  const double variance = real_vector_variance(scores.get());
  if (variance < kLeastVariance * settings.sync_variance_factor / (grid.last_group_size / kLeastVarianceGroupSize))
    return false;
  const double median = real_vector_median(scores.get());
  const double highest = real_vector_max(scores.get());
  const double threshold = median + (highest - median) * kThresholdShareOfRange;
  if (threshold < kLeastThreshold) return false;
  for (ScoreEntry& entry : grid.entries) {
    if (entry.score < threshold) {
      entry.score = 0;
      entry.parity = kNoParity;
    }
  }
  return true;
}

// The peaks of the scores: a score above both neighbours, 0 elsewhere. The
// neighbours are taken over the whole list, across the borders of the steps.
std::vector<double> score_peaks(const std::vector<ScoreEntry>& entries) {
  const size_t total = entries.size();
  std::vector<double> peaks(total, 0);
  for (size_t i = 0; i < total; ++i) {
    const double s = entries[i].score;
    const bool above_left = i == 0 || s > entries[i - 1].score;
    const bool above_right = i + 1 == total || s > entries[i + 1].score;
    if (above_left && above_right && total > 1) peaks[i] = s;
  }
  if (total == 1) peaks[0] = entries[0].score;
  return peaks;
}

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

// The entries in rank order: rank 0 (the highest peak) of every stretch step in
// turn, then rank 1, and so on while the shortest step has ranks left; the
// rest of the list stays empty (score 0).
struct Ranking {
  std::vector<ScoreEntry> entries;
  std::vector<double> scores;  // the peaks
};

Ranking interleave_ranks(std::vector<ScoreEntry>& entries, std::vector<double>& peaks,
                         const std::vector<Segment>& segments) {
  for (const Segment& segment : segments) stable_sort_descending(entries, segment.first, segment.end, peaks);
  const size_t total = entries.size();
  size_t shortest = total;
  for (const Segment& segment : segments) shortest = std::min(shortest, segment.end - segment.first);
  const size_t steps = segments.size();
  Ranking ranking{std::vector<ScoreEntry>(total, ScoreEntry{0, 0, 0, 0}), std::vector<double>(total, 0)};
  for (size_t r = 0; r + 1 < shortest; ++r) {
    for (size_t j = 0; j < steps; ++j) {
      const size_t from = segments[j].first + r;
      ranking.entries[r * steps + j] = entries[from];
      ranking.scores[r * steps + j] = peaks[from];
    }
  }
  for (size_t i = 0; i < total; ++i) ranking.entries[i].score = ranking.scores[i];
  return ranking;
}

// Within each rank the stretch steps are put in score order, for as many ranks
// as an unstretched step has offsets.
void sort_steps_within_ranks(Ranking& ranking, size_t steps, uint32_t length, uint32_t lag_range) {
  const size_t total = ranking.entries.size();
  const double ranks = lag_range > 0 ? std::trunc(kOffsetSpan * length / (kOffsetStepPerLag * lag_range) + 1)
                                     : static_cast<double>(total);
  for (size_t rank = 0; rank < ranks && (rank + 1) * steps <= total; ++rank)
    stable_sort_descending(ranking.entries, rank * steps, (rank + 1) * steps, ranking.scores);
}

// The entries that kept a score, in ranking order; absent when none did.
SyncCandidates scored_candidates(const Ranking& ranking) {
  std::vector<double> offsets, stretch_steps, kept_scores, parities;
  for (size_t i = 0; i < ranking.entries.size(); ++i) {
    if (is_zero(ranking.scores[i])) continue;
    offsets.push_back(ranking.entries[i].offset);
    stretch_steps.push_back(ranking.entries[i].stretch);
    kept_scores.push_back(ranking.scores[i]);
    parities.push_back(ranking.entries[i].parity);
  }
  SyncCandidates result{};
  if (offsets.empty()) return result;
  result.offsets = vector_of(offsets);
  result.stretch_steps = vector_of(stretch_steps);
  result.scores = vector_of(kept_scores);
  result.parities = vector_of(parities);
  return result;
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
  if (length == 0 || group == 0) return {};
  ScoreGrid grid = score_grid(a, b, length, lag_range, margin, group, stretch_factor);
  if (!keep_scores_above_threshold(grid)) return {};
  std::vector<double> peaks = score_peaks(grid.entries);
  Ranking ranking = interleave_ranks(grid.entries, peaks, grid.segments);
  sort_steps_within_ranks(ranking, grid.segments.size(), length, lag_range);
  return scored_candidates(ranking);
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

// Only the best candidates, as many as the candidate budget allows, are demodulated.
void keep_within_budget(SyncCandidates* sync) {
  const uint32_t kept = min_unsigned(sync->offsets->count, settings.sync_candidate_budget);
  if (kept < sync->offsets->count) keep_first(sync, kept);
}

// Audio that was not cut or stretched is tried at its own start first. The scores are not read
// after the ranking, so only the three lists that the demodulator reads are swapped.
void put_uncut_start_first(SyncCandidates* sync) {
  for (uint32_t i = 0; i < sync->offsets->count; ++i) {
    if (sync->offsets->data[i] == 0 && sync->stretch_steps->data[i] == 0 && sync->parities->data[i] == 1) {
      std::swap(sync->offsets->data[0], sync->offsets->data[i]);
      std::swap(sync->stretch_steps->data[0], sync->stretch_steps->data[i]);
      std::swap(sync->parities->data[0], sync->parities->data[i]);
      break;
    }
  }
}

}  // namespace

SyncCandidates channel_sync(const RealVector* channel, ChannelEnvelopes* bands, const DecodeGeometry* geometry) {
  print_search_line();
  progress("0% ");
  const unsigned below_pilot = kPilotBand - 1;
  for (unsigned band = below_pilot; band <= kPilotBand; ++band) {
    bands->band[band] = band_envelope(channel, settings.band_edges[band], settings.band_edges[band + 1],
                                      geometry->processing_rate, geometry->envelope_step);
    progress(band == below_pilot ? "33% " : "66% ");
  }
  const uint32_t group = settings.fast_scan ? settings.sync_group_size_fast : settings.sync_group_size;
  SyncCandidates sync = sync_search(bands->band[below_pilot], bands->band[kPilotBand], geometry->symbol_length,
                                    geometry->lag_range, geometry->margin, group, settings.time_stretch);
  progress("100%\n");
  if (!sync.offsets) return sync;
  keep_within_budget(&sync);
  put_uncut_start_first(&sync);
  return sync;
}
