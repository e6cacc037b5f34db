#include "result_selection.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "dec_arguments.h"
#include "incl_config.h"
#include "incl_utils.h"

static_assert(kResultHexSize == kCandidateHexSize, "the result holds any candidate's text");

namespace {

// The checks of the code word are weak (the words of two payloads may lie
// two channel bits apart), so a row that passes them is only believed when
// it is likely right before the checks, and when no such neighbouring word
// explains the received rows nearly as well. In trials every wrong row that
// passed the checks was expected to hold more than one wrong position.
bool in_doubt(const Candidate& e) {
  if (!candidate_in_doubt(e)) return false;
  if (settings.show_candidates_detailed) print_flush("\nwinner's row is in doubt - continuing if possible\n");
  return true;
}

int take_result(const Candidate& e) {
  std::memcpy(result_hex, e.hex, kResultHexSize);
  result_percent = round_half_away(100 * e.score);
  if (settings.slicing) {
    char line[kResultHexSize + 64];
    std::snprintf(line, sizeof line, "Found watermark: 0x%s (%d%%)\n", result_hex, result_percent);
    print_flush(line);
  }
  return 1;
}

}  // namespace

int select_result(CandidateTable* table) {
  std::memset(result_hex, 0, kResultHexSize);
  uint32_t n = table->count < kMaxCandidates ? table->count : kMaxCandidates;
  if (n == 0 || payload_bytes < 0 || static_cast<uint32_t>(payload_bytes) >= kScoreRowSize) return 0;
  Candidate* e = table->entries;
  double stop = settings.stop_score[payload_bytes];
  double minimum = settings.min_score[payload_bytes];

  int sure = -1;
  for (uint32_t i = 0; i < n; i++)
    if (e[i].score > stop && (sure < 0 || e[i].score > e[sure].score)) sure = static_cast<int>(i);
  if (sure >= 0 && !in_doubt(e[sure])) return take_result(e[sure]);

  for (uint32_t i = 0; i + 1 < n; i++) {
    for (uint32_t j = i + 1; j < n; j++) {
      if (e[i].score > 0 && e[j].score > 0 && std::strcmp(e[i].hex, e[j].hex) == 0) {
        e[i].score = max_double(e[i].score, e[j].score) + settings.equal_text_bonus;
        candidate_keep_least_doubt(e[i], e[j]);
        e[j].score = 0;
      }
    }
  }

  // The running maximum is kept in single precision.
  uint32_t o = 0;
  float running = static_cast<float>(e[0].score);
  for (uint32_t i = 1; i < n; i++) {
    if (e[i].score > static_cast<double>(running)) {
      o = i;
      running = static_cast<float>(e[i].score);
    }
  }

  bool clear = true;
  for (uint32_t k = 0; k < n; k++) {
    if (k == o || std::trunc((e[k].score - e[o].score) * 100) != 0) continue;
    clear = false;
    if (settings.show_candidates_detailed) print_flush("\nwinner is not clear yet - continuing if possible\n");
  }
  if (clear && e[o].score > minimum && !in_doubt(e[o])) return take_result(e[o]);
  return 0;
}

void list_and_empty_candidates(CandidateTable* table) {
  uint32_t n = table->count < kMaxCandidates ? table->count : kMaxCandidates;
  if (settings.show_candidates && n > 0) {
    print_flush("Listing all detected candidate watermarks:\n");
    // Not flushed: these reach the output with the next flush.
    for (uint32_t i = 0; i < n; i++) {
      const Candidate& e = table->entries[i];
      if (e.score * 100 > 0) std::printf("  %s (%d%%)\n", e.hex, round_half_away(e.score * 100));
    }
  }
  for (uint32_t i = n; i-- > 0;) {
    Candidate& e = table->entries[i];
    int_vector_free(&e.symbols);
    std::memset(e.hex, 0, sizeof e.hex);
    e.score = 0;
    e.rival_odds = 0;
    e.expected_errors = 0;
  }
  table->count = 0;
}
