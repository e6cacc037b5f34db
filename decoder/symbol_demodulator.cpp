#include "symbol_demodulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dec_arguments.h"
#include "decode_geometry.h"
#include "incl_band_splitter.h"
#include "incl_complex_func.h"
#include "incl_config.h"
#include "incl_dsp.h"
#include "incl_find_substr.h"
#include "incl_mode_layout.h"
#include "incl_utils.h"
#include "sync_search.h"

namespace {

// Work buffers of decide_symbol, kept from call to call (it runs for every
// symbol of every sync candidate) until symbol_demodulator_reset.
struct ProfileScratch {
  std::vector<Real> weights;  // (A[start + j] * w[j])^2 for the sampled j
  std::vector<Real> squares;  // B^2 from start - lag_range on
  std::vector<Real> profile;
};

ProfileScratch profile_scratch;

// profile[l] = sum over i of weights[i] * squares[i * step + l], l < lags.
// (A w B)^2 = (A w)^2 B^2, so the squares are formed once per symbol and the
// lag loop, innermost over contiguous memory, needs one multiply-add per
// term; four terms at a time keep the profile in the cache lines it is in.
void lag_profile(const Real* weights, uint32_t terms, uint32_t step, const Real* squares, uint32_t lags,
                 Real* __restrict__ profile) {
  std::fill(profile, profile + lags, Real(0));
  uint32_t i = 0;
  for (; i + 4 <= terms; i += 4) {
    const Real u0 = weights[i], u1 = weights[i + 1], u2 = weights[i + 2], u3 = weights[i + 3];
    const Real* __restrict__ s0 = squares + static_cast<size_t>(i) * step;
    const Real* __restrict__ s1 = s0 + step;
    const Real* __restrict__ s2 = s1 + step;
    const Real* __restrict__ s3 = s2 + step;
    for (uint32_t l = 0; l < lags; ++l) profile[l] += u0 * s0[l] + u1 * s1[l] + u2 * s2[l] + u3 * s3[l];
  }
  for (; i < terms; ++i) {
    const Real u = weights[i];
    const Real* __restrict__ row = squares + static_cast<size_t>(i) * step;
    for (uint32_t l = 0; l < lags; ++l) profile[l] += u * row[l];
  }
}

// The number of elements of v from first on, at most n (0 past the end).
uint32_t available(const RealVector* v, uint64_t first, uint32_t n) {
  return first >= v->count ? 0 : static_cast<uint32_t>(std::min<uint64_t>(n, v->count - first));
}

}  // namespace

void decide_from_profile(Real* profile, uint32_t lag_range, int32_t* bit, Real* confidence) {
  *bit = kErasure;
  *confidence = 0;
  const uint32_t points = 2 * lag_range + 1;
  if (points < 3) return;

  const Real lowest = *std::min_element(profile, profile + points);
  for (uint32_t i = 0; i < points; ++i) profile[i] += -lowest;

  // Of each kind the extremum nearest to lag zero, a negative lag winning ties
  // against the positive one of the same distance.
  const int64_t none = 2 * static_cast<int64_t>(lag_range) + 1;
  int64_t min_lag = none;
  int64_t max_lag = none;
  bool have_min = false;
  bool have_max = false;
  for (uint32_t i = 1; i + 1 < points; ++i) {
    const int64_t lag = static_cast<int64_t>(i) - lag_range;
    const bool is_min = profile[i - 1] >= profile[i] && profile[i] < profile[i + 1];
    const bool is_max = profile[i - 1] <= profile[i] && profile[i] > profile[i + 1];
    if (is_min && std::llabs(lag + 1) < std::llabs(min_lag)) {
      min_lag = lag;
      have_min = true;
    }
    if (is_max && std::llabs(lag + 1) < std::llabs(max_lag)) {
      max_lag = lag;
      have_max = true;
    }
  }
  if (!have_min || !have_max) return;

  const double scale = lag_range + 1.0;
  const double a = std::llabs(max_lag) / scale;
  const double b = std::llabs(min_lag) / scale;
  if (a > b) {
    *bit = 0;
    *confidence = static_cast<Real>(1 - b / a);
  } else if (a < b) {
    *bit = 1;
    *confidence = static_cast<Real>(1 - a / b);
  } else {
    return;
  }
  if (*confidence < kMinConfidence) *bit = kErasure;
}

