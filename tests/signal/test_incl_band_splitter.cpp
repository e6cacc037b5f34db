#include "incl_band_splitter.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "capture_stdout.h"
#include "incl_config.h"
#include "incl_utils.h"

namespace {

const bool single_precision = std::is_same<Real, float>::value;

struct Tone {
  double frequency, amplitude;
};

RealVector* tones(uint32_t n, double rate, const std::vector<Tone>& parts) {
  RealVector* x = real_vector_new(n);
  for (uint32_t i = 0; i < n; ++i) {
    double v = 0;
    for (const Tone& t : parts) v += t.amplitude * std::cos(2 * M_PI * t.frequency * i / rate);
    x->data[i] = static_cast<Real>(v);
  }
  return x;
}

// Largest deviation from the expected tones over the samples at least `margin`
// away from both ends, where the filters have settled.
double deviation(const RealVector* y, double rate, const std::vector<Tone>& expected, uint32_t margin) {
  RealVector* want = tones(y->count, rate, expected);
  double worst = 0;
  for (uint32_t i = margin; i + margin < y->count; ++i) worst = std::max(worst, std::fabs(static_cast<double>(y->data[i]) - want->data[i]));
  real_vector_free(&want);
  return worst;
}

double envelope_deviation(const ComplexVector* z, double amplitude, uint32_t margin) {
  double worst = 0;
  for (uint32_t i = margin; i + margin < z->re->count; ++i)
    worst = std::max(worst, std::fabs(std::hypot(z->re->data[i], z->im->data[i]) - amplitude));
  return worst;
}

std::vector<uint32_t> active_edges() {
  std::vector<uint32_t> edges;
  for (uint32_t e : settings.band_edges)
    if (e) edges.push_back(e);
  return edges;
}

// The embedder's split: band 0 = low-pass(E0), band b = low-pass(Eb) - the
// bands below, and the rest above the last edge from cut-off 0.
std::vector<ComplexVector*> embedder_split(const RealVector* x, int32_t rate) {
  std::vector<ComplexVector*> bands;
  ComplexVector* sum = nullptr;
  for (uint32_t edge : active_edges()) {
    ComplexVector* band = nullptr;
    band_lowpass_analytic_cached(x, static_cast<int32_t>(edge), rate, sum, &band);
    if (sum) {
      complex_vector_add_in_place(sum, band);
    } else {
      sum = complex_vector_copy(band);
    }
    bands.push_back(band);
  }
  ComplexVector* top = nullptr;
  band_lowpass_analytic_cached(x, 0, rate, sum, &top);
  bands.push_back(top);
  complex_vector_free(sum);
  return bands;
}

void free_bands(std::vector<ComplexVector*>& bands) {
  for (ComplexVector* b : bands) complex_vector_free(b);
  bands.clear();
}

void expect_same_bands(const std::vector<ComplexVector*>& a, const std::vector<ComplexVector*>& b, double tol) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) {
    ASSERT_EQ(a[k]->re->count, b[k]->re->count);
    double worst = 0;
    for (uint32_t i = 0; i < a[k]->re->count; ++i) {
      worst = std::max(worst, std::fabs(static_cast<double>(a[k]->re->data[i] - b[k]->re->data[i])));
      worst = std::max(worst, std::fabs(static_cast<double>(a[k]->im->data[i] - b[k]->im->data[i])));
    }
    EXPECT_LE(worst, tol) << "band " << k;
  }
}

class BandSplitter : public ::testing::Test {
 protected:
  void TearDown() override {
    if (!folder.empty()) {
      std::string command = "rm -rf '" + folder + "'";
      EXPECT_EQ(system(command.c_str()), 0);
    }
  }
  void use_cache_folder() {
    char pattern[] = "/tmp/snvl_split_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    settings.cache_dir = folder.c_str();
  }
  std::vector<std::string> cache_files() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }
  std::string folder;
};

TEST_F(BandSplitter, FirDecimateKeepsLengthAndEveryKthSample) {
  for (uint32_t n : {10u, 40000u}) {
    SCOPED_TRACE(n);
    RealVector* x = tones(n, 44100, {{440, 0.5}, {9000, 0.3}});
    RealVector *full = nullptr, *decimated = nullptr;
    fir_decimate(x, 5512, 44100, 1, &full);
    fir_decimate(x, 5512, 44100, 4, &decimated);
    ASSERT_EQ(full->count, n);
    ASSERT_EQ(decimated->count, (n + 3) / 4);
    // Only the kept samples are computed, from smaller transforms: equal up to rounding.
    const double tol = single_precision ? 2e-6 : 1e-13;
    for (uint32_t i = 0; i < decimated->count; ++i) ASSERT_NEAR(decimated->data[i], full->data[4 * i], tol) << i;
    EXPECT_EQ(real_vector_live_count(), 3u);  // no intermediate left behind
    real_vector_registry_reset();
  }
}

