/*
 * Checks the FIR coefficient tables of the normal and the high-capacity mode. all_keys lists the
 * expected keys with their tap counts, and lookup sends a key to the table function for its mode
 * and kind. The tests then examine the returned vector's length, symmetry, gain and frequency
 * response, and compare some taps with reference values. Others check that unknown keys give no
 * filter and that each lookup returns a copy of its own, which the caller frees.
 */
#include "incl_precalc_filter.h"
#include "incl_precalc_filter_hc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <vector>

namespace {

const bool single_precision = std::is_same<Real, float>::value;

// low-pass and decimation keys keep their single edge in low: the cut-off for the first, the stop
// edge for the second. taps is the expected length and takes no part in the lookup, so keys that
// should find nothing leave it at 0.
struct Key {
  bool high_capacity;
  FirKind kind;
  int32_t rate, low, high;  // high is 0 except for band-pass
  uint32_t taps;
};

// A found filter belongs to the caller; for an unknown key *filter becomes null and *delay 0.
void lookup(const Key& k, RealVector** filter, int32_t* delay) {
  switch (k.kind) {
    case FirKind::band_pass:
      (k.high_capacity ? bandpass_fir_table_hc : bandpass_fir_table)(k.rate, k.low, k.high, filter, delay);
      break;
    case FirKind::low_pass:
      (k.high_capacity ? lowpass_fir_table_hc : lowpass_fir_table)(k.rate, k.low, filter, delay);
      break;
    case FirKind::decimation:
      (k.high_capacity ? decimation_fir_table_hc : decimation_fir_table)(k.rate, k.low, filter, delay);
      break;
  }
}

// Each pair of neighbouring edges gives a band-pass and each edge a low-pass, so n edges add 2n -
// 1 keys: 11 for the six normal edges, 23 for the twelve high-capacity ones.
void add_bands(std::vector<Key>& keys, bool hc, int32_t rate, uint32_t taps, const std::vector<int32_t>& edges) {
  for (size_t i = 0; i + 1 < edges.size(); ++i)
    keys.push_back({hc, FirKind::band_pass, rate, edges[i], edges[i + 1], taps});
  for (int32_t e : edges) keys.push_back({hc, FirKind::low_pass, rate, e, 0, taps});
}

// Every key of both sets with its tap count.
std::vector<Key> all_keys() {
  std::vector<Key> keys;
  const std::vector<int32_t> normal = {1000, 1590, 2180, 2770, 3360, 3950};
  add_bands(keys, false, 16000, 401, normal);
  for (int32_t rate : {11025, 9600, 8000}) add_bands(keys, false, rate, 241, normal);
  const Key normal_decimation[] = {
      {false, FirKind::decimation, 192000, 4800, 0, 1361}, {false, FirKind::decimation, 176400, 5512, 0, 1201},
      {false, FirKind::decimation, 96000, 4800, 0, 721},   {false, FirKind::decimation, 88200, 5512, 0, 641},
      {false, FirKind::decimation, 48000, 4800, 0, 401},   {false, FirKind::decimation, 44100, 5512, 0, 321},
      {false, FirKind::decimation, 32000, 8000, 0, 241},   {false, FirKind::decimation, 22050, 5512, 0, 161}};
  keys.insert(keys.end(), std::begin(normal_decimation), std::end(normal_decimation));

  const std::vector<int32_t> hc = {1000, 1590, 2220, 2850, 3480, 4110, 4740, 5370, 6000, 6630, 7260, 7890};
  const struct {
    int32_t rate;
    uint32_t taps;
  } hc_rates[] = {{16000, 401}, {19200, 401}, {22050, 481}, {24000, 561}, {32000, 721}};
  for (const auto& r : hc_rates) add_bands(keys, true, r.rate, r.taps, hc);
  const Key hc_decimation[] = {
      {true, FirKind::decimation, 192000, 9600, 0, 1361}, {true, FirKind::decimation, 176400, 11025, 0, 1201},
      {true, FirKind::decimation, 96000, 9600, 0, 721},   {true, FirKind::decimation, 88200, 11025, 0, 641},
      {true, FirKind::decimation, 48000, 12000, 0, 401},  {true, FirKind::decimation, 44100, 11025, 0, 321},
      {true, FirKind::decimation, 32000, 11025, 0, 241}};
  keys.insert(keys.end(), std::begin(hc_decimation), std::end(hc_decimation));
  return keys;
}

// Zero-phase amplitude response of a symmetric table at frequency f.
double response(const RealVector* h, double f, double rate) {
  // m is the centre tap, 200 for 401 taps. Measured from there the sine parts of a symmetric
  // filter cancel, so the cosine sum is the whole response, sign included. The index is made
  // signed because k - m is negative in the first half and would wrap as unsigned.
  const int64_t m = (h->count - 1) / 2;
  double sum = 0.0;
  for (uint32_t k = 0; k < h->count; ++k)
    sum += h->data[k] * std::cos(2.0 * M_PI * f * static_cast<double>(static_cast<int64_t>(k) - m) / rate);
  return sum;
}

std::string describe(const Key& k) {
  return std::string(k.high_capacity ? "hc " : "normal ") +
         (k.kind == FirKind::band_pass ? "band-pass " : k.kind == FirKind::low_pass ? "low-pass " : "decimation ") +
         std::to_string(k.rate) + " " + std::to_string(k.low) + " " + std::to_string(k.high);
}

using FirTables = ::testing::Test;

TEST_F(FirTables, EveryKeyGivesASymmetricTableOfItsLength) {
  const std::vector<Key> keys = all_keys();
  uint32_t normal_count = 0;
  for (const Key& k : keys) normal_count += k.high_capacity ? 0 : 1;
  // Four rates with 11 band keys each and 8 decimation keys make 52; in the other mode five rates
  // with 23 each and 7 decimation keys make 122. Comparing the table sets with the same numbers
  // shows a key that all_keys lacks.
  EXPECT_EQ(normal_count, 52u);
  EXPECT_EQ(keys.size() - normal_count, 122u);
  EXPECT_EQ(normal_fir_tables().tables.size(), 52u);
  EXPECT_EQ(high_capacity_fir_tables().tables.size(), 122u);

  const double sum_tolerance = single_precision ? 2e-6 : 1e-12;
  for (const Key& k : keys) {
    SCOPED_TRACE(describe(k));
    RealVector* h = nullptr;
    // -1 is no possible delay, so a lookup that leaves it unset fails the check below.
    int32_t delay = -1;
    lookup(k, &h, &delay);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->count, k.taps);
    // The delay is the index of the centre tap, 200 for 401 taps, which is also the point the
    // table is symmetric about.
    EXPECT_EQ(delay, static_cast<int32_t>((k.taps - 1) / 2));
    EXPECT_EQ(h->data[0], 0);
    EXPECT_EQ(h->data[k.taps - 1], 0);
    bool symmetric = true;
    for (uint32_t i = 0; i < k.taps; ++i) symmetric = symmetric && h->data[i] == h->data[k.taps - 1 - i];
    EXPECT_TRUE(symmetric);
    // A band-pass does not pass 0 Hz, so its gain is taken at the middle of the band. The other
    // kinds pass 0 Hz, where the response is simply the sum of the taps.
    if (k.kind == FirKind::band_pass) {
      EXPECT_NEAR(response(h, 0.5 * (k.low + k.high), k.rate), 1.0, sum_tolerance);
    } else {
      double sum = 0;
      for (uint32_t i = 0; i < k.taps; ++i) sum += h->data[i];
      EXPECT_NEAR(sum, 1.0, sum_tolerance);
    }
    real_vector_free(&h);
  }
}

