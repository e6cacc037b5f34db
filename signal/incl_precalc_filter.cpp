/*
 * Designs Hann-windowed sinc filters in double precision, rounds them to Real and keeps them in a
 * table set that is searched by exact integer key. The two design functions share windowed_sinc
 * and differ in how they normalise; the fir_set_add functions store their results and
 * fir_set_lookup hands out copies. The normal set is built on the first lookup and then kept for
 * the rest of the run. Its taps sit in std::vector, outside the RealVector registry, so releasing
 * every RealVector leaves the set usable.
 */
#include "incl_precalc_filter.h"

#include <cmath>
#include <new>

#include "incl_utils.h"

namespace {

const double pi = 3.14159265358979323846;

// The limit value 1 at t = 0 avoids 0 / 0 at the centre tap.
double sinc(double t) { return t == 0.0 ? 1.0 : std::sin(pi * t) / (pi * t); }

// Windowed ideal low-pass of relative bandwidth x = 2 fc / fs, without
// normalisation. Only the first half is computed and then mirrored, so the
// table is exactly symmetric and exactly zero at both ends.
std::vector<double> windowed_sinc(uint32_t n, double x) {
  std::vector<double> g(n);
  const int64_t m = (n - 1) / 2;
  for (int64_t k = 0; k <= m; ++k) {
    // The Hann weight runs from 0 at k = 0 to 1 at the centre k = m; n = 1 would divide by zero
    // here.
    const double w = 0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(k) / static_cast<double>(n - 1));
    g[k] = g[n - 1 - k] = x * sinc(x * static_cast<double>(k - m)) * w;
  }
  return g;
}

std::vector<Real> rounded(const std::vector<double>& g) { return std::vector<Real>(g.begin(), g.end()); }

void add_table(FirTableSet& set, FirKind kind, int32_t rate, int32_t low, int32_t high, std::vector<double> g) {
  try {
    set.tables.push_back(FirTable{kind, rate, low, high, rounded(g)});
  } catch (const std::bad_alloc&) {
    raise_error(kOutOfMemory);
  }
}

// The top edge 3950 stays below 4000, half of the lowest rate used below, as the design rule
// requires.
const int32_t normal_edges[] = {1000, 1590, 2180, 2770, 3360, 3950};

FirTableSet build_normal_set() {
  FirTableSet set;
  fir_set_add_bands(set, 16000, 401, normal_edges, 6);
  // Together with 16000 these are the processing rates of the normal plan in incl_rate_plan.cpp; a
  // new rate there needs its bands here.
  for (int32_t rate : {11025, 9600, 8000}) fir_set_add_bands(set, rate, 241, normal_edges, 6);
  // Each stop edge is half the processing rate, rounded down: 44100 Hz is processed at 11025 Hz,
  // so its edge is 5512.
  const struct {
    int32_t rate, stop_edge;
    uint32_t taps;
  } decimation[] = {{192000, 4800, 1361}, {176400, 5512, 1201}, {96000, 4800, 721}, {88200, 5512, 641},
                    {48000, 4800, 401},   {44100, 5512, 321},   {32000, 8000, 241}, {22050, 5512, 161}};
  for (const auto& d : decimation) fir_set_add_decimation(set, d.rate, d.stop_edge, d.taps);
  return set;
}

}  // namespace

std::vector<double> design_low_pass(uint32_t n, double cutoff, double rate) {
  try {
    std::vector<double> g = windowed_sinc(n, 2.0 * cutoff / rate);
    double sum = 0.0;
    for (double v : g) sum += v;
    for (double& v : g) v /= sum;  // unit gain at 0 Hz
    return g;
  } catch (const std::bad_alloc&) {
    raise_error(kOutOfMemory);
  }
}

std::vector<double> design_band_pass(uint32_t n, double low, double high, double rate) {
  try {
    std::vector<double> g = windowed_sinc(n, 2.0 * high / rate);
    const std::vector<double> below = windowed_sinc(n, 2.0 * low / rate);
    const double centre = 0.5 * (low + high);
    const int64_t m = (n - 1) / 2;
    double gain = 0.0;
    for (uint32_t k = 0; k < n; ++k) {
      g[k] -= below[k];
      // The taps are symmetric about m, so the response at the centre frequency is this cosine sum
      // alone; the sine terms cancel.
      gain += g[k] * std::cos(2.0 * pi * centre * static_cast<double>(static_cast<int64_t>(k) - m) / rate);
    }
    for (double& v : g) v /= gain;  // unit gain at the band centre
    return g;
  } catch (const std::bad_alloc&) {
    raise_error(kOutOfMemory);
  }
}

double decimation_cutoff(int32_t stop_edge) { return stop_edge - 600.0; }

void fir_set_add_bands(FirTableSet& set, int32_t rate, uint32_t n, const int32_t* edges, uint32_t edge_count) {
  // Written as i + 1 < edge_count, the test cannot wrap for an empty list. Six edges give five
  // bands and, below, six low-pass tables.
  for (uint32_t i = 0; i + 1 < edge_count; ++i)
    add_table(set, FirKind::band_pass, rate, edges[i], edges[i + 1],
              design_band_pass(n, edges[i], edges[i + 1], rate));
  for (uint32_t i = 0; i < edge_count; ++i)
    add_table(set, FirKind::low_pass, rate, edges[i], 0, design_low_pass(n, edges[i], rate));
}

void fir_set_add_decimation(FirTableSet& set, int32_t rate, int32_t stop_edge, uint32_t n) {
  add_table(set, FirKind::decimation, rate, stop_edge, 0, design_low_pass(n, decimation_cutoff(stop_edge), rate));
}

void fir_set_lookup(const FirTableSet& set, FirKind kind, int32_t rate, int32_t low, int32_t high,
                    RealVector** filter, int32_t* delay) {
  *filter = nullptr;
  *delay = 0;
  for (const FirTable& t : set.tables) {
    if (t.kind == kind && t.rate == rate && t.low == low && t.high == high) {
      // For example, 401 taps give a delay of 200 samples.
      const uint32_t n = static_cast<uint32_t>(t.taps.size());
      *filter = real_vector_from_array(t.taps.data(), n);
      *delay = static_cast<int32_t>((n - 1) / 2);
      return;
    }
  }
}

const FirTableSet& normal_fir_tables() {
  static const FirTableSet set = build_normal_set();
  return set;
}

void bandpass_fir_table(int32_t rate, int32_t low, int32_t high, RealVector** filter, int32_t* delay) {
  fir_set_lookup(normal_fir_tables(), FirKind::band_pass, rate, low, high, filter, delay);
}

void lowpass_fir_table(int32_t rate, int32_t cutoff, RealVector** filter, int32_t* delay) {
  fir_set_lookup(normal_fir_tables(), FirKind::low_pass, rate, cutoff, 0, filter, delay);
}

void decimation_fir_table(int32_t rate, int32_t stop_edge, RealVector** filter, int32_t* delay) {
  fir_set_lookup(normal_fir_tables(), FirKind::decimation, rate, stop_edge, 0, filter, delay);
}