TEST_F(BandSplitter, FirDecimateUsesTheActiveModesTableInPhase) {
  // At 48000 Hz the normal mode passes up to 4200 Hz, the high-capacity mode up to 11400 Hz.
  const std::vector<Tone> input = {{1000, 0.5}, {8000, 0.4}, {16000, 0.3}};
  RealVector* x = tones(40000, 48000, input);
  RealVector* y = nullptr;
  fir_decimate(x, 4800, 48000, 1, &y);
  EXPECT_LT(deviation(y, 48000, {{1000, 0.5}}, 400), 0.005);
  real_vector_free(&y);

  settings.high_capacity = 1;
  fir_decimate(x, 12000, 48000, 1, &y);
  EXPECT_LT(deviation(y, 48000, {{1000, 0.5}, {8000, 0.4}}, 400), 0.005);
}

TEST_F(BandSplitter, DecimationKeysOutsideTheSetRaise102) {
  RealVector* x = tones(100, 16000, {{440, 0.5}});
  const struct {
    uint32_t high_capacity;
    int32_t rate, edge;
  } cases[] = {{0, 16000, 8000}, {0, 48000, 12000}, {1, 48000, 4800}, {1, 22050, 5512}};
  for (const auto& c : cases) {
    settings.high_capacity = c.high_capacity;
    RealVector* y = nullptr;
    try {
      fir_decimate(x, c.edge, c.rate, 1, &y);
      ADD_FAILURE() << c.rate << " " << c.edge << " did not raise";
    } catch (const RaisedError& e) {
      EXPECT_EQ(e.code, 102u);
    }
    EXPECT_EQ(y, nullptr);
  }
}

TEST_F(BandSplitter, BandPassAnalyticCutsOneBand) {
  const uint32_t n = 40000;
  RealVector* x = tones(n, 16000, {{1885, 0.8}, {1000, 0.5}, {3000, 0.5}});
  ComplexVector* z = nullptr;
  band_pass_analytic(x, 1590, 2180, 16000, 0, &z);
  ASSERT_EQ(z->re->count, n);
  ASSERT_EQ(z->im->count, n);
  EXPECT_LT(deviation(z->re, 16000, {{1885, 0.8}}, 400), 0.01);
  EXPECT_LT(envelope_deviation(z, 0.8, 400), 0.01);
  complex_vector_free(z);

  // No table for the key: the analytic signal of the signal itself.
  band_pass_analytic(x, 1590, 2180, 44100, 0, &z);
  ASSERT_EQ(z->re->count, n);
  EXPECT_LT(deviation(z->re, 16000, {{1885, 0.8}, {1000, 0.5}, {3000, 0.5}}, 0), 1e-4);
  complex_vector_free(z);
  EXPECT_EQ(real_vector_live_count(), 1u);
}

TEST_F(BandSplitter, CutOffZeroGivesTheSignalMinusTheLowerBand) {
  RealVector* x = tones(1000, 16000, {{500, 0.5}, {5000, 0.25}});
  ComplexVector* plain = nullptr;
  band_lowpass_analytic_cached(x, 0, 16000, nullptr, &plain);
  ASSERT_EQ(plain->re->count, 1000u);
  for (uint32_t i = 0; i < 1000; ++i) {
    ASSERT_EQ(plain->re->data[i], x->data[i]);
    ASSERT_EQ(plain->im->data[i], 0);
  }
  ComplexVector* lower = nullptr;
  band_lowpass_analytic_cached(x, 1000, 16000, nullptr, &lower);
  ComplexVector* rest = nullptr;
  band_lowpass_analytic_cached(x, 0, 16000, lower, &rest);
  for (uint32_t i = 0; i < 1000; ++i) {
    ASSERT_EQ(rest->re->data[i], x->data[i] - lower->re->data[i]);
    ASSERT_EQ(rest->im->data[i], -lower->im->data[i]);
  }
}