TEST_F(FirTables, ReferenceCoefficients) {
  // centre is the tap at index delay and next the one after it. The centre lies close to twice the
  // passed width over the rate: 2 * 1000 / 8000 = 0.25 for the first case, and 2 * 4912 / 44100 =
  // 0.2227 for the decimation filter with stop edge 5512, whose half-amplitude point is 600 Hz
  // lower.
  const struct {
    Key key;
    double centre, next;
  } cases[] = {
      {{false, FirKind::low_pass, 8000, 1000, 0, 241}, 0.249999064, 0.225039672},
      {{false, FirKind::low_pass, 16000, 3950, 0, 401}, 0.493750035, 0.318228921},
      {{false, FirKind::decimation, 44100, 5512, 0, 321}, 0.222766236, 0.205002299},
      {{false, FirKind::band_pass, 16000, 1000, 1590, 401}, 0.073759305, 0.064277370},
      {{true, FirKind::band_pass, 32000, 7260, 7890, 721}, 0.039386156, 0.003280749},
      {{true, FirKind::decimation, 48000, 12000, 0, 401}, 0.475000055, 0.317309106},
  };
  const double tolerance = single_precision ? 5e-8 : 1e-9;
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.key));
    RealVector* h = nullptr;
    int32_t delay = 0;
    lookup(c.key, &h, &delay);
    ASSERT_NE(h, nullptr);
    EXPECT_NEAR(h->data[delay], c.centre, tolerance);
    EXPECT_NEAR(h->data[delay + 1], c.next, tolerance);
    real_vector_free(&h);
  }
}

