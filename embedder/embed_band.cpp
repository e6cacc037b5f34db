#include "embed_band.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "incl_dsp.h"
#include "incl_kernel_path.h"
#include "incl_utils.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// Small per-call tables; their sizes follow the lag range, never the signal.
template <typename T>
std::vector<T> table(size_t n, T fill = T()) {
  try {
    return std::vector<T>(n, fill);
  } catch (const std::bad_alloc&) {
    raise_error(kOutOfMemory);
  }
}

// out[q] = v[first + 2q] for q < count, 0 where that lies outside v. Only the
// ends are checked: the run inside is copied without tests.
void every_second_or_zero(const RealVector* v, int64_t first, int64_t count, Real* out) {
  const int64_t n = v->count;
  const int64_t begin = std::min(count, first < 0 ? (1 - first) / 2 : 0);  // first q at index >= 0
  const int64_t end = std::max(begin, std::min(count, first < n ? (n - first + 1) / 2 : 0));  // first q at index >= n
  std::fill(out, out + begin, Real(0));
  for (int64_t q = begin; q < end; ++q) out[q] = v->data[first + 2 * q];
  std::fill(out + end, out + count, Real(0));
}

// Prominence of each maximum (want_maximum) or depth of each minimum, against
// the nearest extremum of the other kind on either side (or the profile's
// ends when there is none).
void extremum_heights(const Real* score, const Real* marker, uint32_t last, const std::vector<uint32_t>& at,
                      int want_maximum, std::vector<Real>& height) {
  height.clear();
  for (uint32_t i : at) {
    uint32_t l = 0;
    for (uint32_t p = i; p-- > 0;)
      if (want_maximum ? marker[p] < 0 : marker[p] > 0) {
        l = p;
        break;
      }
    uint32_t r = last;
    for (uint32_t p = i + 1; p <= last; ++p)
      if (want_maximum ? marker[p] < 0 : marker[p] > 0) {
        r = p;
        break;
      }
    double a = want_maximum ? score[i] - score[l] : score[l] - score[i];
    double b = want_maximum ? score[i] - score[r] : score[r] - score[i];
    height.push_back(static_cast<Real>(min_double(a, b)));
  }
}

// The square of a float is exact in double, so a fused multiply-add rounds
// exactly like the separate add: every kernel gives bit-identical sums.
void lag_profile_plain(const Real* e, const Real* w, const Real* r, int64_t terms, int64_t lags, double* acc) {
  for (int64_t p = 0; p < lags; ++p) acc[p] = 0;
  for (int64_t j = 0; j < terms; ++j) {
    const Real wj = w[j], rj = r[j];
    const Real* ej = e + j;
    for (int64_t p = 0; p < lags; ++p) {
      const double product = ej[p] * wj * rj;
      acc[p] += product * product;
    }
  }
}

#if defined(SNVL_REAL_FLOAT) && defined(SNVL_WIDE_KERNELS)
#define SNVL_WIDE_LAG_PROFILE 1
// Each sum is a chain of dependent adds, so a group holds up to 48 lags in
// twelve registers over all terms: enough independent chains to keep the
// adder busy, without spilling.
constexpr int64_t kMaxUnits = 6;

template <int M>
SNVL_WIDE_FMA_TARGET void lag_group(const float* e, const float* w, const float* r, int64_t terms, double* acc) {
  __m256d a[2 * M];
  for (int i = 0; i < 2 * M; ++i) a[i] = _mm256_setzero_pd();
  for (int64_t j = 0; j < terms; ++j) {
    const __m256 wj = _mm256_broadcast_ss(w + j), rj = _mm256_broadcast_ss(r + j);
    for (int i = 0; i < M; ++i) {
      const __m256 x = _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(e + j + kLagProfileUnit * i), wj), rj);
      const __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(x));
      const __m256d hi = _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1));
      a[2 * i] = _mm256_fmadd_pd(lo, lo, a[2 * i]);
      a[2 * i + 1] = _mm256_fmadd_pd(hi, hi, a[2 * i + 1]);
    }
  }
  for (int i = 0; i < 2 * M; ++i) _mm256_storeu_pd(acc + 4 * i, a[i]);
}

SNVL_WIDE_FMA_TARGET void lag_profile_wide(const float* e, const float* w, const float* r, int64_t terms,
                                          int64_t lags, double* acc) {
  int64_t units = (lags + kLagProfileUnit - 1) / kLagProfileUnit;
  for (int64_t groups = (units + kMaxUnits - 1) / kMaxUnits; groups > 0; --groups) {
    const int64_t m = (units + groups - 1) / groups;
    switch (m) {
      case 1: lag_group<1>(e, w, r, terms, acc); break;
      case 2: lag_group<2>(e, w, r, terms, acc); break;
      case 3: lag_group<3>(e, w, r, terms, acc); break;
      case 4: lag_group<4>(e, w, r, terms, acc); break;
      case 5: lag_group<5>(e, w, r, terms, acc); break;
      default: lag_group<6>(e, w, r, terms, acc); break;
    }
    e += m * kLagProfileUnit;
    acc += m * kLagProfileUnit;
    units -= m;
  }
}
#endif

