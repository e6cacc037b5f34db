#include "incl_find_substr.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "incl_checksum.h"
#include "incl_config.h"
#include "incl_held_vector.h"
#include "incl_utils.h"
#include "row_doubt.h"
#include "symbol_demodulator.h"

RowTable row_table;
PositionHistogram position_histogram;
CandidatePool candidate_pool;

namespace {

// Parameters of the last payload_search, for the other operations.
uint32_t kept_bits = 0;           // W
uint32_t kept_payload_bytes = 0;
uint32_t kept_alphabet = 0;       // values below it are counted; at most kHistogramBins

// candidate_next keeps, for every pool row used as a base, its one-position
// changes sorted by (loss, position, value), and a cursor past those whose
// row is already in the pool. The pool only grows, so cursors only advance.
// A change that is skipped names a distinct pool row other than the base, so
// the first kMaxPoolRows changes of a base are all it can ever need.
// A min-heap of (loss at the cursor, base) finds the best base; an entry whose
// change has meanwhile entered the pool is advanced when it comes to the top.
// A change packs (loss, position, value) into one number that sorts the same
// way: position and value take kFieldBits bits each, the loss counts in
// kChangeScale. A heap entry packs (loss + kLossOffset, base) likewise; the
// offset keeps it positive (a loss lies between -kMaxRows and kMaxRows).
constexpr int kFieldBits = 10;
constexpr int64_t kFieldMask = (int64_t{1} << kFieldBits) - 1;
constexpr int64_t kChangeScale = int64_t{1} << (2 * kFieldBits);
constexpr int64_t kLossOffset = 1 << 14;
static_assert(kHistogramBins <= 1u << kFieldBits && kMaxCodeWordBits <= 1u << kFieldBits &&
                  kMaxPoolRows <= 1u << kFieldBits && kMaxRows < kLossOffset,
              "every field fits its bits");
int64_t base_changes[kMaxPoolRows][kMaxPoolRows];  // packed changes
uint32_t base_change_count[kMaxPoolRows];
uint32_t base_cursor[kMaxPoolRows];
uint32_t bases_listed = 0;
int64_t base_heap[kMaxPoolRows];  // packed (loss + kLossOffset, base)
uint32_t base_heap_size = 0;
std::vector<int64_t> change_scratch;
uint32_t last_change_base = 0, last_change_position = 0;  // of the row candidate_next wrote last

// Open-addressing index of the pool rows. The row hash of the pool collides
// often (rows that differ in a few positions), so the index uses a hash with
// a pseudo-random weight per position; equal rows still compare entry by entry.
constexpr uint32_t kPoolSlots = 4 * kMaxPoolRows;
int32_t pool_slots[kPoolSlots];  // pool row index, or -1
uint64_t pool_index_hash[kMaxPoolRows];
uint32_t pool_indexed = 0;

// Agreeing positions of every pool row with every received row; a row made by
// candidate_next differs from its base in one position, so its counts follow
// from the base's in one pass over the rows.
uint16_t pool_matches[kMaxPoolRows][kMaxRows];

// How clearly each received entry was decided, in row order (empty when the
// stream came without confidences).
std::vector<float> row_confidence;

int64_t row_hash(const int32_t* row, uint32_t w) {
  int64_t h = 0;
  for (uint32_t j = 0; j < w; j++) h += 3 * static_cast<int64_t>(j) * row[j];
  return h;
}

uint64_t position_weight(uint32_t j) {
  uint64_t z = (j + 1) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t index_hash(const int32_t* row, uint32_t w) {
  uint64_t h = 0;
  for (uint32_t j = 0; j < w; j++) h += position_weight(j) * static_cast<uint64_t>(static_cast<int64_t>(row[j]));
  return h;
}

uint32_t slot_of(uint64_t hash) { return static_cast<uint32_t>(hash >> 40) % kPoolSlots; }

void forget_pool_caches() {
  bases_listed = 0;
  base_heap_size = 0;
  pool_indexed = 0;
  std::fill(pool_slots, pool_slots + kPoolSlots, -1);
}

uint32_t pool_count() { return std::min(candidate_pool.count, kMaxPoolRows); }

void index_new_pool_rows() {
  uint32_t count = pool_count();
  if (count < pool_indexed) forget_pool_caches();  // the pool was emptied behind our back
  for (; pool_indexed < count; pool_indexed++) {
    pool_index_hash[pool_indexed] = index_hash(candidate_pool.rows[pool_indexed], kept_bits);
    uint32_t s = slot_of(pool_index_hash[pool_indexed]);
    while (pool_slots[s] >= 0) s = (s + 1) % kPoolSlots;
    pool_slots[s] = static_cast<int32_t>(pool_indexed);
  }
}

// Whether the pool holds the base row with value v at position p.
bool pool_holds_change(const int32_t* base, uint64_t base_hash, uint32_t p, int32_t v) {
  uint64_t hash = base_hash + position_weight(p) * static_cast<uint64_t>(static_cast<int64_t>(v) - base[p]);
  for (uint32_t s = slot_of(hash); pool_slots[s] >= 0; s = (s + 1) % kPoolSlots) {
    uint32_t q = static_cast<uint32_t>(pool_slots[s]);
    if (pool_index_hash[q] != hash) continue;
    const int32_t* row = candidate_pool.rows[q];
    bool equal = row[p] == v;
    for (uint32_t j = 0; equal && j < kept_bits; j++) equal = j == p || row[j] == base[j];
    if (equal) return true;
  }
  return false;
}

uint32_t bin_of(uint32_t p, int32_t v) {
  return v >= 0 && static_cast<uint32_t>(v) < kept_alphabet ? position_histogram.bins[p][v] : 0;
}

void list_base_changes(uint32_t b) {
  const int32_t* base = candidate_pool.rows[b];
  try {
    change_scratch.clear();
    for (uint32_t p = 0; p < kept_bits; p++) {
      int64_t own = bin_of(p, base[p]);
      for (uint32_t v = 0; v < kept_alphabet; v++) {
        uint32_t count = position_histogram.bins[p][v];
        if (static_cast<int32_t>(v) == base[p] || count == 0) continue;
        change_scratch.push_back((own - count) * kChangeScale + (int64_t{p} << kFieldBits) + v);
      }
    }
  } catch (const std::bad_alloc&) {
    raise_error(kOutOfMemory);
  }
  size_t keep = std::min<size_t>(change_scratch.size(), kMaxPoolRows);
  std::nth_element(change_scratch.begin(), change_scratch.begin() + keep - (keep > 0), change_scratch.end());
  std::sort(change_scratch.begin(), change_scratch.begin() + keep);
  std::copy(change_scratch.begin(), change_scratch.begin() + keep, base_changes[b]);
  base_change_count[b] = static_cast<uint32_t>(keep);
  base_cursor[b] = 0;
}

uint32_t change_position(int64_t change) { return static_cast<uint32_t>((change & (kChangeScale - 1)) >> kFieldBits); }
int32_t change_value(int64_t change) { return static_cast<int32_t>(change & kFieldMask); }
int64_t change_loss(int64_t change) { return (change - (change & (kChangeScale - 1))) / kChangeScale; }

void push_base(uint32_t b) {
  if (base_cursor[b] == base_change_count[b]) return;
  int64_t loss = change_loss(base_changes[b][base_cursor[b]]);
  base_heap[base_heap_size++] = ((loss + kLossOffset) << kFieldBits) + b;
  std::push_heap(base_heap, base_heap + base_heap_size, std::greater<int64_t>());
}

uint32_t pop_base() {
  std::pop_heap(base_heap, base_heap + base_heap_size, std::greater<int64_t>());
  return static_cast<uint32_t>(base_heap[--base_heap_size] & kFieldMask);
}

// Agreeing positions of a pool row with every received row.
void count_matches(const int32_t* row, uint16_t* matches) {
  for (uint32_t r = 0; r < row_table.count; r++) {
    const int32_t* received = row_table.rows[r];
    uint32_t m = 0;
    for (uint32_t p = 0; p < kept_bits; p++) m += received[p] == row[p] && received[p] >= 0 && received[p] != kErasure;
    matches[r] = static_cast<uint16_t>(m);
  }
}

bool counts_as_match(int32_t received, int32_t value) { return received == value && received >= 0 && received != kErasure; }

void count_matches_from_base(uint32_t j, uint32_t base, uint32_t p) {
  int32_t old_value = candidate_pool.rows[base][p], new_value = candidate_pool.rows[j][p];
  for (uint32_t r = 0; r < row_table.count; r++) {
    int32_t received = row_table.rows[r][p];
    pool_matches[j][r] = static_cast<uint16_t>(pool_matches[base][r] - counts_as_match(received, old_value) +
                                               counts_as_match(received, new_value));
  }
}

double agreement_of_matches(const uint16_t* matches) {
  uint32_t rows = row_table.count, w = kept_bits;
  uint64_t sum = 0;
  for (uint32_t r = 0; r < rows; r++) sum += static_cast<uint64_t>(matches[r]) * matches[r];
  return static_cast<double>(sum) / (static_cast<double>(w) * w * rows);
}

// Sum over the rows of (positions agreeing with the row)^2, over W^2 R.
double agreement(const int32_t* row) {
  if (row_table.count == 0 || kept_bits == 0) return 0;
  uint16_t matches[kMaxRows];
  count_matches(row, matches);
  return agreement_of_matches(matches);
}

// Cuts the stream into rows (at most kMaxRows) and counts the votes.
void fill_rows(const IntVector* stream, uint32_t w, const RealVector* confidences) {
  uint32_t n = stream ? stream->count : 0;
  uint64_t used = std::min<uint64_t>(n, static_cast<uint64_t>(kMaxRows) * w);
  uint32_t rows = static_cast<uint32_t>((used + w - 1) / w);
  for (uint32_t p = 0; p < w; p++) std::fill(position_histogram.bins[p], position_histogram.bins[p] + kept_alphabet, 0u);
  for (uint64_t t = 0; t < used; t++) {
    int32_t e = stream->data[t];
    uint32_t r = static_cast<uint32_t>(t / w), p = static_cast<uint32_t>(t % w);
    row_table.rows[r][p] = e < 0 ? -1 : e;
    if (e >= 0 && static_cast<uint32_t>(e) < kept_alphabet) position_histogram.bins[p][e]++;
  }
  for (uint64_t t = used; t < static_cast<uint64_t>(rows) * w; t++) row_table.rows[t / w][t % w] = -1;
  row_table.count = rows;
  row_confidence.clear();
  if (confidences && confidences->count == n) {
    try {
      row_confidence.assign(static_cast<size_t>(rows) * w, 0.0f);
    } catch (const std::bad_alloc&) {
      raise_error(kOutOfMemory);
    }
    for (uint64_t t = 0; t < used; t++) row_confidence[t] = static_cast<float>(confidences->data[t]);
  }
}

void thin_vote(uint32_t w) {
  for (uint32_t p = 0; p < w; p++) {
    uint32_t* bins = position_histogram.bins[p];
    uint32_t m = *std::max_element(bins, bins + kept_alphabet);
    double floor = static_cast<double>(m) * 2.0 / 3.0;
    for (uint32_t v = 0; v < kept_alphabet; v++)
      if (static_cast<double>(bins[v]) < floor) bins[v] = 0;
  }
}

// Candidate 0: the most counted value of every position (the smallest on
// equal counts); false when a position has no counted value.
bool majority_row(uint32_t w, int32_t* row) {
  for (uint32_t p = 0; p < w; p++) {
    const uint32_t* bins = position_histogram.bins[p];
    uint32_t best = 0;
    for (uint32_t v = 1; v < kept_alphabet; v++)
      if (bins[v] > bins[best]) best = v;
    if (bins[best] == 0) return false;
    row[p] = static_cast<int32_t>(best);
  }
  return true;
}

void add_pool_row_hash() {
  uint32_t n = candidate_pool.count;
  candidate_pool.hash[n] = row_hash(candidate_pool.rows[n], kept_bits);
  candidate_pool.count = n + 1;
}

void print_trace(const char* what, uint32_t rank, uint32_t rows, const Candidate& e, double a) {
  if (!settings.show_candidates_detailed) return;
  std::printf("\ndeb: watermark (solution: %d/%d/%d): %s (%d%%), %s\n", static_cast<int>(rank),
              static_cast<int>(candidate_pool.count), static_cast<int>(rows), e.hex, round_half_away(100 * a), what);
}

void print_factor(double f, const Candidate& e) {
  if (settings.show_candidates_detailed) std::printf("factor: %f -> final: (%d%%)\n", f, round_half_away(100 * e.score));
}

// A score is lowered by the share of kPoolOfNoTrust rows that the pool
// needed: a vote that needed many candidate rows was unclear.
constexpr double kPoolOfNoTrust = 1024;
// Rows that agree less with the received rows are not checked at all.
constexpr double kMinValidatedAgreement = 0.1;

// Rank of the pool rows: highest agreement first, equal scores in pool order.
std::vector<uint32_t> rank_pool(std::vector<double>& scores) {
  std::vector<uint32_t> order(scores.size());
  for (uint32_t i = 0; i < order.size(); i++) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return scores[a] > scores[b]; });
  return order;
}

