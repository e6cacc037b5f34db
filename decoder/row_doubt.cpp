#include "row_doubt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "symbol_demodulator.h"

namespace {

// Received entries fall into kReliabilityClasses classes of equal size by
// confidence (one class by the votes alone or without confidences), each with
// its own rate e of entries that disagree with the row (by band pair, the
// entries of each band pair have classes and rates of their own). With those
// rates, the odds that the row's value at a position is wrong are the product
// over the received entries there of e / (1 - e) for one that agrees and its
// inverse for one that disagrees (so with one class, (e / (1 - e))^m for a
// lead of m votes). Weighed by rows, each received row's own rate (steadied by
// kRowRatePrior entries at the average rate) scales the odds of its entries
// further: a copy read from a pause or a damaged stretch counts for little.
constexpr uint32_t kReliabilityClasses = 8;
constexpr uint32_t kEntriesPerClass = 64;
constexpr double kRowRatePrior = 8;
// The stream's entries at one position modulo kBandPairGroups come from one
// data band pair in normal mode (from three of the nine in high-capacity
// mode). A channel that removes a band (a telephone line, above 3.4 kHz)
// damages every third entry; rates shared with the other pairs call that
// damage sure.
constexpr uint32_t kBandPairGroups = 3;

enum class Weighing { kVotes, kConfidences, kRows };
enum class Rates { kShared, kByBandPair };

// A received entry that takes part in the weighing: decided, and within the kept alphabet.
bool counted_entry(int32_t v, uint32_t alphabet) {
  return v >= 0 && v != kErasure && static_cast<uint32_t>(v) < alphabet;
}

void wrong_value_odds(const ReceivedCopies& copies, const int32_t* row, std::vector<double>& odds, Weighing weighing,
                      Rates rates = Rates::kShared) {
  const uint32_t w = copies.width;
  const bool soft = weighing != Weighing::kVotes && copies.confidence.size() == static_cast<size_t>(copies.rows.count) * w;
  const uint32_t groups = rates == Rates::kByBandPair ? kBandPairGroups : 1;
  // The confidences are kept only for the class edges; without them the count is all that is needed.
  std::vector<std::vector<float>> seen_confidence(groups);
  std::vector<size_t> seen(groups, 0);
  for (uint32_t r = 0; r < copies.rows.count; r++)
    for (uint32_t p = 0; p < w; p++) {
      if (!counted_entry(copies.rows.rows[r][p], copies.alphabet)) continue;
      seen[p % groups]++;
      if (soft) seen_confidence[p % groups].push_back(copies.confidence[static_cast<size_t>(r) * w + p]);
    }
  odds.assign(w, 1.0);
  if (std::all_of(seen.begin(), seen.end(), [](size_t n) { return n == 0; })) return;
  // Class edges of each group: the confidences at every classes-th quantile.
  std::vector<std::vector<float>> edges(groups);
  for (uint32_t g = 0; g < groups; g++) {
    const uint32_t classes =
        soft ? static_cast<uint32_t>(std::clamp<size_t>(seen[g] / kEntriesPerClass, 1, kReliabilityClasses)) : 1;
    for (uint32_t k = 1; k < classes; k++) {
      std::vector<float>::iterator at =
          seen_confidence[g].begin() + static_cast<std::ptrdiff_t>(seen[g] * k / classes);
      std::nth_element(seen_confidence[g].begin(), at, seen_confidence[g].end());
      edges[g].push_back(*at);
    }
  }
  auto class_of = [&](uint32_t r, uint32_t p) {
    const uint32_t g = p % groups;
    if (!soft) return g * kReliabilityClasses;
    float c = copies.confidence[static_cast<size_t>(r) * w + p];
    return g * kReliabilityClasses +
           static_cast<uint32_t>(std::upper_bound(edges[g].begin(), edges[g].end(), c) - edges[g].begin());
  };
  const uint32_t classes = groups * kReliabilityClasses;
  std::vector<double> entries(classes, 0.0), disagreeing(classes, 0.0), weight(classes, 0.0);
  for (uint32_t r = 0; r < copies.rows.count; r++)
    for (uint32_t p = 0; p < w; p++) {
      int32_t v = copies.rows.rows[r][p];
      if (!counted_entry(v, copies.alphabet)) continue;
      uint32_t k = class_of(r, p);
      entries[k]++;
      disagreeing[k] += v != row[p];
    }
  const bool by_rows = weighing == Weighing::kRows;
  for (uint32_t k = 0; k < classes; k++) {
    if (entries[k] == 0) continue;  // a class no entry falls into
    // A class without disagreement is not taken as perfect: half a miss is added.
    double e = soft || by_rows ? (disagreeing[k] + 0.5) / (entries[k] + 1) : disagreeing[k] / entries[k];
    weight[k] = e <= 0 ? HUGE_VAL : e >= 0.5 && !by_rows ? 0.0 : std::log((1 - e) / e);
  }
  // A received row's own rate against the average one, as a change of the
  // entries' weight (the log of the odds' ratio).
  std::vector<double> row_shift(copies.rows.count, 0.0);
  if (by_rows) {
    double all = 0, wrong = 0;
    for (uint32_t k = 0; k < classes; k++) all += entries[k], wrong += disagreeing[k];
    const double average = (wrong + 0.5) / (all + 1);
    for (uint32_t r = 0; r < copies.rows.count; r++) {
      double n = 0, d = 0;
      for (uint32_t p = 0; p < w; p++) {
        int32_t v = copies.rows.rows[r][p];
        if (!counted_entry(v, copies.alphabet)) continue;
        n++;
        d += v != row[p];
      }
      const double e = (d + kRowRatePrior * average) / (n + kRowRatePrior);
      row_shift[r] = std::log((1 - e) / e) - std::log((1 - average) / average);
    }
  }
  // Per position and value, the summed weight of the entries holding it.
  std::vector<double> support(static_cast<size_t>(w) * copies.alphabet, 0.0);
  for (uint32_t r = 0; r < copies.rows.count; r++)
    for (uint32_t p = 0; p < w; p++) {
      int32_t v = copies.rows.rows[r][p];
      if (!counted_entry(v, copies.alphabet)) continue;
      support[static_cast<size_t>(p) * copies.alphabet + static_cast<uint32_t>(v)] +=
          std::max(0.0, weight[class_of(r, p)] + row_shift[r]);
    }
  for (uint32_t p = 0; p < w; p++) {
    const double* at = &support[static_cast<size_t>(p) * copies.alphabet];
    bool counted = row[p] >= 0 && static_cast<uint32_t>(row[p]) < copies.alphabet;
    double own = counted ? at[row[p]] : 0, other = 0;
    for (uint32_t v = 0; v < copies.alphabet; v++)
      if (static_cast<int32_t>(v) != row[p]) other = std::max(other, at[v]);
    double lead = own - other;
    odds[p] = std::isnan(lead) ? 1.0 : std::exp(-lead);  // exp(-inf) is 0: a sure lead
  }
}

// How far the rates fitted to the row under test can be trusted, per band
// pair (at most 1). Fitted to that row, they lean towards it: where a band
// pair reads at chance, its entries still agree at 0.6 to 0.7 with the
// majority that they voted for, and the checks pick among the words that
// differ there. How often two entries at one position agree does not depend
// on the row: entries (bits) that hold the right value at a share q agree at
// q^2 + (1 - q)^2. The trust is the log odds of q over those of the entries'
// agreement with the row.
std::vector<double> band_pair_trust(const ReceivedCopies& copies, const int32_t* row) {
  double pairs[kBandPairGroups] = {}, agreeing_pairs[kBandPairGroups] = {};
  double entries[kBandPairGroups] = {}, disagreeing[kBandPairGroups] = {};
  std::vector<uint32_t> count(copies.alphabet);
  for (uint32_t p = 0; p < copies.width; p++) {
    const uint32_t g = p % kBandPairGroups;
    std::fill(count.begin(), count.end(), 0u);
    double here = 0;
    for (uint32_t r = 0; r < copies.rows.count; r++) {
      const int32_t v = copies.rows.rows[r][p];
      if (!counted_entry(v, copies.alphabet)) continue;
      count[static_cast<uint32_t>(v)]++;
      here++;
      disagreeing[g] += v != row[p];
    }
    entries[g] += here;
    pairs[g] += here * (here - 1) / 2;
    for (uint32_t c : count) agreeing_pairs[g] += c * (c - 1.0) / 2;
  }
  constexpr double kSurest = 0.999;  // keeps the log odds finite
  std::vector<double> trust(kBandPairGroups, 1.0);
  for (uint32_t g = 0; g < kBandPairGroups; g++) {
    if (pairs[g] <= 0) continue;  // one entry per position: nothing to compare
    const double a = agreeing_pairs[g] / pairs[g];
    const double q = std::min(kSurest, 0.5 * (1 + std::sqrt(std::max(0.0, 2 * a - 1))));
    const double with_row = std::min(kSurest, 1 - (disagreeing[g] + 0.5) / (entries[g] + 1));
    const double fitted = std::log(with_row / (1 - with_row)), honest = std::log(q / (1 - q));
    trust[g] = fitted <= 0 ? 0.0 : std::clamp(honest / fitted, 0.0, 1.0);
  }
  return trust;
}

// Shrinks the lead of each position's value by its band pair's trust.
void apply_trust(std::vector<double>& odds, const std::vector<double>& trust) {
  for (uint32_t p = 0; p < odds.size(); p++) odds[p] = std::pow(odds[p], trust[p % kBandPairGroups]);
}

// The number of positions expected to hold the wrong value.
double expected_errors(const std::vector<double>& odds) {
  double sum = 0;
  for (double o : odds) sum += std::isinf(o) ? 1 : o / (1 + o);
  return sum;
}

// Positions weighed in the search for rival words: those whose odds of a
// wrong value reach kRivalOddsFloor, the likeliest first, at most
// kRivalPairPositions of them in pairs and kRivalTriplePositions in triples;
// in fours, the kRivalQuadruplePositions likeliest of each band pair or of
// the whole word.
constexpr double kRivalOddsFloor = 1e-4;
constexpr uint32_t kRivalPairPositions = 48;
constexpr uint32_t kRivalTriplePositions = 16;
constexpr uint32_t kRivalQuadruplePositions = 12;

// The rows that a search for rival words weighs: those one, two or three
// positions away; with kNearAndBandPairFours also those four positions away
// within one band pair (the words of two payloads may differ in just four
// bits of one band, and a band that the channel damaged, the top one above a
// telephone line's or in quiet music under noise, turns one into the other in
// every copy); with kFours only those four positions away anywhere in the
// word (a short word read badly in two band pairs has half its positions in
// doubt).
enum class Reach { kNear, kNearAndBandPairFours, kFours };

// The words of two payloads may lie as little as two channel bits apart, so
// the checks alone cannot tell a row from its neighbour when a few of its
// positions are in doubt. Sums, over the rows within reach that pass every
// check as another payload, the odds that the received rows come from that
// row rather than from this one, and notes the likeliest of them. Stops once
// the sum reaches stop_at.
double rival_odds(const ReceivedCopies& copies, const int32_t* row, const std::vector<double>& odds, const char* text,
                  double stop_at, LikeliestRival* likeliest, Reach reach = Reach::kNear) {
  std::vector<uint32_t> doubtful;
  for (uint32_t p = 0; p < copies.width; p++)
    if (odds[p] >= kRivalOddsFloor && (row[p] == 0 || row[p] == 1)) doubtful.push_back(p);
  std::stable_sort(doubtful.begin(), doubtful.end(), [&](uint32_t a, uint32_t b) { return odds[a] > odds[b]; });

  std::vector<int32_t> changed(row, row + copies.width);
  char rival[kCandidateHexSize];
  double sum = 0;
  // Flips the given positions, adds the odds when the changed row is another
  // payload's word, and flips them back.
  auto weigh = [&](const uint32_t* positions, uint32_t count) {
    double product = 1;
    for (uint32_t i = 0; i < count; i++) {
      product *= odds[positions[i]];
      changed[positions[i]] = 1 - changed[positions[i]];
    }
    if (copies.payload_text(changed.data(), rival, sizeof rival) && std::strcmp(rival, text) != 0) {
      sum += product;
      if (product > likeliest->odds) {
        likeliest->odds = product;
        std::memcpy(likeliest->hex, rival, sizeof rival);
      }
    }
    for (uint32_t i = 0; i < count; i++) changed[positions[i]] = 1 - changed[positions[i]];
  };
  const uint32_t n = static_cast<uint32_t>(doubtful.size());
  const uint32_t pairs = std::min(n, kRivalPairPositions), triples = std::min(n, kRivalTriplePositions);
  uint32_t at[3];
  for (at[0] = 0; reach != Reach::kFours && at[0] < n && sum < stop_at; at[0]++) {
    uint32_t p[3] = {doubtful[at[0]], 0, 0};
    weigh(p, 1);
    for (at[1] = at[0] + 1; at[0] < pairs && at[1] < pairs && sum < stop_at; at[1]++) {
      p[1] = doubtful[at[1]];
      weigh(p, 2);
      for (at[2] = at[1] + 1; at[1] < triples && at[2] < triples && sum < stop_at; at[2]++) {
        p[2] = doubtful[at[2]];
        weigh(p, 3);
      }
    }
  }
  // Fours among the likeliest positions of each band pair, or of the word.
  const uint32_t groups = reach == Reach::kNearAndBandPairFours ? kBandPairGroups : reach == Reach::kFours ? 1 : 0;
  for (uint32_t g = 0; g < groups; g++) {
    std::vector<uint32_t> among;
    for (uint32_t p : doubtful)
      if ((groups == 1 || p % kBandPairGroups == g) && among.size() < kRivalQuadruplePositions) among.push_back(p);
    const uint32_t m = static_cast<uint32_t>(among.size());
    uint32_t q[4];
    for (q[0] = 0; q[0] < m; q[0]++)
      for (q[1] = q[0] + 1; q[1] < m; q[1]++)
        for (q[2] = q[1] + 1; q[2] < m; q[2]++)
          for (q[3] = q[2] + 1; q[3] < m && sum < stop_at; q[3]++) {
            const uint32_t p[4] = {among[q[0]], among[q[1]], among[q[2]], among[q[3]]};
            weigh(p, 4);
          }
  }
  return sum;
}

}  // namespace

