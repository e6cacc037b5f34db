// Our radix-8 transforms against FFTW (plans made with FFTW_MEASURE) at the
// block size of the filtering. Every variant copies its input into the work
// buffer first and transforms in place; BM_CopyOnly shows that share.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "incl_fft8g.h"

#ifdef SNVL_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

// The fixed seed gives every variant the same values for the same length, so their times compare
// on equal data.
std::vector<Real> noise(size_t n) {
  std::mt19937 gen(1);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<Real> x(n);
  for (Real& v : x) v = static_cast<Real>(dist(gen));
  return x;
}

// The timed loop of every variant: the input copied into the work buffer a, then transformed there.
template <typename Transform>
void time_in_place(benchmark::State& state, const std::vector<Real>& input, Real* a, Transform transform) {
  // The copy has to be inside the loop: the transform overwrites a, and without fresh input each
  // pass would work on the previous pass's output. DoNotOptimize and ClobberMemory make the
  // compiler treat the buffer as read, so the stores are not dropped.
  for (auto _ : state) {
    std::memcpy(a, input.data(), input.size() * sizeof(Real));
    transform();
    benchmark::DoNotOptimize(a);
    benchmark::ClobberMemory();
  }
}

void BM_CopyOnly(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::vector<Real> input = noise(2 * n);
  std::vector<Real> a(2 * n);
  // An empty transform leaves only the copy. The buffer has 2 * n Reals, the size the complex
  // variants use.
  time_in_place(state, input, a.data(), [] {});
}

void BM_OurComplexForward(benchmark::State& state) {
  const uint32_t points = static_cast<uint32_t>(state.range(0));
  const std::vector<Real> input = noise(2 * points);
  // A complex point takes two Reals, so 16384 points need 32768 of them, and the transform is
  // given that count, not the number of points. w and ip are made outside the timed loop and keep
  // their contents from one pass to the next; ip starts at zero.
  std::vector<Real> a(2 * points), w(points / 2);
  std::vector<int32_t> ip(points, 0);
  time_in_place(state, input, a.data(), [&] { fft_complex_inplace(2 * points, +1, a.data(), ip.data(), w.data()); });
}

void BM_OurRealForward(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  const std::vector<Real> input = noise(n);
  std::vector<Real> a(n), w(n / 2);
  std::vector<int32_t> ip(n / 2, 0);
  time_in_place(state, input, a.data(), [&] { fft_real_inplace(n, +1, a.data(), ip.data(), w.data()); });
}

#ifdef SNVL_HAVE_FFTW
#ifdef SNVL_REAL_FLOAT
// FFTW has a separate set of functions for each precision; the prefix has to match Real, or the
// casts below would reinterpret the buffer wrongly.
#define FFTW(name) fftwf_##name
typedef fftwf_complex FftwComplex;
#else
#define FFTW(name) fftw_##name
typedef fftw_complex FftwComplex;
#endif

void BM_FftwComplexForward(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  const std::vector<Real> input = noise(2 * static_cast<size_t>(points));
  Real* a = static_cast<Real*>(FFTW(malloc)(sizeof(Real) * 2 * points));
  // Planning with FFTW_MEASURE overwrites the array, so the input is copied in only afterwards, by
  // the timed loop. The plan is tied to this buffer, which must outlive it.
  auto plan = FFTW(plan_dft_1d)(points, reinterpret_cast<FftwComplex*>(a), reinterpret_cast<FftwComplex*>(a),
                                FFTW_BACKWARD, FFTW_MEASURE);  // FFTW's backward has our +1 exponent
  time_in_place(state, input, a, [&] { FFTW(execute)(plan); });
  FFTW(destroy_plan)(plan);
  FFTW(free)(a);
}

void BM_FftwRealForward(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<Real> input = noise(static_cast<size_t>(n));
  // In place, the real transform writes n / 2 + 1 complex values, which is n + 2 Reals: 16386 for
  // n = 16384. The input fills only the first n.
  Real* a = static_cast<Real*>(FFTW(malloc)(sizeof(Real) * (n + 2)));
  auto plan = FFTW(plan_dft_r2c_1d)(n, a, reinterpret_cast<FftwComplex*>(a), FFTW_MEASURE);
  time_in_place(state, input, a, [&] { FFTW(execute)(plan); });
  FFTW(destroy_plan)(plan);
  FFTW(free)(a);
}

BENCHMARK(BM_FftwComplexForward)->Arg(16384);
BENCHMARK(BM_FftwRealForward)->Arg(16384);
#endif

BENCHMARK(BM_CopyOnly)->Arg(16384);
BENCHMARK(BM_OurComplexForward)->Arg(16384)->Arg(1024)->Arg(65536);
BENCHMARK(BM_OurRealForward)->Arg(16384);

}  // namespace

BENCHMARK_MAIN();