// The steps of payload_search, in order.

// Keeps the search's parameters, cuts the stream into rows, votes, and makes
// the majority row the first pool row; false when there is nothing to search.
// Only the rows, positions and values below the kept bounds are read later,
// so only they are rebuilt.
bool vote_on_rows(const IntVector* stream, uint32_t code_word_bits, uint32_t payload_bytes, int alphabet_size,
                  const RealVector* confidences) {
  kept_bits = code_word_bits <= kMaxCodeWordBits ? code_word_bits : 0;
  kept_payload_bytes = payload_bytes;
  kept_alphabet = static_cast<uint32_t>(std::clamp(alphabet_size, 0, static_cast<int>(kHistogramBins)));
  row_table.count = 0;
  candidate_pool.count = 0;
  forget_pool_caches();
  uint32_t w = kept_bits;
  if (w == 0) return false;

  fill_rows(stream, w, confidences);
  if (kept_alphabet == 0) return false;  // nothing is counted
  thin_vote(w);
  if (row_table.count == 0 || !majority_row(w, candidate_pool.rows[0])) return false;
  add_pool_row_hash();
  count_matches(candidate_pool.rows[0], pool_matches[0]);
  return true;
}

// Adds candidate_next's rows to the pool while there is room for them and for
// the table's entries.
void grow_pool(const CandidateTable* table) {
  while (candidate_pool.count < kMaxPoolRows && candidate_pool.count < settings.max_payload_candidates &&
         table->count <= kMaxCandidates - 1) {
    uint32_t j = candidate_pool.count;
    if (!candidate_next(candidate_pool.rows[j])) break;
    add_pool_row_hash();
    count_matches_from_base(j, last_change_base, last_change_position);
  }
}

