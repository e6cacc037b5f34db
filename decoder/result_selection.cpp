#include "result_selection.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "dec_arguments.h"
#include "incl_config.h"
#include "incl_utils.h"

static_assert(kResultHexSize == kCandidateHexSize, "the result holds any candidate's text");

namespace {

// The checks of the code word are weak (the words of two payloads may lie
// two channel bits apart), so a text that passes them is only believed when
// no neighbouring word explains the received rows nearly as well.
bool in_doubt(const CandidateTable* table, uint32_t i, bool weigh_doubt) {
  if (!weigh_doubt || !candidate_text_in_doubt(table, i)) return false;
  if (settings.show_candidates_detailed) print_flush("\nwinner's row is in doubt - continuing if possible\n");
  return true;
}

// Returns the entry's index + 1; writes (and with slicing prints) the result
// unless this is a trial verdict.
int take_result(const CandidateTable* table, uint32_t i, bool trial) {
  if (trial) return static_cast<int>(i) + 1;
  const Candidate& e = table->entries[i];
  std::memcpy(result_hex, e.hex, kResultHexSize);
  result_percent = round_half_away(100 * e.score);
  if (settings.slicing) print_found_watermark();
  return static_cast<int>(i) + 1;
}

// The selection: the taken entry's index + 1, or 0. A trial verdict weighs no
// doubt, writes no result and prints nothing.
int select(CandidateTable* table, bool weigh_doubt, bool trial) {
  if (!trial) std::memset(result_hex, 0, kResultHexSize);
  uint32_t n = table->count < kMaxCandidates ? table->count : kMaxCandidates;
  if (n == 0 || payload_bytes < 0 || static_cast<uint32_t>(payload_bytes) >= kScoreRowSize) return 0;
  Candidate* e = table->entries;
  double stop = settings.stop_score[payload_bytes];
  double minimum = settings.min_score[payload_bytes];

  int sure = -1;
  for (uint32_t i = 0; i < n; i++)
    if (e[i].score > stop && (sure < 0 || e[i].score > e[sure].score)) sure = static_cast<int>(i);
  if (sure >= 0 && !in_doubt(table, static_cast<uint32_t>(sure), weigh_doubt))
    return take_result(table, static_cast<uint32_t>(sure), trial);

  for (uint32_t i = 0; i + 1 < n; i++) {
    for (uint32_t j = i + 1; j < n; j++) {
      if (e[i].score > 0 && e[j].score > 0 && std::strcmp(e[i].hex, e[j].hex) == 0) {
        e[i].score = max_double(e[i].score, e[j].score) + settings.equal_text_bonus;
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
    if (!trial && settings.show_candidates_detailed)
      print_flush("\nwinner is not clear yet - continuing if possible\n");
  }
  if (clear && e[o].score > minimum && !in_doubt(table, o, weigh_doubt)) return take_result(table, o, trial);
  return 0;
}

#ifdef SNVL_TRIAL_VERDICTS
// What the selection without the doubt weighing reports on the same decode
// ("trial: unguarded 0x<text>" or "trial: unguarded none" at the end of each
// analysis): its first result ends the analysis, so later channels do not
// change it.
char trial_text[kCandidateHexSize];

void trial_verdict(const CandidateTable* table) {
  if (trial_text[0]) return;
  CandidateTable copy = *table;  // the merges change scores; the copy shares the entries' vectors
  int taken = select(&copy, false, true);
  if (taken > 0) std::memcpy(trial_text, copy.entries[taken - 1].hex, sizeof trial_text);
}

void print_trial_verdict() {
  const std::string text = trial_text[0] ? std::string("0x") + trial_text : "none";
  print_flush(("trial: unguarded " + text + "\n").c_str());
  std::memset(trial_text, 0, sizeof trial_text);
}
#endif

}  // namespace

void print_found_watermark() {
  char line[kResultHexSize + 64];
  std::snprintf(line, sizeof line, "Found watermark: 0x%s (%d%%)\n", result_hex, result_percent);
  print_flush(line);
}

int select_result(CandidateTable* table) {
#ifdef SNVL_TRIAL_VERDICTS
  trial_verdict(table);
#endif
  return select(table, !settings.allow_not_reliable, false) != 0;
}

void list_and_empty_candidates(CandidateTable* table) {
#ifdef SNVL_TRIAL_VERDICTS
  print_trial_verdict();
#endif
  uint32_t n = table->count < kMaxCandidates ? table->count : kMaxCandidates;
  if (settings.show_candidates && n > 0) {
    print_flush("Listing all detected candidate watermarks:\n");
    // Not flushed: these reach the output with the next flush.
    for (uint32_t i = 0; i < n; i++) {
      const Candidate& e = table->entries[i];
      if (e.score * 100 > 0) std::printf("  %s (%d%%)\n", e.hex, round_half_away(e.score * 100));
    }
  }
  for (uint32_t i = n; i-- > 0;) candidate_clear(&table->entries[i]);
  table->count = 0;
}