RowDoubt weigh_row_doubt(const ReceivedCopies& copies, const int32_t* row, const char* text) {
  // Weighed three ways: each alone was fooled in trials by wrong rows that
  // another doubted (reverberation repeats the same damage in every copy;
  // a few received rows that happen to fit a wrong row well raise its weight).
  std::vector<double> odds;
  RowDoubt d{};
  LikeliestRival unused{};  // the votes' and the rows' likeliest rivals are not kept
  wrong_value_odds(copies, row, odds, Weighing::kVotes);
  d.four_bit_vote_rival_odds = rival_odds(copies, row, odds, text, kRivalOddsCounted, &unused, Reach::kFours);
  wrong_value_odds(copies, row, odds, Weighing::kConfidences);
  d.rival_odds = rival_odds(copies, row, odds, text, kRivalOddsCounted, &d.likeliest_rival);
  d.expected_errors = expected_errors(odds);
  d.four_bit_rival_odds = rival_odds(copies, row, odds, text, kRivalOddsCounted, &unused, Reach::kFours);
  wrong_value_odds(copies, row, odds, Weighing::kRows);
  d.row_rival_odds = rival_odds(copies, row, odds, text, kRivalOddsCounted, &unused);
  // The band pairs' rivals are weighed with trusted rates. Their expected
  // errors stand in for the rivals out of the search's reach and keep the
  // fitted rates: trusted, a band pair at chance would count all of its
  // positions, also where no other word can be formed from them.
  const std::vector<double> trust = band_pair_trust(copies, row);
  wrong_value_odds(copies, row, odds, Weighing::kConfidences, Rates::kByBandPair);
  d.band_expected_errors = expected_errors(odds);
  apply_trust(odds, trust);
  d.band_rival_odds =
      rival_odds(copies, row, odds, text, kRivalOddsCounted, &unused, Reach::kNearAndBandPairFours);
  wrong_value_odds(copies, row, odds, Weighing::kRows, Rates::kByBandPair);
  apply_trust(odds, trust);
  d.band_row_rival_odds =
      rival_odds(copies, row, odds, text, kRivalOddsCounted, &unused, Reach::kNearAndBandPairFours);
  return d;
}
