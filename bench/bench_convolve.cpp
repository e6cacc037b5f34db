// Band filtering as the band splitter runs it: fft_convolve_analytic with a
// 401-tap table over three minutes of an 11025 Hz signal (items = samples).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "incl_dsp.h"

namespace {

// Taps of a windowed-sinc band-pass: the difference of two ideal low-passes, shaped by a
// raised-cosine window. The caller owns the vector.
RealVector* band_pass_taps(uint32_t taps) {
  RealVector* h = real_vector_new(taps);
  // The edges, 1000 and 1590 Hz, are fractions of the sample rate. The centre is the point of
  // symmetry, 200 for 401 taps.
  const double centre = (taps - 1) / 2.0, low = 1000.0 / 11025, high = 1590.0 / 11025;
  for (uint32_t i = 0; i < taps; ++i) {
    const double u = i - centre;
    // At u = 0 the quotient would be 0/0, so its limit 2 * (high - low) is used. With an even
    // number of taps the centre lies between two taps and u never becomes 0.
    const double ideal = u == 0 ? 2 * (high - low) : (std::sin(2 * M_PI * high * u) - std::sin(2 * M_PI * low * u)) / (M_PI * u);
    // Counting from i + 1 over taps + 1 keeps the window above zero at both ends. With 401 taps, i
    // = 200 gives cos(pi) and so the full weight 1.
    h->data[i] = static_cast<Real>(ideal * (0.5 - 0.5 * std::cos(2 * M_PI * (i + 1) / (taps + 1))));
  }
  return h;
}

void BM_ConvolveAnalytic(benchmark::State& state) {
  const uint32_t samples = 3 * 60 * 11025;
  const uint32_t taps = static_cast<uint32_t>(state.range(0));
  RealVector* x = real_vector_new(samples);
  for (uint32_t i = 0; i < samples; ++i) x->data[i] = static_cast<Real>(std::sin(0.37 * i) + 0.3 * std::sin(0.011 * i));
  RealVector* h = band_pass_taps(taps);
  for (auto _ : state) {
    // The last argument is the filter's delay, 200 samples for 401 taps. Each pass makes and frees
    // its result, so that cost is part of the measured time.
    ComplexVector* y = fft_convolve_analytic(x, h, static_cast<int32_t>((taps - 1) / 2));
    benchmark::DoNotOptimize(y->re->data);
    complex_vector_free(y);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * samples);
  real_vector_free(&h);
  real_vector_free(&x);
}

void BM_Convolve(benchmark::State& state) {
  const uint32_t samples = 3 * 60 * 11025;
  const uint32_t taps = static_cast<uint32_t>(state.range(0));
  RealVector* x = real_vector_new(samples);
  for (uint32_t i = 0; i < samples; ++i) x->data[i] = static_cast<Real>(std::sin(0.37 * i));
  RealVector* h = band_pass_taps(taps);
  for (auto _ : state) {
    RealVector* y = fft_convolve(x, h, static_cast<int32_t>((taps - 1) / 2));
    benchmark::DoNotOptimize(y->data);
    real_vector_free(&y);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * samples);
  real_vector_free(&h);
  real_vector_free(&x);
}

BENCHMARK(BM_ConvolveAnalytic)->Arg(401)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convolve)->Arg(401)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