// out[j] += in[j] * w[j]; the AVX2 copy does the same operations, so its sums are the same.
SNVL_KERNEL void add_windowed(Real* __restrict out, const Real* __restrict in, const Real* __restrict w,
                              int64_t count) {
  for (int64_t j = 0; j < count; ++j) out[j] += in[j] * w[j];
}

}  // namespace

void lag_profile(const Real* e, const Real* w, const Real* r, int64_t terms, int64_t lags, double* acc) {
#ifdef SNVL_WIDE_LAG_PROFILE
  if (wide_kernels()) return lag_profile_wide(e, w, r, terms, lags, acc);
#endif
  lag_profile_plain(e, w, r, terms, lags, acc);
}

namespace {

// A profile's extrema, ranked as choose_block_lag ranks them: the wanted
// kind's positions and ranks (prominence scaled to the largest, weighted by
// nearness to lag zero), and the other kind's positions.
struct RankedExtrema {
  std::vector<uint32_t> wanted, other;
  std::vector<Real> rank;
};

// The profile is changed (its minimum becomes 0).
RankedExtrema rank_extrema(Real* score, uint32_t u, int want_maximum) {
  RankedExtrema ranked;
  const uint32_t last = 2 * u;
  Real lowest = score[0];
  for (uint32_t i = 1; i <= last; ++i)
    if (score[i] < lowest) lowest = score[i];
  for (uint32_t i = 0; i <= last; ++i) score[i] -= lowest;

  // Interior extrema; a plateau counts on its right end. A minimum at 0 gets
  // the marker -0, which does not count as negative.
  std::vector<Real> marker = table<Real>(last + 1, Real(0));
  std::vector<uint32_t>& maxima = want_maximum ? ranked.wanted : ranked.other;
  std::vector<uint32_t>& minima = want_maximum ? ranked.other : ranked.wanted;
  maxima.reserve(u);
  minima.reserve(u);
  for (uint32_t i = 1; i < last; ++i) {
    if (score[i - 1] >= score[i] && score[i] < score[i + 1]) {
      minima.push_back(i);
      marker[i] = -score[i];
    } else if (score[i - 1] <= score[i] && score[i] > score[i + 1]) {
      maxima.push_back(i);
      marker[i] = score[i];
    }
  }
  const std::vector<uint32_t>& at = ranked.wanted;
  if (at.empty()) return ranked;

  std::vector<Real>& value = ranked.rank;
  value.reserve(at.size());
  extremum_heights(score, marker.data(), last, at, want_maximum, value);

  Real largest = 0;
  for (Real v : value)
    if (std::fabs(v) > largest) largest = std::fabs(v);
  const Real factor = Real(1) / largest;  // infinite when all are 0: NaNs, first extremum wins
  for (size_t e = 0; e < value.size(); ++e) {
    const double weight = 1.0 - std::fabs(static_cast<double>(at[e]) + 1.0 - u) / u;
    value[e] = static_cast<Real>(static_cast<double>(value[e] * factor) * weight);
  }
  return ranked;
}

// The index into wanted of the best ranked extremum (wanted must not be empty).
size_t best_extremum(const RankedExtrema& ranked, uint32_t u) {
  const std::vector<Real>& value = ranked.rank;
  // Slots beyond the extrema hold 0; such a slot stands for the last extremum.
  const uint32_t slots = 2 * u - 1;
  uint32_t best = 0;
  Real best_value = value[0];
  for (uint32_t s = 1; s < slots; ++s) {
    const Real v = s < value.size() ? value[s] : Real(0);
    if (v > best_value) {
      best_value = v;
      best = s;
    }
  }
  return best < value.size() ? best : value.size() - 1;
}

// A follower takes the leader's shift where it reads its bit surely there
// (the decoder reads the kind of extremum nearest lag zero: the nearest of
// the other kind at least five times as far as the nearest wanted one), from
// an extremum ranked at least this share of its best one: weaker than that,
// the channel's own mark would suffer more than the mix gains. The leader
// keeps its own choice everywhere, so a decoder that reads it first finds its
// mark as strong as ever.
constexpr double kFollowSureness = 0.8;
constexpr double kFollowRank = 0.3;

// Whether a channel whose block is shifted to bring position to lag zero
// reads its bit there surely from an extremum ranked at least kFollowRank of
// its best (best: index into wanted).
bool reads_surely_at(const RankedExtrema& ranked, size_t best, uint32_t position) {
  const auto distance = [position](uint32_t a) { return std::llabs(static_cast<int64_t>(a) - position); };
  size_t nearest = 0;
  for (size_t i = 1; i < ranked.wanted.size(); ++i)
    if (distance(ranked.wanted[i]) < distance(ranked.wanted[nearest])) nearest = i;
  int64_t to_other = INT64_MAX;
  for (uint32_t a : ranked.other) to_other = std::min<int64_t>(to_other, distance(a));
  const int64_t to_wanted = distance(ranked.wanted[nearest]);
  if (to_wanted >= to_other ||
      1.0 - static_cast<double>(to_wanted) / static_cast<double>(to_other) < kFollowSureness)
    return false;
  const Real top = ranked.rank[best];
  return !(top > 0) || static_cast<double>(ranked.rank[nearest]) >= kFollowRank * static_cast<double>(top);
}

}  // namespace

