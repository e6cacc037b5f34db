// The payload search on received streams as the demodulator hands them over:
// many copies of one code word, starting inside the word, with 5% erasures and
// 3% flipped bits; and, for comparison, a stream of random bits (unmarked
// audio), where the candidate pool fills up. Time per call; goal under 20 ms
// for the two damaged cases on one core.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../tests/support/payload_words.h"
#include "../tests/support/received_streams.h"
#include "incl_config.h"
#include "incl_find_substr.h"

namespace {

void run_search(benchmark::State& state, const std::vector<int32_t>& stream, uint32_t bytes, const std::string& hex) {
  settings_reset();
  IntVector* v = int_vector_of(stream);
  static CandidateTable table;
  bool found = false;
  for (auto _ : state) {
    settings.sync_candidate_budget = 6;
    payload_search(v, code_word_bits_for(bytes), bytes, 8, &table, odd_word_for(bytes));
    found = table.count > 0 && hex == table.entries[0].hex;
    for (uint32_t i = 0; i < table.count; i++) int_vector_free(&table.entries[i].symbols);
    std::memset(&table, 0, sizeof table);
  }
  state.counters["found"] = found;
  state.counters["pool_rows"] = candidate_pool.count;
  int_vector_free(&v);
}

void damaged_copies(benchmark::State& state, uint32_t bytes, size_t copies) {
  std::mt19937 rng(3);
  std::string hex = random_hex_payload(rng, bytes);
  std::vector<int32_t> bits = payload_channel_bits(hex);
  std::vector<int32_t> stream = received_stream(bits, 6 * 5, copies, rng, Damage{0.05, 0.03});
  run_search(state, stream, bytes, hex);
}

void BM_DamagedCopies120Bytes(benchmark::State& state) { damaged_copies(state, 120, 40); }
void BM_DamagedCopies4Bytes(benchmark::State& state) { damaged_copies(state, 4, 200); }

void BM_RandomBits120Bytes(benchmark::State& state) {
  std::mt19937 rng(5);
  std::vector<int32_t> stream(40 * code_word_bits_for(120));
  for (int32_t& e : stream) e = static_cast<int32_t>(rng() % 2);
  run_search(state, stream, 120, "");
}

}  // namespace

BENCHMARK(BM_DamagedCopies120Bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DamagedCopies4Bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomBits120Bytes)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
