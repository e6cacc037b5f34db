// Reading and writing WAV files of the length the embedder handles (180 s,
// 44100 Hz stereo by default) through the sound record, per sample format.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "incl_real_func.h"
#include "incl_sound_file.h"

namespace {

const uint32_t kRate = 44100;
const uint32_t kSeconds = 180;

SoundRecord make_sound(uint32_t code, uint32_t bits, uint32_t channels) {
  // Zeroing the record first leaves the members that are not set below at zero.
  SoundRecord s = {};
  s.format_code = code;
  s.sample_rate = kRate;
  s.bits_per_sample = bits;
  s.channel_count = channels;
  for (uint32_t c = 0; c < channels; ++c) {
    s.channels[c] = real_vector_new(kRate * kSeconds);
    // The channel number shifts the phase by one radian per channel, so the channels differ. The
    // amplitude of 0.5 stays well inside full scale.
    for (uint32_t i = 0; i < s.channels[c]->count; ++i)
      s.channels[c]->data[i] = static_cast<Real>(0.5 * std::sin(0.01 * i + c));
  }
  return s;
}

// The process id keeps benchmarks running at the same time from sharing a file.
std::string bench_path() { return "/tmp/snvl_bench_wav_" + std::to_string(getpid()) + ".wav"; }

void set_counters(benchmark::State& state, uint32_t channels) {
  double audio_seconds = static_cast<double>(kSeconds) * state.iterations();
  state.counters["x_realtime"] = benchmark::Counter(audio_seconds, benchmark::Counter::kIsRate);
  // Items are single samples over all channels: 15876000 per pass in stereo. The cast comes first
  // so that the whole product is computed in 64 bits.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRate * kSeconds * channels);
}

void BM_SoundWriteFile(benchmark::State& state) {
  uint32_t code = static_cast<uint32_t>(state.range(0)), bits = static_cast<uint32_t>(state.range(1));
  SoundRecord sound = make_sound(code, bits, 2);
  std::string path = bench_path();
  // Every pass writes the same path; the file is removed only after the timing.
  for (auto _ : state) benchmark::DoNotOptimize(sound_write_file(&sound, path.c_str()));
  set_counters(state, 2);
  sound_free_channels(&sound);
  remove(path.c_str());
}

void BM_SoundReadFile(benchmark::State& state) {
  uint32_t code = static_cast<uint32_t>(state.range(0)), bits = static_cast<uint32_t>(state.range(1));
  SoundRecord sound = make_sound(code, bits, 2);
  std::string path = bench_path();
  sound_write_file(&sound, path.c_str());
  // The channels used to write the file are released before the loop, because each read fills the
  // same record again. Freeing inside the loop keeps memory from growing with the number of
  // passes.
  sound_free_channels(&sound);
  for (auto _ : state) {
    WavStatus status;
    sound_read_file(&sound, path.c_str(), &status);
    if (status != WAV_OK) state.SkipWithError("read failed");
    sound_free_channels(&sound);
  }
  set_counters(state, 2);
  remove(path.c_str());
}

// Pairs of format code and bits per sample, read back as range(0) and range(1). In WAV files code
// 1 is integer PCM and 3 is IEEE floating point.
#define FORMATS Args({1, 8})->Args({1, 16})->Args({1, 24})->Args({1, 32})->Args({1, 64})->Args({3, 32})->Args({3, 64})
BENCHMARK(BM_SoundWriteFile)->FORMATS->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundReadFile)->FORMATS->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