int32_t choose_block_lag(Real* score, uint32_t u, int want_maximum) {
  if (u == 0) return 0;
  const RankedExtrema ranked = rank_extrema(score, u, want_maximum);
  if (ranked.wanted.empty()) return 0;
  return static_cast<int32_t>(ranked.wanted[best_extremum(ranked, u)]) - static_cast<int32_t>(u);
}

int32_t follow_block_lag(Real* score, uint32_t u, int want_maximum, int32_t leader_lag) {
  if (u == 0) return 0;
  const RankedExtrema ranked = rank_extrema(score, u, want_maximum);
  if (ranked.wanted.empty()) return 0;
  const size_t best = best_extremum(ranked, u);
  const int32_t centre = static_cast<int32_t>(u);
  const int64_t position = static_cast<int64_t>(leader_lag) + centre;
  if (position >= 0 && position <= 2 * static_cast<int64_t>(u) &&
      reads_surely_at(ranked, best, static_cast<uint32_t>(position)))
    return leader_lag;
  return static_cast<int32_t>(ranked.wanted[best]) - centre;
}

RealVector* crossfade_window(uint32_t block_length, uint32_t fade) {
  RealVector* w = real_vector_new(block_length + 2 * fade);
  const Real top = static_cast<Real>(2.0 * fade * fade - 1.0);
  // f: 0, j^2 for j = 1..fade, then 2 fade^2 - (fade - j)^2 for j = 1..fade - 1
  for (uint32_t j = 1; j <= fade; ++j) w->data[j] = static_cast<Real>(j) * static_cast<Real>(j) / top;
  for (uint32_t j = 1; j < fade; ++j) {
    const Real d = static_cast<Real>(fade - j);
    w->data[fade + j] = (static_cast<Real>(2.0 * fade * fade) - d * d) / top;
  }
  for (uint32_t j = 2 * fade; j < block_length; ++j) w->data[j] = 1;
  for (uint32_t j = 0; j < 2 * fade && block_length + j < w->count; ++j) w->data[block_length + j] = 1 - w->data[j];
  return w;
}

std::vector<int32_t> choose_block_shifts(const RealVector* env_ref, const RealVector* env_this, const IntVector* bits,
                                         const BlockPlan& blocks, const std::vector<int32_t>* leader) {
  // in envelope samples: g the block, o the fade length, u the largest lag
  const BlockLengths& in_envelope = blocks.geometry.envelope;
  const int64_t g = in_envelope.block, o = in_envelope.fade, u = in_envelope.shift;

  std::vector<int32_t> shift = table<int32_t>(blocks.count, 0);
  const int64_t first = blocks.skipped_first;
  // the last unskipped block is never searched
  const int64_t end = static_cast<int64_t>(blocks.count) - blocks.skipped_last - 1;
  if (first >= end || g - 4 * o < 2 || u <= 0) return shift;

  RealVector* taper = hann_window(static_cast<uint32_t>(g - 4 * o));
  // Only every second envelope sample is summed: pack the even taper points,
  // and this band's envelope by parity, so the inner loop runs over lags.
  const int64_t terms = (taper->count + 1) / 2;
  const int64_t span = u + terms + 1;
  // The wide kernel runs whole groups of lags: the padding is read, its sums are dropped.
  const int64_t padded_lags = (u + 1 + kLagProfileUnit - 1) / kLagProfileUnit * kLagProfileUnit;
  std::vector<Real> weight = table<Real>(terms), ref = table<Real>(terms);
  std::vector<Real> here = table<Real>(padded_lags + terms);
  std::vector<double> acc = table<double>(padded_lags);
  std::vector<Real> score = table<Real>(2 * u + 1);
  for (int64_t jj = 0; jj < terms; ++jj) weight[jj] = taper->data[2 * jj];
  real_vector_free(&taper);

  for (int64_t b = first; b < end; ++b) {
    // the lag profile of block b over lags -u..u, at score[0 .. 2u]
    const int64_t base = 3 * o + b * g;
    every_second_or_zero(env_ref, u + base, terms, ref.data());
    for (int parity = 0; parity < 2; ++parity) {
      const int64_t lags = parity ? u : u + 1;  // s = 2p + parity up to 2u
      every_second_or_zero(env_this, base + parity, span, here.data());
      lag_profile(here.data(), weight.data(), ref.data(), terms, lags, acc.data());
      for (int64_t p = 0; p < lags; ++p) score[2 * p + parity] = static_cast<Real>(acc[p]);
    }
    const uint32_t t = static_cast<uint32_t>(b - first);
    const int want_maximum = t < bits->count ? bits->data[t] != 0 : 1;
    const int32_t k = static_cast<int32_t>(blocks.geometry.envelope_step);
    shift[b] = (leader ? follow_block_lag(score.data(), static_cast<uint32_t>(u), want_maximum, (*leader)[b] / k)
                       : choose_block_lag(score.data(), static_cast<uint32_t>(u), want_maximum)) *
               k;
  }
  return shift;
}