TEST_F(BandSplitter, EmbeddersSplitRecombinesToTheSignal) {
  const struct {
    bool high_capacity;
    int32_t rate;
  } cases[] = {{false, 16000}, {false, 8000}, {true, 16000}, {true, 32000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + (c.high_capacity ? " hc" : " normal"));
    settings_reset();
    if (c.high_capacity) settings_parse_option("-high_capacity", kSwitchSetEmbedder);
    const std::vector<uint32_t> edges = active_edges();
    // One tone in the middle of every band below the Nyquist rate, each with its own amplitude.
    std::vector<Tone> parts = {{edges[0] / 2.0, 0.05}};
    for (size_t b = 1; b < edges.size(); ++b) parts.push_back({(edges[b - 1] + edges[b]) / 2.0, 0.02 * (b + 1)});
    if (edges.back() + 300.0 < c.rate / 2.0) parts.push_back({(edges.back() + c.rate / 2.0) / 2, 0.1});
    const uint32_t n = 40000, margin = 1000;
    RealVector* x = tones(n, c.rate, parts);
    const uint32_t live = real_vector_live_count();

    std::vector<ComplexVector*> bands = embedder_split(x, c.rate);
    ASSERT_EQ(bands.size(), edges.size() + 1);
    EXPECT_EQ(real_vector_live_count(), live + 2 * bands.size());  // nothing else left behind

    const double tol = single_precision ? 2e-5 : 1e-12;
    double worst_re = 0, worst_im = 0;
    for (uint32_t i = 0; i < n; ++i) {
      double re = 0, im = 0;
      for (ComplexVector* b : bands) {
        ASSERT_EQ(b->re->count, n);
        re += b->re->data[i];
        im += b->im->data[i];
      }
      worst_re = std::max(worst_re, std::fabs(re - x->data[i]));
      worst_im = std::max(worst_im, std::fabs(im));
    }
    EXPECT_LE(worst_re, tol);
    EXPECT_LE(worst_im, tol);

    // Each band below the Nyquist rate holds its own tone and nothing else;
    // the rest above the last edge is not analytic, so its real part is compared.
    for (size_t b = 0; b < parts.size() && b < edges.size(); ++b)
      EXPECT_LT(envelope_deviation(bands[b], parts[b].amplitude, margin), 0.005) << "band " << b;
    const std::vector<Tone> above(parts.begin() + std::min(parts.size(), edges.size()), parts.end());
    EXPECT_LT(deviation(bands.back()->re, c.rate, above, margin), 0.005);
    free_bands(bands);
    EXPECT_EQ(real_vector_live_count(), live);
    real_vector_registry_reset();
  }
}

TEST_F(BandSplitter, SecondSplitReadsTheCacheAndGivesTheSameBands) {
  use_cache_folder();
  RealVector* x = tones(30000, 16000, {{700, 0.3}, {1900, 0.2}, {3000, 0.2}, {6000, 0.1}});
  std::vector<ComplexVector*> first, second;
  const std::string stored = capture_stdout([&] { first = embedder_split(x, 16000); });
  EXPECT_EQ(cache_files().size(), 7u);
  std::string expected_stored, expected_read;
  for (int i = 0; i < 7; ++i) {
    expected_stored += "[cache stored, 0 Mb] ";
    expected_read += "[cache read] ";
  }
  EXPECT_EQ(stored, expected_stored);
  EXPECT_EQ(capture_stdout([&] { second = embedder_split(x, 16000); }), expected_read);
  // Files hold single-precision values; a band read back is not subtracted again.
  expect_same_bands(first, second, single_precision ? 0 : 1e-6);

  settings.silent = 1;
  std::vector<ComplexVector*> quiet;
  EXPECT_EQ(capture_stdout([&] { quiet = embedder_split(x, 16000); }), "");
  expect_same_bands(second, quiet, 0);
}