// The pool rows, best agreement first.
std::vector<uint32_t> pool_ranking() {
  std::vector<double> scores;
  std::vector<uint32_t> order;
  try {
    scores.resize(candidate_pool.count);
    for (uint32_t j = 0; j < candidate_pool.count; j++) scores[j] = agreement_of_matches(pool_matches[j]);
    order = rank_pool(scores);
  } catch (const std::bad_alloc&) {
    raise_error(kOutOfMemory);
  }
  return order;
}

// What the validation of one stream means for the sync candidates still to come.
struct SearchOutcome {
  bool stop = false;      // a result: no more sync candidates
  uint32_t too_weak = 0;  // validated candidates too weak to stop on
};

// Validates the ranked rows (no more of them than rows were received) into
// the table, lowering each entry's score by the pool's size; stops at an
// entry above the stop score whose text is in little doubt.
SearchOutcome validate_best_rows(CandidateTable* table, const std::vector<uint32_t>& order, int odd_word,
                                 uint32_t payload_bytes) {
  SearchOutcome outcome;
  uint32_t pool = candidate_pool.count, rows = row_table.count;
  for (uint32_t s = 0; s < pool && s < rows; s++) {
    const int32_t* row = candidate_pool.rows[order[s]];
    if (!candidate_quick_test(row)) continue;
    uint32_t before = table->count;
    candidate_validate(table, row, odd_word);
    if (table->count == before) continue;
    Candidate& e = table->entries[table->count - 1];
    double a = e.score;
    double f = 1 - static_cast<double>(pool) / kPoolOfNoTrust;
    // An entry whose text is in doubt ends nothing: the sync candidates and
    // channels still to come may hold a surer copy.
    if (settings.early_stop == 1 && a > settings.stop_score[payload_bytes] &&
        (settings.allow_not_reliable || !candidate_text_in_doubt(table, table->count - 1))) {
      print_trace("ALL CHECKS OK, stopping search (> thresh.)", s, rows, e, a);
      e.score = a * f;
      print_factor(f, e);
      outcome.stop = true;
      return outcome;
    }
    if (a > settings.min_score[payload_bytes]) {
      print_trace("ALL CHECKS OK (> min. thresh.), but still continue...", s, rows, e, a);
    } else {
      print_trace("ALL CHECKS OK, could not stop ( < min. thresh.), continue...", s, rows, e, a);
      outcome.too_weak++;
    }
    e.score = a * f;
    print_factor(f, e);
  }
  return outcome;
}

