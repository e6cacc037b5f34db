/*
 * Filters a signal into decimated, interpolated or band-limited analytic signals with FIR tables,
 * and can keep results in a cache folder. The high-capacity setting selects the set of tables at
 * each call, so it has to be set beforehand. The cached functions build a name from the signal's
 * fingerprint and the filter's parameters, try to load the result, and compute and store it on a
 * miss. For several bands of one signal, BandSplit keeps the fingerprint and a filter bank between
 * calls: band_split_new first, band_split_band for each band, band_split_free last.
 */
#include "incl_band_splitter.h"

#include <new>

#include "incl_cache.h"
#include "incl_config.h"
#include "incl_dsp.h"
#include "incl_filter_bank.h"
#include "incl_precalc_filter.h"
#include "incl_precalc_filter_hc.h"
#include "incl_utils.h"

namespace {

const size_t name_capacity = 4096;

bool high_capacity() { return settings.high_capacity == 1; }

// Samples 0, k, 2k, ... of the first n of y, as a new vector; y is released.
RealVector* keep_every(RealVector** y, uint32_t k, uint32_t n) {
  // Rounds up because sample 0 is kept too: n = 10 and k = 4 give 2 + 1 = 3, the samples 0, 4 and
  // 8. k must not be 0, and y needs at least n samples.
  const uint32_t count = n / k + (n % k != 0 ? 1 : 0);
  RealVector* out = real_vector_new(count);
  for (uint32_t i = 0; i < count; ++i) out->data[i] = (*y)->data[static_cast<uint64_t>(i) * k];
  real_vector_free(y);
  return out;
}

// Cuts a part to n elements, one part at a time so that at most one extra
// copy of a part is alive.
void cut_part(RealVector** part, uint32_t n) {
  if ((*part)->count <= n) return;
  RealVector* head = real_vector_head(*part, n);
  real_vector_free(part);
  *part = head;
}

// Takes over the filter and frees it on both paths. An empty signal skips the transform; otherwise
// both parts are cut so that the result is no longer than the signal.
ComplexVector* analytic_filtered(const RealVector* signal, RealVector** filter, int32_t delay) {
  if (signal->count == 0) {
    real_vector_free(filter);
    return complex_vector_new(0);
  }
  ComplexVector* z = fft_convolve_analytic(signal, *filter, delay);
  real_vector_free(filter);
  cut_part(&z->re, signal->count);
  cut_part(&z->im, signal->count);
  return z;
}

// The decimation table for (rate, stop edge); the rate plans ask only for keys of the sets.
RealVector* decimation_table(int32_t stop_edge, int32_t rate, int32_t* delay) {
  RealVector* filter = nullptr;
  (high_capacity() ? decimation_fir_table_hc : decimation_fir_table)(rate, stop_edge, &filter, delay);
  // A missing table is an error here, whereas lowpass_table returns null and leaves the decision
  // to its caller.
  if (!filter) raise_error(kInvalidSizeOrTable);
  return filter;
}

RealVector* lowpass_table(int32_t cutoff, int32_t rate, int32_t* delay) {
  RealVector* filter = nullptr;
  (high_capacity() ? lowpass_fir_table_hc : lowpass_fir_table)(rate, cutoff, &filter, delay);
  return filter;
}

}  // namespace

void fir_decimate(const RealVector* signal, int32_t stop_edge, int32_t rate, uint32_t k, RealVector** out) {
  int32_t delay = 0;
  RealVector* filter = decimation_table(stop_edge, rate, &delay);
  if (signal->count == 0) {
    real_vector_free(&filter);
    *out = real_vector_new(0);
    return;
  }
  // A k of 0 or 1 keeps every sample: the whole signal is then convolved, and keep_every trims the
  // result to the signal's length.
  if (k > 1) {
    *out = fir_filter_decimated(signal, filter, delay, k);  // only the kept samples are computed
    real_vector_free(&filter);
    return;
  }
  RealVector* y = fft_convolve(signal, filter, delay);
  real_vector_free(&filter);
  *out = keep_every(&y, 1, signal->count);
}

void fir_decimate_cached(const RealVector* signal, int32_t stop_edge, int32_t rate, uint32_t k, RealVector** out,
                         int use_cache) {
  // Without the cache, a non-null *out counts as a result the caller already has and is kept, so
  // *out must be null before the first call.
  if (!use_cache && *out) return;
  char name[name_capacity];
  // The fingerprint is not computed when no cache folder is set. A k of 0 enters the name as 1,
  // since both give the same result.
  const bool cached =
      use_cache && cache_name_from_fingerprint(settings.cache_dir ? vector_fingerprint(signal, static_cast<uint32_t>(rate)) : 0,
                                               static_cast<uint32_t>(stop_edge), static_cast<uint32_t>(rate),
                                               k == 0 ? 1 : k, name, sizeof name);
  if (cached) {
    // This must equal the length that fir_decimate produces: 10 samples give 3 for k = 4, and 10
    // for a k of 0 or 1.
    const uint32_t count = k > 1 ? signal->count / k + (signal->count % k != 0 ? 1 : 0) : signal->count;
    RealVector* hit = cache_load_real(name, count);
    if (hit) {
      *out = hit;
      return;
    }
  }
  fir_decimate(signal, stop_edge, rate, k, out);
  if (cached) cache_store_real(*out, name);
}

// Uses the same table as fir_decimate for a given edge and rate, so a signal is filtered alike on
// the way down and on the way up.
void fir_interpolate(const RealVector* signal, int32_t stop_edge, int32_t rate, uint32_t k, RealVector** out) {
  int32_t delay = 0;
  RealVector* filter = decimation_table(stop_edge, rate, &delay);
  *out = fir_filter_interpolated(signal, filter, delay, k);
  real_vector_free(&filter);
}