void decide_symbol(const RealVector* a, const RealVector* b, const RealVector* window, uint32_t s,
                   uint32_t offset, uint32_t length, uint32_t lag_range, uint32_t margin, IntVector* bits,
                   RealVector* confidences, uint32_t slot) {
  const uint64_t start =
      static_cast<uint64_t>(lag_range) + static_cast<uint64_t>(length) * s + offset + 3ull * margin;
  const uint32_t window_length = window->count;
  const uint32_t lags = 2 * lag_range + 1;
  const uint32_t step = settings.fast_calcs ? 4 : 2;
  // B is read from start - lag_range up to start + window_length + lag_range.
  const uint64_t b_first = start - lag_range;
  const uint32_t b_span = window_length + 2 * lag_range;

  // The last symbols of a run may reach past the envelopes; they see zeros.
  ProfileScratch& buffers = profile_scratch;
  const uint32_t terms = (window_length + step - 1) / step;
  buffers.weights.assign(terms, Real(0));
  const uint32_t a_count = available(a, start, window_length);
  for (uint32_t i = 0, j = 0; i < terms && j < a_count; ++i, j += step) {
    const Real c = a->data[start + j] * window->data[j];
    buffers.weights[i] = c * c;
  }
  buffers.squares.assign(b_span, Real(0));
  const Real* b_data = b->data + std::min<uint64_t>(b_first, b->count);
  for (uint32_t k = 0, n = available(b, b_first, b_span); k < n; ++k) buffers.squares[k] = b_data[k] * b_data[k];
  buffers.profile.resize(lags);
  lag_profile(buffers.weights.data(), terms, step, buffers.squares.data(), lags, buffers.profile.data());
  decide_from_profile(buffers.profile.data(), lag_range, &bits->data[slot], &confidences->data[slot]);
}

void symbol_demodulator_reset() { profile_scratch = ProfileScratch{}; }

void demodulate_symbols(const RealVector* a, const RealVector* b, uint32_t length, uint32_t lag_range,
                        uint32_t margin, uint32_t count, uint32_t offset, IntVector** bits,
                        RealVector** confidences) {
  *bits = int_vector_new(count);
  *confidences = real_vector_new(count);
  RealVector* window = hann_window(length - 4 * margin);
  for (uint32_t s = 0; s < count; ++s)
    decide_symbol(a, b, window, s, offset, length, lag_range, margin, *bits, *confidences, s);
  real_vector_free(&window);
}

RealVector* band_envelope(const RealVector* signal, uint32_t low, uint32_t high, uint32_t rate, uint32_t step) {
  ComplexVector* analytic = nullptr;
  band_pass_analytic(signal, static_cast<int32_t>(low), static_cast<int32_t>(high), static_cast<int32_t>(rate), 0,
                     &analytic);
  RealVector* envelope = envelope_magnitude(analytic, step, 0);
  complex_vector_free(analytic);
  return envelope;
}