// The sync candidates of the analysis that are still demodulated (the rest of
// the channel's and all later channels'): none after a result, one more for
// each validated candidate too weak to stop on.
void settle_sync_candidates(const SearchOutcome& outcome) {
  if (outcome.stop)
    settings.sync_candidate_budget = 0;
  else
    settings.sync_candidate_budget += outcome.too_weak;
}

}  // namespace

void payload_search_reset() {
  std::memset(&row_table, 0, sizeof row_table);
  std::memset(&position_histogram, 0, sizeof position_histogram);
  std::memset(&candidate_pool, 0, sizeof candidate_pool);
  kept_bits = kept_payload_bytes = kept_alphabet = 0;
  forget_pool_caches();
  std::vector<int64_t>().swap(change_scratch);
}

void payload_search(const IntVector* stream, uint32_t code_word_bits, uint32_t payload_bytes, int alphabet_size,
                    CandidateTable* table, int odd_word, const RealVector* confidences) {
  if (!vote_on_rows(stream, code_word_bits, payload_bytes, alphabet_size, confidences)) return;
  grow_pool(table);
  const SearchOutcome outcome = validate_best_rows(table, pool_ranking(), odd_word, payload_bytes);
  settle_sync_candidates(outcome);
}

int candidate_next(int32_t* output_row) {
  index_new_pool_rows();
  uint32_t count = pool_count();
  for (; bases_listed < count; bases_listed++) {
    list_base_changes(bases_listed);
    push_base(bases_listed);
  }
  while (base_heap_size > 0) {
    uint32_t b = pop_base();
    const int32_t* base = candidate_pool.rows[b];
    int64_t change = base_changes[b][base_cursor[b]];
    if (pool_holds_change(base, pool_index_hash[b], change_position(change), change_value(change))) {
      base_cursor[b]++;
      push_base(b);
      continue;
    }
    push_base(b);  // stays the base's best until its row enters the pool
    std::memcpy(output_row, base, kept_bits * sizeof(int32_t));
    output_row[change_position(change)] = change_value(change);
    last_change_base = b;
    last_change_position = change_position(change);
    return 1;
  }
  return 0;
}