// Filters like fir_interpolate, but the output goes to take piece by piece instead of into one
// returned vector.
void fir_interpolate_pieces(const RealVector* signal, int32_t stop_edge, int32_t rate, uint32_t k,
                            const InterpolatedPiece& take) {
  int32_t delay = 0;
  RealVector* filter = decimation_table(stop_edge, rate, &delay);
  fir_filter_interpolated_pieces(signal, filter, delay, k, take);
  real_vector_free(&filter);
}

void band_pass_analytic(const RealVector* signal, int32_t low, int32_t high, int32_t rate, int32_t /*unused*/,
                        ComplexVector** out) {
  RealVector* filter = nullptr;
  int32_t delay = 0;
  (high_capacity() ? bandpass_fir_table_hc : bandpass_fir_table)(rate, low, high, &filter, &delay);
  *out = analytic_filtered(signal, &filter, delay);
}

// Makes a band by subtraction: the signal low-passed at cutoff, minus lower_band if one is given.
// The cache name holds the signal, cutoff and rate but not lower_band, so a cutoff has to come
// with the same lower_band each time for a hit to be the wanted band.
void band_lowpass_analytic_cached(const RealVector* signal, int32_t cutoff, int32_t rate,
                                  const ComplexVector* lower_band, ComplexVector** out) {
  char name[name_capacity];
  const bool cached =
      cache_name_for(signal, static_cast<uint32_t>(cutoff), static_cast<uint32_t>(rate), name, sizeof name);
  if (cached) {
    ComplexVector* hit = cache_load_complex(name, signal->count);
    if (hit) {
      *out = hit;
      return;
    }
  }
  RealVector* filter = nullptr;
  int32_t delay = 0;
  (high_capacity() ? lowpass_fir_table_hc : lowpass_fir_table)(rate, cutoff, &filter, &delay);
  // Without a table for this cutoff the signal passes unfiltered, so the band then reaches up to
  // the top of the spectrum.
  ComplexVector* z = filter ? analytic_filtered(signal, &filter, delay) : complex_vector_from_real(signal);
  if (lower_band) {
    real_vector_sub_in_place(z->re, lower_band->re);
    real_vector_sub_in_place(z->im, lower_band->im);
  }
  if (cached && z->re && z->im) cache_store_complex(z, name);
  *out = z;
}

// State kept across the bands of one signal. The count is copied, so that a cache lookup does not
// have to touch the signal.
struct BandSplit {
  // Borrowed: band_split_free does not release it, and it must stay valid until the bank is made.
  const RealVector* signal;
  uint32_t count;  // samples of the signal
  int32_t rate;
  uint32_t fingerprint;       // of the signal at the rate, when a cache folder is set
  AnalyticFilterBank* bank;   // made at the first band that is not in the cache
};

BandSplit* band_split_new(const RealVector* signal, int32_t rate) {
  BandSplit* split = nullptr;
  // Turns the C++ allocation failure into the program's own error code.
  try {
    split = new BandSplit{signal, signal->count, rate, 0, nullptr};
  } catch (const std::bad_alloc&) {
    raise_error(kOutOfMemory);
  }
  // Computed once for all bands; without a cache folder it stays 0.
  if (settings.cache_dir) split->fingerprint = vector_fingerprint(signal, static_cast<uint32_t>(rate));
  return split;
}

// Once the bank exists, band_split_band no longer reads the split's signal pointer. If every band
// comes from the cache, this stays true to the end.
bool band_split_needs_signal(const BandSplit* split) { return split->bank == nullptr; }

void band_split_free(BandSplit* split) {
  if (split == nullptr) return;
  analytic_filter_bank_free(split->bank);
  delete split;
}

// watch gets the band on both paths: a hit delivers it in one call from offset 0, while a miss
// hands watch to the filter bank. An empty band from the cache makes no call.
ComplexVector* band_split_band(BandSplit* split, int32_t low, int32_t high, const ComplexPiece& watch) {
  char name[name_capacity];
  // The name holds the high edge but not the low one, so a high edge has to come with the same low
  // edge each time.
  const bool cached = cache_name_from_fingerprint(split->fingerprint, static_cast<uint32_t>(high),
                                                  static_cast<uint32_t>(split->rate), 1, name, sizeof name);
  if (cached) {
    ComplexVector* hit = cache_load_complex(name, split->count);
    if (hit) {
      if (watch && hit->re->count > 0) watch(0, hit->re->data, hit->im->data, hit->re->count);
      return hit;
    }
  }
  int32_t delay = 0, lower_delay = 0;
  RealVector* lower = lowpass_table(low, split->rate, &lower_delay);
  RealVector* filter = lowpass_table(high, split->rate, &delay);
  // The embedder's edges all have tables.
  if (!lower || !filter || lower->count != filter->count) raise_error(kInvalidSizeOrTable);
  // What both filters pass cancels out: edges of 1000 and 2000 leave the range between them. The
  // subtraction goes element by element, which is why the lengths were compared first.
  real_vector_sub_in_place(filter, lower);  // low-pass(high) - low-pass(low), one table of the same delay
  real_vector_free(&lower);
  // Made at the first miss, with that filter's length, and reused for later bands, so the work on
  // the signal is shared.
  if (!split->bank) split->bank = analytic_filter_bank_new(split->signal, filter->count);
  ComplexVector* band = analytic_filter_bank_apply(split->bank, filter, delay, watch);
  real_vector_free(&filter);
  if (cached) cache_store_complex(band, name);
  return band;
}
