// The embedder's filtering of one channel of one minute: the anti-alias
// low-pass at the input rate, and the band split at the processing rate, with
// and without a warm cache. Counters: real-time factor of the step and the
// peak of live signal elements over the signal length (the splitter's share of
// the memory goal): elements alive at the peak beyond the input, per input
// sample.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "incl_band_splitter.h"
#include "incl_config.h"

namespace {

const double seconds = 60;

RealVector* noise(uint32_t n) {
  std::mt19937 gen(1);
  std::uniform_real_distribution<double> dist(-0.5, 0.5);
  RealVector* x = real_vector_new(n);
  for (uint32_t i = 0; i < n; ++i) x->data[i] = static_cast<Real>(dist(gen));
  return x;
}

void split(const RealVector* x, int32_t rate) {
  ComplexVector* sum = nullptr;
  for (uint32_t edge : settings.band_edges) {
    if (!edge) break;
    ComplexVector* band = nullptr;
    band_lowpass_analytic_cached(x, static_cast<int32_t>(edge), rate, sum, &band);
    if (sum) {
      complex_vector_add_in_place(sum, band);
      complex_vector_free(band);
    } else {
      sum = band;
    }
  }
  ComplexVector* top = nullptr;
  band_lowpass_analytic_cached(x, 0, rate, sum, &top);
  complex_vector_free(top);
  complex_vector_free(sum);
}

std::string make_folder() {
  char pattern[] = "/tmp/snvl_bench_cache_XXXXXX";
  return mkdtemp(pattern) ? pattern : "";
}

void report(benchmark::State& state, uint32_t n, double rate, uint32_t baseline) {
  state.counters["x_realtime"] =
      benchmark::Counter(n / rate * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_per_sample"] = static_cast<double>(real_vector_peak_elements() - baseline) / n;
}

// Arguments: rate, high-capacity flag, warm cache flag.
void BM_BandSplit(benchmark::State& state) {
  settings_reset();
  settings.silent = 1;
  if (state.range(1)) settings_parse_option("-high_capacity", kSwitchSetEmbedder);
  const int32_t rate = static_cast<int32_t>(state.range(0));
  const uint32_t n = static_cast<uint32_t>(seconds * rate);
  const std::string folder = state.range(2) ? make_folder() : "";
  if (!folder.empty()) {
    settings.cache_dir = folder.c_str();
    RealVector* first = noise(n);
    split(first, rate);  // fills the cache
  }
  real_vector_registry_reset();  // the peak counts from here
  RealVector* x = noise(n);
  const uint32_t baseline = real_vector_live_elements();
  for (auto _ : state) split(x, rate);
  report(state, n, rate, baseline);
  real_vector_free(&x);
  if (!folder.empty()) benchmark::DoNotOptimize(system(("rm -rf '" + folder + "'").c_str()));
  settings_reset();
}
BENCHMARK(BM_BandSplit)
    ->Args({11025, 0, 0})
    ->Args({11025, 0, 1})
    ->Args({22050, 1, 0})
    ->Args({22050, 1, 1})
    ->Unit(benchmark::kMillisecond);

// Arguments: input rate, stop edge.
void BM_AntiAlias(benchmark::State& state) {
  settings_reset();
  real_vector_registry_reset();
  const int32_t rate = static_cast<int32_t>(state.range(0));
  const uint32_t n = static_cast<uint32_t>(seconds * rate);
  RealVector* x = noise(n);
  const uint32_t baseline = real_vector_live_elements();
  for (auto _ : state) {
    RealVector* y = nullptr;
    fir_decimate(x, static_cast<int32_t>(state.range(1)), rate, 1, &y);
    real_vector_free(&y);
  }
  report(state, n, rate, baseline);
  real_vector_free(&x);
}
BENCHMARK(BM_AntiAlias)->Args({44100, 5512})->Args({192000, 4800})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
