// Payload search: turns a received stream of channel bits (0, 1, 8 for an
// erasure, negative for nothing received) that repeats the code word from an
// arbitrary position into verified payload candidates.
//
// The stream is cut into rows of one code-word length W and voted position by
// position. Candidate rows are the majority row and then rows that differ from
// an earlier candidate in the position where the vote was least clear. Each is
// scored by its agreement with the received rows; the best are checked against
// the code word's rules, rebuilt from their own payload symbols and, when the
// rebuild matches, entered into the CandidateTable with the payload as
// hexadecimal text and the doubt that the received rows leave about it
// (weighed in row_doubt.cpp).
//
// The work tables are process-wide and of fixed size (the search is not
// re-entrant); every call rebuilds the parts it reads.
#pragma once

#include <cstdint>

#include "incl_int_func.h"
#include "incl_real_func.h"

constexpr uint32_t kMaxRows = 4096;
constexpr uint32_t kMaxCodeWordBits = 978;  // code word of a 120-byte payload
constexpr uint32_t kHistogramBins = 1024;
constexpr uint32_t kMaxPoolRows = 512;
constexpr uint32_t kMaxCandidates = 16;
// 2 x 120 digits, one spare and the terminator (as wide as the decoder's result).
constexpr uint32_t kCandidateHexSize = 2 * 120 + 2;
// An entry is sure when the weighings of its rivals' odds agree that they
// are small: with the received entries' confidences and how well each whole
// received row agrees (under kMaxRowRivalOdds), and with the confidences alone
// (under kMaxRivalOdds, with fewer than kMaxExpectedErrors positions expected
// wrong: rivals further away are not weighed; at twice the limit, a wrong row
// of fresh speech under noise passed that every other figure called sure).
// The rows and the confidences are weighed again with rates of their own for
// each data band pair, trusted only as far as the pair's entries agree with
// each other (fitted to the row, the rates lean towards it: where a band pair
// read at chance, the checks picked a wrong word there that its entries
// seemed to confirm), with rivals four positions away within one band pair
// counted too: rows odds under kMaxBandRowRivalOdds, confidences odds under
// kMaxBandRivalOdds, and fewer than kMaxBandExpectedErrors positions expected
// wrong (a telephone band removes the top band pair, and noise drowns it in
// quiet music: the shared rates took that damage for sure, and the nearest
// other word lay four bits away in that pair). The rivals four positions
// away anywhere in the word, weighed with the confidences, must stay under
// kMaxFourBitRivalOdds (a one-byte word read badly in two band pairs had the
// embedded word four bits away, likelier than the row; the limit is ten times
// the nearer rivals' one, since a right row read thinly had four-bit rivals
// at 2e-4); weighed by the votes alone, under kMaxFourBitVoteRivalOdds (a
// second witness for them, as the nearer rivals have several: in a nearly
// drowned top band pair the confidence classes trusted the entries that read
// the wrong value, and only the votes left the embedded word four bits away
// likely). Each weighing alone let wrong payloads through in trials;
// together none.
// A text is in too much doubt to be a result unless one of its entries is
// sure, unless no entry of another text of the table is sure as well (two
// texts called sure show that the weighing failed on the audio: under quiet
// music's drowned top band pair the embedded word and one four bits from it
// both passed every limit), unless no other text whose word lies within the
// weighing's reach (four bits) is read at a sync candidate at least as well as
// the text's best entry, and unless no other text is close to it: named as the
// likeliest rival of one of its entries, weighed with the confidences, with
// odds of at least kCloseRivalOdds (measured odds of that size proved ten
// times too sure and more). Only entries that read the audio about as well as
// the text's best one name a close rival: agreement within
// kCloseRivalAgreementSpan of the best (a sync candidate that reads the audio
// worse names rivals that the better ones rule out). Rival odds are counted
// up to kRivalOddsCounted.
constexpr double kMaxRowRivalOdds = 1e-4;
constexpr double kMaxRivalOdds = 1e-4;
constexpr double kMaxExpectedErrors = 2.5;
constexpr double kMaxBandRowRivalOdds = 3e-3;
constexpr double kMaxBandRivalOdds = 0.1;
constexpr double kMaxBandExpectedErrors = 3.0;
constexpr double kMaxFourBitRivalOdds = 1e-3;
constexpr double kMaxFourBitVoteRivalOdds = 0.01;
constexpr double kRivalOddsCounted = 1.0;
constexpr double kCloseRivalOdds = 0.01;
constexpr double kCloseRivalAgreementSpan = 0.02;