int candidate_quick_test(const int32_t* row) {
  const HeldIntVector bits(int_vector_from_array(row, kept_bits));
  const HeldIntVector symbols(bits_to_symbols(bits.get()));
  return codeword_unique_rotation(symbols.get());
}

namespace {

// Hands take each rotation of a row's symbols that passes the code word's
// check (rows are cut from the stream at any position, a word's rotations
// step by two symbols) until take keeps one; whether it kept one.
template <class Take>
bool each_verified_rotation(const IntVector* symbols, Take take) {
  for (uint32_t r = 0; r < symbols->count; r += 2) {
    HeldIntVector rotated(int_vector_rotate_left(symbols, r));
    if (codeword_verify(rotated.get()) && take(rotated)) return true;
  }
  return false;
}

// The payload text of a row that passes every check of the code word (and,
// with odd_word 1, the pad rule) and has the payload's size; 0 otherwise.
int row_payload_text(const int32_t* row, int odd_word, const IntVector* key, char* text, size_t size) {
  const HeldIntVector bits(int_vector_from_array(row, kept_bits));
  const HeldIntVector symbols(bits_to_symbols(bits.get()));
  const uint32_t n = symbols->count;
  return each_verified_rotation(symbols.get(), [&](const HeldIntVector& rotated) {
    const HeldIntVector plain(int_vector_prefix(rotated.get(), n - 1));
    symbols_sub_key(plain.get(), key);
    HeldIntVector payload(int_vector_tail(plain.get(), n - 5));
    const HeldIntVector rebuilt(codeword_build(payload.get()));
    // The sum symbol is compared too: only a rotation that is itself a valid
    // word may give the payload, so no other rotation can speak for the row.
    if (rebuilt->data[n - 1] != rotated->data[n - 1]) return false;
    const HeldIntVector rebuilt_plain(int_vector_prefix(rebuilt.get(), n - 1));
    symbols_sub_key(rebuilt_plain.get(), key);
    if (!int_vector_equal(rebuilt_plain.get(), plain.get())) return false;
    if (odd_word == 1) {
      if (payload->count == 0 || payload->data[payload->count - 1] != 0) return false;
      payload.reset(int_vector_prefix(payload.get(), payload->count - 1));
    }
    char all[2 * kCandidateHexSize];  // ceil(3 * 321 / 4) digits at most
    symbols_to_hex(payload.get(), all);
    size_t length = std::strlen(all), start = 0;
    while (length - start > 2 * static_cast<size_t>(kept_payload_bytes) && all[start] == '0') start++;
    if (length - start != 2 * static_cast<size_t>(kept_payload_bytes) || length - start >= size) return false;
    std::memcpy(text, all + start, length - start + 1);
    return true;
  }) ? 1 : 0;
}

}  // namespace