// The embedder's bands from one shared split equal those of the chained
// low-passes (band b = low-pass(Eb) - the bands below), in both modes, and
// share their cache files.
TEST_F(BandSplitter, BandSplitGivesTheChainedBands) {
  const struct {
    bool high_capacity;
    int32_t rate;
  } cases[] = {{false, 11025}, {false, 16000}, {true, 22050}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + (c.high_capacity ? " hc" : " normal"));
    settings_reset();
    if (c.high_capacity) settings_parse_option("-high_capacity", kSwitchSetEmbedder);
    const std::vector<uint32_t> edges = active_edges();
    RealVector* x = tones(50000, c.rate, {{700, 0.3}, {1300, 0.2}, {1900, 0.2}, {3000, 0.2}, {5000, 0.1}});
    std::vector<ComplexVector*> chained = embedder_split(x, c.rate);
    std::vector<ComplexVector*> split_bands, chained_bands;
    BandSplit* split = band_split_new(x, c.rate);
    for (size_t b = 1; b < edges.size(); ++b) {
      split_bands.push_back(
          band_split_band(split, static_cast<int32_t>(edges[b - 1]), static_cast<int32_t>(edges[b])));
      chained_bands.push_back(chained[b]);
    }
    band_split_free(split);
    expect_same_bands(split_bands, chained_bands, single_precision ? 2e-6 : 1e-13);
    free_bands(split_bands);
    free_bands(chained);
    real_vector_free(&x);
    EXPECT_EQ(real_vector_live_count(), 0u);
  }

  // A band from the cache comes back as stored, under the key of its upper edge.
  settings_reset();
  use_cache_folder();
  RealVector* x = tones(30000, 16000, {{1900, 0.2}, {3000, 0.2}});
  BandSplit* split = band_split_new(x, 16000);
  ComplexVector* stored = nullptr;
  EXPECT_EQ(capture_stdout([&] { stored = band_split_band(split, 1590, 2180); }), "[cache stored, 0 Mb] ");
  band_split_free(split);
  std::vector<ComplexVector*> chained;
  // the chain stores its bands up to 1590 Hz, then reads the one up to 2180 Hz
  EXPECT_EQ(capture_stdout([&] { chained = embedder_split(x, 16000); }).find("[cache read] "), 42u);
  ComplexVector* read = nullptr;
  split = band_split_new(x, 16000);
  // a watch sees a band from the cache whole, in one piece
  std::vector<Real> watched;
  const auto watch = [&](uint32_t first, const Real* re, const Real*, uint32_t count) {
    EXPECT_EQ(first, 0u);
    watched.assign(re, re + count);
  };
  EXPECT_EQ(capture_stdout([&] { read = band_split_band(split, 1590, 2180, watch); }), "[cache read] ");
  band_split_free(split);
  EXPECT_EQ(watched, std::vector<Real>(read->re->data, read->re->data + read->re->count));
  std::vector<ComplexVector*> a = {stored}, b = {read};
  expect_same_bands(a, b, single_precision ? 0 : 1e-6);
  free_bands(a);
  free_bands(b);
  free_bands(chained);
}

// The split needs its signal only until it has cut a band that is not in the
// cache; the bands after that, from the cache or cut, come out the same
// without it.
TEST_F(BandSplitter, SplitServesTheLaterBandsWithoutItsSignal) {
  RealVector* x = tones(40000, 11025, {{1300, 0.3}, {1900, 0.2}, {2500, 0.2}});
  const int32_t edges[] = {1000, 1590, 2180, 2770};
  std::vector<ComplexVector*> plain;
  BandSplit* split = band_split_new(x, 11025);
  for (int b = 0; b < 3; ++b) plain.push_back(band_split_band(split, edges[b], edges[b + 1]));
  band_split_free(split);

  use_cache_folder();  // holding the middle band only
  split = band_split_new(x, 11025);
  capture_stdout([&] { complex_vector_free(band_split_band(split, edges[1], edges[2])); });
  band_split_free(split);

  RealVector* signal = real_vector_copy(x);
  split = band_split_new(signal, 11025);
  EXPECT_TRUE(band_split_needs_signal(split));
  std::vector<ComplexVector*> got;
  const std::string said = capture_stdout([&] {
    got.push_back(band_split_band(split, edges[0], edges[1]));
    EXPECT_FALSE(band_split_needs_signal(split));
    real_vector_free(&signal);
    for (int b = 1; b < 3; ++b) got.push_back(band_split_band(split, edges[b], edges[b + 1]));
  });
  EXPECT_EQ(said.find("[cache read] "), said.rfind("[cache read] "));  // the middle band, once
  EXPECT_NE(said.find("[cache read] "), std::string::npos);
  band_split_free(split);
  expect_same_bands(got, plain, single_precision ? 0 : 1e-6);  // the cache holds floats
  free_bands(got);
  free_bands(plain);
  real_vector_free(&x);
}