// Half amplitude at the edges, flat pass band, stop band below -43.9 dB from
// about 1.6 fs / N outside an edge; anti-alias filters 62 dB down from their
// stop edge, which lies 600 Hz above their -6 dB point.
TEST_F(FirTables, ResponsesMeetTheDesign) {
  // Decibels turned into amplitudes: -43.9 dB is about 0.0064 and -62 dB about 0.0008.
  const double stop_limit = std::pow(10.0, -43.9 / 20);
  const double alias_limit = std::pow(10.0, -62.0 / 20);
  for (const Key& k : all_keys()) {
    SCOPED_TRACE(describe(k));
    RealVector* h = nullptr;
    int32_t delay = 0;
    lookup(k, &h, &delay);
    ASSERT_NE(h, nullptr);
    // The width shrinks with the tap count: 401 taps at 16000 Hz give about 64 Hz, 241 taps at
    // 8000 Hz about 53 Hz.
    const double fs = k.rate, nyquist = fs / 2, transition = 1.6 * fs / k.taps;
    const bool band = k.kind == FirKind::band_pass;
    const double low = band ? k.low : 0.0;
    // high is the half-amplitude point in each case. A decimation key names the stop edge instead,
    // so 600 Hz come off: 5512 becomes 4912.
    const double high = band ? k.high : k.kind == FirKind::low_pass ? k.low : k.low - 600.0;
    const double edge_tolerance = 0.003, ripple = band ? 0.007 : 0.0064;

    EXPECT_NEAR(response(h, high, fs), 0.5, edge_tolerance);
    if (band) {
      EXPECT_NEAR(response(h, low, fs), 0.5, edge_tolerance);
    }
    const double pass_from = band ? low + transition : 0.0, pass_to = high - transition;
    // 41 evenly spaced points, both ends of the pass band included.
    for (int i = 0; i <= 40; ++i) {
      const double f = pass_from + (pass_to - pass_from) * i / 40;
      EXPECT_NEAR(response(h, f, fs), 1.0, ripple) << f << " Hz";
    }
    const double stop_from = high + transition;  // past the Nyquist rate for the top bands at 8000 Hz
    // At 8000 Hz the edge 3950 plus 53 Hz lies above the Nyquist rate of 4000, so there is no stop
    // band to test and the loop does not run.
    for (int i = 0; i <= 150 && stop_from < nyquist; ++i) {
      const double f = stop_from + (nyquist - stop_from) * i / 150;
      EXPECT_LE(std::fabs(response(h, f, fs)), stop_limit) << f << " Hz";
      // Decimation filters face two limits: the general one from a transition above the
      // half-amplitude point, and the stricter one from the key's own edge on. For 44100 Hz these
      // begin near 5132 and at 5512 Hz.
      if (k.kind == FirKind::decimation && f >= k.low) {
        EXPECT_LE(std::fabs(response(h, f, fs)), alias_limit) << f << " Hz";
      }
    }
    // A band-pass also has a stop band below it, tested from 0 Hz up to one transition short of
    // the lower edge.
    if (band) {
      for (int i = 0; i <= 40; ++i) {
        const double f = (low - transition) * i / 40;
        EXPECT_LE(std::fabs(response(h, f, fs)), stop_limit) << f << " Hz";
      }
    }
    real_vector_free(&h);
  }
}

TEST_F(FirTables, KeysOutsideTheSetGiveNoFilter) {
  const Key cases[] = {
      {false, FirKind::low_pass, 44100, 1000, 0, 0},      // rate without bands
      {false, FirKind::low_pass, 16000, 0, 0, 0},         // cut-off 0: the part above the last edge
      {false, FirKind::low_pass, 16000, 1001, 0, 0},      // no near match
      {false, FirKind::band_pass, 16000, 1000, 1600, 0},  // no near match
      {false, FirKind::band_pass, 16000, 1590, 1000, 0},  // edges in the wrong order
      {false, FirKind::band_pass, 16000, 1000, 2180, 0},  // not a consecutive pair
      {false, FirKind::decimation, 16000, 8000, 0, 0},    // never decimated
      {false, FirKind::decimation, 48000, 12000, 0, 0},   // the other mode's key
      {true, FirKind::low_pass, 11025, 1000, 0, 0},
      {true, FirKind::band_pass, 8000, 1000, 1590, 0},
      {true, FirKind::low_pass, 16000, 2180, 0, 0},  // a normal-mode edge
      {true, FirKind::decimation, 48000, 4800, 0, 0},
  };
  RealVector dummy = {nullptr, nullptr, 0, nullptr};
  for (const Key& k : cases) {
    SCOPED_TRACE(describe(k));
    // Starting from a non-null pointer and a delay of 77 shows that a failed lookup writes null
    // and 0 itself, and does not merely leave its outputs alone.
    RealVector* h = &dummy;
    int32_t delay = 77;
    lookup(k, &h, &delay);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(delay, 0);
  }
  // Failed lookups must not leave a vector registered; dummy is a plain local that never entered
  // the registry.
  EXPECT_EQ(real_vector_live_count(), 0u);
}

TEST_F(FirTables, LookupsHandOutIndependentRegisteredCopies) {
  RealVector *a = nullptr, *b = nullptr, *c = nullptr;
  int32_t delay = 0;
  lowpass_fir_table_hc(22050, 4110, &a, &delay);
  lowpass_fir_table_hc(22050, 4110, &b, &delay);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(a->data, b->data);
  EXPECT_EQ(real_vector_live_count(), 2u);
  EXPECT_EQ(real_vector_live_elements(), 2u * 481);

  const Real centre = b->data[delay];
  // Overwriting one copy must reach neither b nor the stored table, which the third lookup reads
  // again.
  a->data[delay] = 5;
  EXPECT_EQ(b->data[delay], centre);
  lowpass_fir_table_hc(22050, 4110, &c, &delay);
  EXPECT_EQ(c->data[delay], centre);

  real_vector_free(&a);
  real_vector_free(&b);
  real_vector_free(&c);
  EXPECT_EQ(real_vector_live_count(), 0u);
}

}  // namespace