int candidate_validate(CandidateTable* table, const int32_t* row, int odd_word) {
  const HeldIntVector key(payload_key());
  if (row_table.count == 0) return 0;
  double score = agreement(row);
  if (score < kMinValidatedAgreement) return 0;
  char text[kCandidateHexSize];
  if (!row_payload_text(row, odd_word, key.get(), text, sizeof text)) return 0;
  if (table->count >= kMaxCandidates) return 0;
  Candidate& e = table->entries[table->count];
  e.score = score;
  e.symbols = int_vector_from_array(row, kept_bits);
  const ReceivedCopies copies{row_table, row_confidence, kept_bits, kept_alphabet,
                              [&](const int32_t* changed, char* rival, size_t size) {
                                return candidate_quick_test(changed) &&
                                       row_payload_text(changed, odd_word, key.get(), rival, size);
                              }};
  e.doubt = weigh_row_doubt(copies, row, text);
  e.doubt.agreement = score;
  std::memset(e.hex, 0, sizeof e.hex);
  std::memcpy(e.hex, text, std::strlen(text));
  table->count++;
  return 1;
}

bool candidate_sure(const Candidate& e) {
  const RowDoubt& d = e.doubt;
  return d.row_rival_odds < kMaxRowRivalOdds && d.rival_odds < kMaxRivalOdds && d.expected_errors < kMaxExpectedErrors &&
         d.band_row_rival_odds < kMaxBandRowRivalOdds && d.band_rival_odds < kMaxBandRivalOdds &&
         d.band_expected_errors < kMaxBandExpectedErrors && d.four_bit_rival_odds < kMaxFourBitRivalOdds &&
         d.four_bit_vote_rival_odds < kMaxFourBitVoteRivalOdds;
}

namespace {

bool names_as_rival(const Candidate& e, const char* text) {
  return e.doubt.likeliest_rival.hex[0] && std::strcmp(e.doubt.likeliest_rival.hex, text) == 0;
}

// The farthest rivals that the weighing reaches, in channel bits.
constexpr uint32_t kWeighedRivalBits = 4;

// A validated row's symbols at the word's valid rotation (rows are cut from
// the stream at any position); null when there is none.
IntVector* word_at_valid_rotation(const IntVector* bits) {
  if (!bits) return nullptr;
  const HeldIntVector symbols(bits_to_symbols(bits));
  if (symbols->count < 5) return nullptr;
  IntVector* word = nullptr;
  each_verified_rotation(symbols.get(), [&](HeldIntVector& rotated) {
    word = rotated.take();
    return true;
  });
  return word;
}

// True when the words of two validated rows differ in at most
// kWeighedRivalBits channel bits.
bool words_within_weighed_reach(const IntVector* a, const IntVector* b) {
  const HeldIntVector x(word_at_valid_rotation(a)), y(word_at_valid_rotation(b));
  if (!x.get() || !y.get() || x->count != y->count) return false;
  uint32_t differ = 0;
  for (uint32_t j = 0; j < x->count && differ <= kWeighedRivalBits; j++)
    differ += static_cast<uint32_t>(std::bitset<3>(static_cast<uint32_t>(x->data[j] ^ y->data[j])).count());
  return differ <= kWeighedRivalBits;
}

}  // namespace