// At 16000 Hz both modes ask for cut-off 0 with the same key, but the part
// above their last edge differs; each mode must get its own.
TEST_F(BandSplitter, CacheKeepsTheModesApart) {
  RealVector* x = tones(30000, 16000, {{1200, 0.3}, {3700, 0.2}, {5000, 0.2}, {7000, 0.1}});
  std::vector<ComplexVector*> normal_plain = embedder_split(x, 16000);
  settings_parse_option("-high_capacity", kSwitchSetEmbedder);
  std::vector<ComplexVector*> hc_plain = embedder_split(x, 16000);

  use_cache_folder();
  settings_reset();
  settings.cache_dir = folder.c_str();
  std::vector<ComplexVector*> normal_cached, hc_cached, normal_again;
  capture_stdout([&] { normal_cached = embedder_split(x, 16000); });
  settings_parse_option("-high_capacity", kSwitchSetEmbedder);
  const std::string hc_text = capture_stdout([&] { hc_cached = embedder_split(x, 16000); });
  EXPECT_EQ(hc_text.find("[cache read]"), std::string::npos);
  settings_reset();
  settings.cache_dir = folder.c_str();
  capture_stdout([&] { normal_again = embedder_split(x, 16000); });

  const double tol = single_precision ? 0 : 1e-6;
  expect_same_bands(normal_plain, normal_cached, tol);
  expect_same_bands(hc_plain, hc_cached, tol);
  expect_same_bands(normal_plain, normal_again, tol);
}

TEST_F(BandSplitter, DamagedOrMissingCacheFilesAreMisses) {
  use_cache_folder();
  RealVector* x = tones(20000, 44100, {{440, 0.5}, {9000, 0.3}});
  RealVector *reference = nullptr, *y = nullptr;
  fir_decimate(x, 5512, 44100, 1, &reference);
  const std::string stored = capture_stdout([&] { fir_decimate_cached(x, 5512, 44100, 1, &y, 1); });
  EXPECT_EQ(stored, "[cache stored, 0 Mb] ");
  ASSERT_EQ(cache_files().size(), 1u);
  const std::string file = folder + "/" + cache_files()[0];
  real_vector_free(&y);

  // Cut the file short: the result is computed again and the file rewritten.
  FILE* f = fopen(file.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(ftruncate(fileno(f), 100), 0);
  fclose(f);
  EXPECT_EQ(capture_stdout([&] { fir_decimate_cached(x, 5512, 44100, 1, &y, 1); }), stored);
  EXPECT_TRUE(real_vector_equal(y, reference));
  real_vector_free(&y);
  EXPECT_EQ(capture_stdout([&] { fir_decimate_cached(x, 5512, 44100, 1, &y, 1); }), "[cache read] ");
  EXPECT_TRUE(real_vector_equal(y, reference));
  real_vector_free(&y);

  // A folder that does not exist: computed, reported, never an error.
  const std::string missing = folder + "/none";
  settings.cache_dir = missing.c_str();
  EXPECT_EQ(capture_stdout([&] { fir_decimate_cached(x, 5512, 44100, 1, &y, 1); }), "[could not save cache!] ");
  EXPECT_TRUE(real_vector_equal(y, reference));
}

TEST_F(BandSplitter, CacheFlagZeroNeitherReadsNorWrites) {
  use_cache_folder();
  RealVector* x = tones(5000, 44100, {{440, 0.5}});
  RealVector* y = nullptr;
  EXPECT_EQ(capture_stdout([&] { fir_decimate_cached(x, 5512, 44100, 1, &y, 0); }), "");
  EXPECT_TRUE(cache_files().empty());
  ASSERT_NE(y, nullptr);

  // An occupied slot comes back as it is.
  RealVector* held = y;
  const uint32_t live = real_vector_live_count();
  fir_decimate_cached(x, 5512, 44100, 1, &y, 0);
  EXPECT_EQ(y, held);
  EXPECT_EQ(real_vector_live_count(), live);

  // A decimated result is cached under a name of its own, never the full-length one's.
  RealVector *full = nullptr, *decimated = nullptr;
  EXPECT_EQ(capture_stdout([&] { fir_decimate_cached(x, 5512, 44100, 1, &full, 1); }), "[cache stored, 0 Mb] ");
  EXPECT_EQ(capture_stdout([&] { fir_decimate_cached(x, 5512, 44100, 4, &decimated, 1); }), "[cache stored, 0 Mb] ");
  ASSERT_EQ(decimated->count, 1250u);
  EXPECT_EQ(cache_files().size(), 2u);
  RealVector* again = nullptr;
  EXPECT_EQ(capture_stdout([&] { fir_decimate_cached(x, 5512, 44100, 4, &again, 1); }), "[cache read] ");
  EXPECT_TRUE(real_vector_equal(again, decimated));
}

}  // namespace
