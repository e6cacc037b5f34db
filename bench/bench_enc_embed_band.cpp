// Shifting the blocks of one modulated band of 180 s at the processing rate of
// 44100 Hz input (11025 Hz, default block geometry): the lag search of every
// block and the overlap-add. A stereo run of the embedder does this 8 times.
#include <benchmark/benchmark.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cmath>

#include "embed_band.h"
#include "incl_dsp.h"

namespace {

const uint32_t kRate = 11025, kSeconds = 180;
const uint32_t kU = 1500, kA = 72, kL = 60, kStep = 2;

void BM_EmbedBand(benchmark::State& state) {
  const uint32_t n = kRate * kSeconds;
  const uint32_t Z = (n - kA - kL) / kU;
  ComplexVector* band = complex_vector_new(n);
  ComplexVector* below = complex_vector_new(n);
  for (uint32_t i = 0; i < n; ++i) {
    band->re->data[i] = static_cast<Real>(0.3 * std::sin(0.9 * i) * (1.2 + std::sin(0.0031 * i)));
    band->im->data[i] = static_cast<Real>(0.3 * std::cos(0.9 * i) * (1.2 + std::sin(0.0031 * i)));
    below->re->data[i] = static_cast<Real>(0.4 * std::sin(0.5 * i) * (1.1 + std::cos(0.0017 * i)));
    below->im->data[i] = static_cast<Real>(0.4 * std::cos(0.5 * i) * (1.1 + std::cos(0.0017 * i)));
  }
  const uint32_t pad = 2 * (kU / kStep);
  RealVector* env_this = envelope_magnitude(band, kStep, pad);
  RealVector* env_ref = envelope_magnitude(below, kStep, pad);
  IntVector* bits = int_vector_new(Z);
  for (uint32_t t = 0; t < Z; ++t) bits->data[t] = static_cast<int32_t>((t * 7) % 3 == 0);
  const BlockPlan blocks{block_geometry_of({kU, kA, kL}, kStep), Z, 0, 0};
  for (auto _ : state) {
    ComplexVector* out = embed_band(band, env_ref, env_this, bits, blocks);
    benchmark::DoNotOptimize(out->re->data);
    complex_vector_free(out);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
  int_vector_free(&bits);
  real_vector_free(&env_ref);
  real_vector_free(&env_this);
  complex_vector_free(below);
  complex_vector_free(band);
}
BENCHMARK(BM_EmbedBand)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // The heap as the embedder keeps it: freed vectors are reused, not unmapped.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 0x7FFFFFFF);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