void overlap_add_blocks(const ComplexVector* band, const std::vector<int32_t>& shift, const BlockGeometry& geometry,
                        const ComplexPiece& take) {
  const int64_t n = band->re->count;
  if (n == 0) return;
  // Block i starts at D = lead + i x block: after the largest shift, so that no shifted read starts before 0.
  const int64_t block = geometry.samples.block, lead = geometry.samples.shift;
  RealVector* window = crossfade_window(geometry.samples.block, geometry.samples.fade);
  const Real* w = window->data;
  const int64_t width = window->count;
  // The sums of block i gather in a window over out[D, D + width); what lies
  // before the next block's start D + block is final. Zeros go out from the
  // same window before the first block.
  ComplexVector* sum = complex_vector_new(static_cast<uint32_t>(std::max<int64_t>(width, block)));
  Real* sum_re = sum->re->data;
  Real* sum_im = sum->im->data;
  const Real* in_re = band->re->data;
  const Real* in_im = band->im->data;
  int64_t given = 0;  // out is handed over below this index
  const auto give = [&](int64_t from, int64_t until) {  // out[from, until) from the window's start
    const int64_t to = std::min(until, n);
    if (to > given) take(static_cast<uint32_t>(given), sum_re + (given - from), sum_im + (given - from),
                         static_cast<uint32_t>(to - given));
    given = std::max(given, to);
  };
  for (int64_t z = 0; z < lead && given < n; z += block) give(z, std::min(lead, z + block));  // the window is all zero
  const int64_t blocks = static_cast<int64_t>(shift.size());
  for (int64_t i = 0; i < blocks && given < n; ++i) {
    const int64_t D = lead + i * block;
    const int64_t source = D + shift[i];
    // j runs where both the destination and the source lie inside the band
    const int64_t j0 = source < 0 ? -source : 0;
    const int64_t j1 = std::min({width, n - D, n - source});
    if (j1 > j0) {
      run_kernel<add_windowed>(sum_re + j0, in_re + source + j0, w + j0, j1 - j0);
      run_kernel<add_windowed>(sum_im + j0, in_im + source + j0, w + j0, j1 - j0);
    }
    const bool last = i + 1 == blocks;
    give(D, D + (last ? width : block));
    if (last) break;
    const int64_t carry = width - block;
    std::copy(sum_re + block, sum_re + width, sum_re);
    std::copy(sum_im + block, sum_im + width, sum_im);
    std::fill(sum_re + carry, sum_re + width, Real(0));
    std::fill(sum_im + carry, sum_im + width, Real(0));
  }
  // zeros after the last block
  std::fill(sum_re, sum_re + sum->re->count, Real(0));
  std::fill(sum_im, sum_im + sum->im->count, Real(0));
  while (given < n) give(given, given + sum->re->count);
  complex_vector_free(sum);
  real_vector_free(&window);
}

ComplexVector* embed_band(const ComplexVector* band, const RealVector* env_ref, const RealVector* env_this,
                          const IntVector* bits, const BlockPlan& blocks) {
  const std::vector<int32_t> shift = choose_block_shifts(env_ref, env_this, bits, blocks);
  ComplexVector* out = complex_vector_new_unset(band->re->count);  // the pieces cover every sample
  const auto copy_out = [out](uint32_t first, const Real* re, const Real* im, uint32_t count) {
    std::copy(re, re + count, out->re->data + first);
    std::copy(im, im + count, out->im->data + first);
  };
  overlap_add_blocks(band, shift, blocks.geometry, copy_out);
  return out;
}