struct RowTable {
  uint32_t count;  // rows in use
  int32_t rows[kMaxRows][kMaxCodeWordBits];
};

struct PositionHistogram {
  uint32_t bins[kMaxCodeWordBits][kHistogramBins];  // [position][value]: rows holding value there
};

struct CandidatePool {
  uint32_t count;
  int32_t rows[kMaxPoolRows][kMaxCodeWordBits];
  int64_t hash[kMaxPoolRows];  // sum of 3 * j * row[j], to find equal rows quickly
};

// The likeliest of a row's rivals: its payload text and the odds that the
// received rows come from it rather than from the row (hex empty: none).
struct LikeliestRival {
  double odds;
  char hex[kCandidateHexSize];
};

// How much doubt the received rows leave about a validated row. Each rival
// odds figure sums, over the rows a few positions away that pass every check
// as another payload, the odds that the received rows come from such a row
// rather than from this one (counted up to kRivalOddsCounted only).
struct RowDoubt {
  double row_rival_odds;       // weighed with the confidences and each received row's agreement
  double rival_odds;           // weighed with the confidences
  double expected_errors;      // positions expected wrong, weighed so too
  LikeliestRival likeliest_rival;  // weighed with the confidences
  double agreement;            // the row's agreement with the received rows: how well they were read
  double band_row_rival_odds;  // as row_rival_odds, with rates of their own for each data band pair,
                               // also over the rows four positions away within one band pair
  double band_expected_errors; // as expected_errors, with rates of their own for each data band pair
  double band_rival_odds;      // as rival_odds, likewise (own rates and rows four positions away)
  double four_bit_rival_odds;  // as rival_odds, over the rows four positions away anywhere in the word only
  double four_bit_vote_rival_odds;  // so too, by the votes alone
};

struct Candidate {
  double score;
  IntVector* symbols;  // copy of the validated row (W channel bits); owned by the entry
  char hex[kCandidateHexSize];
  RowDoubt doubt;
};

struct CandidateTable {
  uint32_t count;  // at most kMaxCandidates
  Candidate entries[kMaxCandidates];
};

extern RowTable row_table;
extern PositionHistogram position_histogram;
extern CandidatePool candidate_pool;

// Adds the stream's validated payloads to the table (which it never empties)
// and may change settings.sync_candidate_budget: 0 to stop after a result
// above the stop score whose text is in little doubt (any such result with
// -allow_not_reliable), + 1 for a validated candidate too weak to stop on.
// confidences, when given, holds how clearly each entry of the stream was
// decided (the demodulator's measure, one per entry); it only sharpens the
// weighing of a validated row's doubt.
void payload_search(const IntVector* stream, uint32_t code_word_bits, uint32_t payload_bytes, int alphabet_size,
                    CandidateTable* table, int odd_word, const RealVector* confidences = nullptr);

// These work on the tables and parameters of the last payload_search.
int candidate_next(int32_t* output_row);       // 1 when a new pool row was written
// True when the entry alone leaves its text in little doubt.
bool candidate_sure(const Candidate& e);
// True when the text of entry i, weighed over every entry of the table that
// holds it (other channels and sync candidates), is in too much doubt to be
// a result.
bool candidate_text_in_doubt(const CandidateTable* table, uint32_t i);
int candidate_quick_test(const int32_t* row);  // 1 when the packed row has exactly one valid rotation
int candidate_validate(CandidateTable* table, const int32_t* row, int odd_word);  // 1 when an entry was added

int candidate_order(const Candidate* a, const Candidate* b);  // -1 a first, 0 equal, 1 otherwise
void candidate_table_sort(CandidateTable* table);             // highest score first
void candidate_table_merge(CandidateTable* into, CandidateTable* from);  // from ends empty
// Releases the entry's symbols and empties every field.
void candidate_clear(Candidate* e);

// Clears the work tables, the kept parameters and the caches (for tests).
void payload_search_reset();