bool candidate_text_in_doubt(const CandidateTable* table, uint32_t i) {
  const uint32_t n = std::min(table->count, kMaxCandidates);
  if (i >= n) return true;
  const char* text = table->entries[i].hex;
  double best_agreement = 0;
  for (uint32_t k = 0; k < n; k++)
    if (std::strcmp(table->entries[k].hex, text) == 0)
      best_agreement = std::max(best_agreement, table->entries[k].doubt.agreement);
  bool sure = false;
  for (uint32_t k = 0; k < n; k++) {
    const Candidate& e = table->entries[k];
    if (std::strcmp(e.hex, text) == 0) {
      sure = sure || candidate_sure(e);
      continue;
    }
    // Another text that the weighing calls sure as well: both cannot be
    // right, so the weighing has failed on this audio for one of them.
    if (candidate_sure(e)) return true;
    // Another text: a rival that the received copies keep pointing to. Damage
    // that repeats in every copy (a codec, a room) makes one rival win in one
    // sync candidate and lose in the next, so each entry counts.
    for (uint32_t m = 0; m < n; m++) {
      const Candidate& own = table->entries[m];
      if (std::strcmp(own.hex, text) == 0 && names_as_rival(own, e.hex) &&
          !(own.doubt.likeliest_rival.odds < kCloseRivalOdds) &&
          !(own.doubt.agreement < best_agreement - kCloseRivalAgreementSpan))
        return true;
    }
    // Another text within the weighing's reach, read at a sync candidate at
    // least as well as this text's best: the audio supports both words, so
    // neither can be called sure (under a drowned top band pair a wrong word
    // had a sure entry, and a word four bits from it an entry read better).
    if (!(e.doubt.agreement < best_agreement) && words_within_weighed_reach(e.symbols, table->entries[i].symbols))
      return true;
  }
  return !sure;
}

int candidate_order(const Candidate* a, const Candidate* b) {
  if (a->score > b->score) return -1;
  if (a->score == b->score) return 0;
  return 1;
}

void candidate_table_sort(CandidateTable* table) {
  // Insertion sort: safe with a comparator that is not a strict weak order
  // (scores that are not numbers).
  uint32_t n = std::min(table->count, kMaxCandidates);
  for (uint32_t i = 1; i < n; i++)
    for (uint32_t j = i; j > 0 && candidate_order(&table->entries[j], &table->entries[j - 1]) < 0; j--)
      std::swap(table->entries[j], table->entries[j - 1]);
}

void candidate_clear(Candidate* e) {
  int_vector_free(&e->symbols);
  *e = Candidate{};
}

void candidate_table_merge(CandidateTable* into, CandidateTable* from) {
  for (uint32_t i = std::min(from->count, kMaxCandidates); i-- > 0;) {
    Candidate& e = from->entries[i];
    Candidate* same = nullptr;
    for (uint32_t j = 0; j < into->count && !same; j++)
      if (std::strcmp(into->entries[j].hex, e.hex) == 0) same = &into->entries[j];
    if (same) {
      same->score += e.score;
      // One entry now speaks for both: it keeps the doubt of the surer one.
      if (candidate_sure(e) && !candidate_sure(*same)) same->doubt = e.doubt;
    } else if (into->count < kMaxCandidates) {
      Candidate& added = into->entries[into->count++];
      added.score = e.score;
      added.symbols = e.symbols ? int_vector_copy(e.symbols) : nullptr;
      std::memcpy(added.hex, e.hex, sizeof added.hex);
      added.doubt = e.doubt;
    } else {
      std::printf("Result table overflow\n");
    }
    candidate_clear(&e);
  }
  from->count = 0;
}