namespace {

void progress(const char* word) {
  if (!settings.silent && !settings.slicing) print_flush(word);
}

// The envelopes of every band outside the sync pair (whose envelopes the sync
// search has made).
void build_data_envelopes(const RealVector* channel, ChannelEnvelopes* bands, const DecodeGeometry* g) {
  const ModeLayout& layout = mode_layout(settings.high_capacity);
  progress("Preprocessing: ");
  progress("0% ");
  unsigned built = 0;
  for (unsigned b = 0; b < layout.band_count; ++b) {
    if (b + 1 == kPilotBand || b == kPilotBand) continue;
    bands->band[b] = band_envelope(channel, settings.band_edges[b], settings.band_edges[b + 1], g->processing_rate,
                                   g->envelope_step);
    progress(layout.decode_after_envelope[built++]);
  }
}

// Stream entry bits_per_block * i + j is the bit of symbol i of data band j,
// read against the band below it; the same entry of *confidences is how
// clearly that bit was decided.
IntVector* demodulate_candidate(const ChannelEnvelopes* bands, const DecodeGeometry* g, int32_t offset,
                                int32_t stretch, RealVector** confidences_out) {
  const CandidateGeometry c = candidate_geometry(g, bands->band[0]->count, stretch);
  if (!settings.silent && !settings.slicing) {
    std::printf("Searching at offset %d ms, time stretch of %1.2f%%: ",
                static_cast<int>(std::floor(offset * static_cast<double>(g->envelope_step) * 1000 / g->processing_rate)),
                std::lround(stretch / static_cast<double>(g->symbol_length) * 10000) * 0.01);
    std::fflush(stdout);
  }
  progress("0% ");

  const ModeLayout& layout = mode_layout(settings.high_capacity);
  const unsigned bands_read = layout.bits_per_block;
  IntVector* stream = int_vector_new(c.count * bands_read);
  *confidences_out = real_vector_new(c.count * bands_read);
  for (unsigned j = 0; j < bands_read; ++j) {
    IntVector* bits = nullptr;
    RealVector* confidences = nullptr;
    if (c.count > 0) {
      const unsigned upper = data_band(j);
      demodulate_symbols(bands->band[upper - 1], bands->band[upper], c.length, c.lag_range, c.margin, c.count,
                         static_cast<uint32_t>(offset), &bits, &confidences);
      for (uint32_t i = 0; i < c.count; ++i) {
        stream->data[bands_read * i + j] = bits->data[i];
        (*confidences_out)->data[bands_read * i + j] = confidences->data[i];
      }
      real_vector_free(&confidences);
      int_vector_free(&bits);
    }
    if (const char* word = layout.decode_after_data_band[j]) progress(word);
  }
  return stream;
}

}  // namespace

CandidateGeometry candidate_geometry(const DecodeGeometry* g, uint32_t envelope_length, int32_t stretch) {
  const double symbol_length = g->symbol_length;
  const int64_t margin_shift = std::lround(stretch * (g->margin / symbol_length));
  const int64_t lag_shift = std::lround(stretch * (g->lag_range / symbol_length));
  const int64_t length = static_cast<int64_t>(g->symbol_length) + stretch;
  const int64_t margin = static_cast<int64_t>(g->margin) + margin_shift;
  const int64_t lag_range = static_cast<int64_t>(g->lag_range) + lag_shift;
  CandidateGeometry c{};
  // Only a geometry with a window of at least two points can be read.
  if (length <= 4 * margin + 1 || margin < 0 || lag_range < 0) return c;
  c.length = static_cast<uint32_t>(length);
  c.margin = static_cast<uint32_t>(margin);
  c.lag_range = static_cast<uint32_t>(lag_range);
  const double usable = static_cast<double>(envelope_length) - static_cast<double>(lag_shift + settings.max_shift) -
                        static_cast<double>(margin_shift + settings.fade_length);
  const double count = std::floor(usable / static_cast<double>(length)) - 1;
  c.count = count > 0 ? static_cast<uint32_t>(count) : 0;
  return c;
}

void demodulate_channel(const RealVector* channel, ChannelEnvelopes* bands, const SyncCandidates* sync,
                        const DecodeGeometry* geometry, CandidateTable* table) {
  build_data_envelopes(channel, bands, geometry);
  const uint32_t candidates = sync->offsets->count;
  for (uint32_t j = 0; j < candidates && j < settings.sync_candidate_budget; ++j) {
    const int32_t offset = static_cast<int32_t>(sync->offsets->data[j]);
    const int32_t stretch = static_cast<int32_t>(sync->stretch_steps->data[j]);
    RealVector* confidences = nullptr;
    IntVector* stream = demodulate_candidate(bands, geometry, offset, stretch, &confidences);
    // Parity 0: the first symbol lies on an odd block. The stream holds one entry per band pair
    // and symbol time, and the turn is 3 entries in both modes: one symbol time in normal mode
    // (3 pairs), a third of one in high-capacity mode (9 pairs).
    if (sync->parities->data[j] == 0 && stream->count > 0) {
      IntVector* rotated = int_vector_rotate_left(stream, 3);
      int_vector_free(&stream);
      stream = rotated;
      std::rotate(confidences->data, confidences->data + 3, confidences->data + confidences->count);
    }
    progress("75% ");
    payload_search(stream, geometry->code_word_bits, static_cast<uint32_t>(payload_bytes), 8, table, geometry->odd_word,
                   confidences);
    progress("100%\n");
    int_vector_free(&stream);
    real_vector_free(&confidences);
  }
}
