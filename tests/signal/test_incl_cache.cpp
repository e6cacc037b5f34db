#include "incl_cache.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <cstdlib>
#include <string>
#include <vector>

#include "capture_stdout.h"
#include "incl_config.h"
#include "incl_utils.h"

namespace {

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return bytes;
  int c;
  while ((c = fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  fclose(f);
  return bytes;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// The check that follows the values of every file.
const size_t kCheck = 16;

std::vector<uint8_t> raw_bytes(const RealVector* v) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(v->data);
  return std::vector<uint8_t>(p, p + v->count * sizeof(Real));
}

RealVector* ramp(uint32_t n, Real start) { return real_vector_ramp(n, start, static_cast<Real>(0.25)); }

std::vector<Real> values(const RealVector* v) { return std::vector<Real>(v->data, v->data + v->count); }

class Cache : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/snvl_cache_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    std::string command = "rm -rf '" + folder + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  std::string path(const char* name) const { return folder + "/" + name; }
  std::string folder;
};

TEST(BlockChecksum, KnownValues) {
  const std::vector<uint8_t> abc = {'a', 'b', 'c'};
  EXPECT_EQ(block_checksum(nullptr, 0), 1u);
  EXPECT_EQ(block_checksum(abc.data(), abc.size()), 0x024D0127u);
  // The sums wrap at 2^32 within a block of 8192 bytes, unlike Adler-32.
  const std::vector<uint8_t> ones(20000, 0xFF);
  EXPECT_EQ(block_checksum(ones.data(), 8192), 0xF3C2E1D2u);
  EXPECT_EQ(block_checksum(ones.data(), ones.size()), 0x9CAED664u);
  // Small byte values never wrap: then it is the standard Adler-32.
  std::vector<uint8_t> small(100000);
  for (size_t i = 0; i < small.size(); ++i) small[i] = static_cast<uint8_t>((i * 7919u) % 61u);
  EXPECT_EQ(block_checksum(small.data(), small.size()), adler32(small.data(), static_cast<uint32_t>(small.size())));
}

TEST(VectorFingerprint, CoversEverySample) {
  real_vector_registry_reset();
  RealVector* v = ramp(25, 1);
  const uint32_t base = vector_fingerprint(v, 16000);
  EXPECT_EQ(base, 16000u * block_checksum(reinterpret_cast<const uint8_t*>(v->data), 25 * sizeof(Real)));
  EXPECT_NE(vector_fingerprint(v, 44100), base);
  v->data[24] = -99;  // a change near the end, after an equal opening
  EXPECT_NE(vector_fingerprint(v, 16000), base);

  RealVector* empty = real_vector_new(0);
  EXPECT_EQ(vector_fingerprint(empty, 8000), 8000u);  // checksum of nothing is 1
  real_vector_registry_reset();
}

TEST(CacheFileName, SeparatorModeAndWrapping) {
  const struct {
    const char* folder;
    uint32_t fingerprint, edge, rate, high_capacity;
    const char* expected;
  } cases[] = {
      {"cache", 100, 1000, 16000, 0, "cache/snvl_cache_17100.tmp"},
      {"cache/", 100, 1000, 16000, 0, "cache/snvl_cache_17100.tmp"},
      {"C:\\cache\\", 100, 1000, 16000, 0, "C:\\cache\\snvl_cache_17100.tmp"},
      {"", 100, 0, 16000, 0, "/snvl_cache_16100.tmp"},
      {"cache", 100, 0, 16000, 1, "cache/snvl_cache_hc_16100.tmp"},
      {"cache", 0xFFFFFFF0u, 16, 5, 0, "cache/snvl_cache_5.tmp"},  // 32-bit wrap
  };
  for (const auto& c : cases) {
    char buffer[256];
    ASSERT_EQ(cache_file_name(c.folder, c.fingerprint, c.edge, c.rate, c.high_capacity, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, c.expected);
  }
  // A name that does not fit is refused rather than cut to another path.
  char small[20];
  EXPECT_EQ(cache_file_name("cache", 100, 1000, 16000, 0, small, sizeof small), 0);
  EXPECT_STREQ(small, "");
  char exact[27];
  EXPECT_EQ(cache_file_name("cache", 100, 1000, 16000, 0, exact, sizeof exact), 1);
}

TEST(CacheReorder, IsASelfInversePermutation) {
  real_vector_registry_reset();
  for (uint32_t n : {0u, 1u, 2u, 7u, 1000u}) {
    RealVector* v = ramp(n, 3);
    const std::vector<Real> original = values(v);
    cache_reorder(v);
    std::vector<Real> once = values(v);
    if (n >= 2) {
      EXPECT_NE(once, original);
    }
    std::sort(once.begin(), once.end());
    EXPECT_EQ(once, original);  // the same elements
    cache_reorder(v);
    EXPECT_EQ(values(v), original);
    real_vector_free(&v);
  }
}

TEST_F(Cache, RealFilesRoundTripAndShortFilesMiss) {
  RealVector* v = ramp(1000, -7);
  const std::string name = path("real.tmp");
  EXPECT_EQ(real_cache_write(v, name.c_str()), 1000u);
  const std::vector<uint8_t> bytes = file_bytes(name);
  ASSERT_EQ(bytes.size(), 1000 * sizeof(Real) + kCheck);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1000 * sizeof(Real)), raw_bytes(v));

  RealVector* back = real_cache_read(name.c_str(), 1000);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(values(back), values(v));

  const uint32_t live = real_vector_live_count();
  EXPECT_EQ(real_cache_read(name.c_str(), 10), nullptr);  // the check holds the element count
  EXPECT_EQ(real_cache_read(name.c_str(), 1001), nullptr);
  EXPECT_EQ(real_cache_read(path("missing.tmp").c_str(), 1), nullptr);
  EXPECT_EQ(real_cache_read(folder.c_str(), 1), nullptr);  // a folder is unreadable as a file
  EXPECT_EQ(real_vector_live_count(), live);
  EXPECT_EQ(real_cache_write(v, path("no/such/folder.tmp").c_str()), 0u);
}

TEST_F(Cache, ComplexFilesHoldFloatsRealPartFirst) {
  ComplexVector* z = complex_vector_new(3);
  const float re[] = {0.5f, -1.25f, 3.0f}, im[] = {2.0f, 0.0f, -0.125f};
  for (int i = 0; i < 3; ++i) {
    z->re->data[i] = re[i];
    z->im->data[i] = im[i];
  }
  const std::string name = path("complex.tmp");
  EXPECT_EQ(complex_cache_write(z, name.c_str()), 3u);
  const std::vector<uint8_t> bytes = file_bytes(name);
  ASSERT_EQ(bytes.size(), 24u + kCheck);
  std::vector<float> stored(6);
  memcpy(stored.data(), bytes.data(), 24);
  EXPECT_EQ(stored, (std::vector<float>{0.5f, -1.25f, 3.0f, 2.0f, 0.0f, -0.125f}));

  ComplexVector* back = complex_cache_read(name.c_str(), 3);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(values(back->re), values(z->re));
  EXPECT_EQ(values(back->im), values(z->im));
  complex_vector_free(back);

  const uint32_t live = real_vector_live_count();
  write_bytes(name, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 23));  // imaginary part short
  EXPECT_EQ(complex_cache_read(name.c_str(), 3), nullptr);
  EXPECT_EQ(complex_cache_read(path("missing.tmp").c_str(), 3), nullptr);
  EXPECT_EQ(real_vector_live_count(), live);
  EXPECT_EQ(complex_cache_write(z, path("no/such/folder.tmp").c_str()), 0u);
  complex_vector_free(z);
}

// A damaged file, one moved under another file's name, or one of the right
// size filled with NaN is a miss; nothing stays allocated.
TEST_F(Cache, DamagedFilesMiss) {
  RealVector* v = ramp(1000, -7);
  ComplexVector* z = complex_vector_new(500);
  for (uint32_t i = 0; i < 500; ++i) {
    z->re->data[i] = static_cast<Real>(i);
    z->im->data[i] = static_cast<Real>(-0.5 * i);
  }
  const std::string real_name = path("snvl_cache_1.tmp"), complex_name = path("snvl_cache_2.tmp");
  ASSERT_EQ(real_cache_write(v, real_name.c_str()), 1000u);
  ASSERT_EQ(complex_cache_write(z, complex_name.c_str()), 500u);
  const std::vector<uint8_t> real_file = file_bytes(real_name), complex_file = file_bytes(complex_name);
  const float nan = std::numeric_limits<float>::quiet_NaN();

  struct Damage {
    const char* what;
    std::function<std::vector<uint8_t>(std::vector<uint8_t>)> apply;
  };
  const Damage damages[] = {
      {"first byte flipped", [](std::vector<uint8_t> b) { b[0] ^= 1; return b; }},
      {"middle byte flipped", [](std::vector<uint8_t> b) { b[b.size() / 2] ^= 0x80; return b; }},
      {"last value byte flipped", [](std::vector<uint8_t> b) { b[b.size() - kCheck - 1] ^= 4; return b; }},
      {"check flipped", [](std::vector<uint8_t> b) { b[b.size() - 3] ^= 1; return b; }},
      {"check missing", [](std::vector<uint8_t> b) { b.resize(b.size() - kCheck); return b; }},
      {"filled with NaN",
       [nan](std::vector<uint8_t> b) {
         for (size_t i = 0; i + 4 <= b.size(); i += 4) memcpy(&b[i], &nan, 4);
         return b;
       }},
  };
  const uint32_t live = real_vector_live_count();
  for (const Damage& d : damages) {
    write_bytes(real_name, d.apply(real_file));
    write_bytes(complex_name, d.apply(complex_file));
    EXPECT_EQ(real_cache_read(real_name.c_str(), 1000), nullptr) << d.what;
    EXPECT_EQ(complex_cache_read(complex_name.c_str(), 500), nullptr) << d.what;
  }
  // The right file under another file's name, in another folder under its own name.
  write_bytes(path("snvl_cache_3.tmp"), real_file);
  EXPECT_EQ(real_cache_read(path("snvl_cache_3.tmp").c_str(), 1000), nullptr);
  ASSERT_EQ(system(("mkdir '" + path("moved") + "'").c_str()), 0);
  write_bytes(path("moved/snvl_cache_1.tmp"), real_file);
  RealVector* moved = real_cache_read(path("moved/snvl_cache_1.tmp").c_str(), 1000);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(values(moved), values(v));
  real_vector_free(&moved);
  EXPECT_EQ(real_vector_live_count(), live);
  complex_vector_free(z);
  real_vector_free(&v);
}

// The check of earlier versions: "SNVC" and one xor-multiply chain over the
// 4-byte words of the base name (the last one padded), its length and the values.
std::vector<uint8_t> with_former_check(std::vector<uint8_t> file, const char* base, uint32_t n) {
  file.resize(file.size() - kCheck);
  uint64_t h = 0x6A09E667F3BCC908ull;
  const auto add = [&h](const uint8_t* p, size_t bytes) {
    for (size_t i = 0; i < bytes; i += 4) {
      uint32_t w = 0;
      memcpy(&w, p + i, std::min<size_t>(4, bytes - i));
      h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    }
  };
  const uint32_t length = static_cast<uint32_t>(strlen(base));
  add(reinterpret_cast<const uint8_t*>(base), length);
  add(reinterpret_cast<const uint8_t*>(&length), 4);
  add(file.data(), file.size());
  const uint64_t value = h ^ (h >> 29);
  for (char c : {'S', 'N', 'V', 'C'}) file.push_back(static_cast<uint8_t>(c));
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(n >> (8 * i)));
  for (int i = 0; i < 8; ++i) file.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return file;
}

// Files left by earlier versions, whose check was one chain, are misses
// (and get recomputed), never read as they stand.
TEST_F(Cache, FilesOfTheFormerCheckMiss) {
  ComplexVector* z = complex_vector_new(70000);  // more than one piece of reading
  for (uint32_t i = 0; i < 70000; ++i) {
    z->re->data[i] = static_cast<Real>(i % 977) / 977;
    z->im->data[i] = -z->re->data[i];
  }
  const std::string name = path("snvl_cache_77.tmp");
  ASSERT_EQ(complex_cache_write(z, name.c_str()), 70000u);
  ComplexVector* back = complex_cache_read(name.c_str(), 70000);
  ASSERT_NE(back, nullptr);
  complex_vector_free(back);
  write_bytes(name, with_former_check(file_bytes(name), "snvl_cache_77.tmp", 70000));
  EXPECT_EQ(complex_cache_read(name.c_str(), 70000), nullptr);
  complex_vector_free(z);
}

// A link planted under a cache file's name is replaced, and what it pointed
// to stays as it was.
TEST_F(Cache, APlantedLinkIsReplacedNotFollowed) {
  const std::string victim = path("victim.txt");
  write_bytes(victim, {'k', 'e', 'e', 'p'});
  RealVector* v = ramp(100, 1);
  ComplexVector* z = complex_vector_new(50);
  const std::string real_name = path("snvl_cache_5.tmp"), complex_name = path("snvl_cache_6.tmp");
  ASSERT_EQ(symlink(victim.c_str(), real_name.c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), complex_name.c_str()), 0);
  EXPECT_EQ(real_cache_write(v, real_name.c_str()), 100u);
  EXPECT_EQ(complex_cache_write(z, complex_name.c_str()), 50u);
  EXPECT_EQ(file_bytes(victim), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  for (const std::string& name : {real_name, complex_name}) {
    struct stat s {};
    ASSERT_EQ(lstat(name.c_str(), &s), 0);
    EXPECT_TRUE(S_ISREG(s.st_mode)) << name;
  }
  RealVector* back = real_cache_read(real_name.c_str(), 100);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(values(back), values(v));
  real_vector_free(&back);
  real_vector_free(&v);
  complex_vector_free(z);
}

TEST_F(Cache, StoreWritesReorderedAndLoadRestores) {
  RealVector* v = ramp(100, 1);
  const std::vector<Real> original = values(v);
  const std::string name = path("stored.tmp");
  EXPECT_EQ(capture_stdout([&] { cache_store_real(v, name.c_str()); }), "[cache stored, 0 Mb] ");
  EXPECT_EQ(values(v), original);  // the result itself is left as it was

  RealVector* raw = real_cache_read(name.c_str(), 100);
  ASSERT_NE(raw, nullptr);
  EXPECT_NE(values(raw), original);
  cache_reorder(raw);
  EXPECT_EQ(values(raw), original);

  RealVector* loaded = nullptr;
  EXPECT_EQ(capture_stdout([&] { loaded = cache_load_real(name.c_str(), 100); }), "[cache read] ");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(values(loaded), original);

  ComplexVector* z = complex_vector_new(50);
  for (uint32_t i = 0; i < 50; ++i) {
    z->re->data[i] = static_cast<Real>(i);
    z->im->data[i] = static_cast<Real>(-0.5 * i);
  }
  const std::string complex_name = path("stored_complex.tmp");
  EXPECT_EQ(capture_stdout([&] { cache_store_complex(z, complex_name.c_str()); }), "[cache stored, 0 Mb] ");
  ComplexVector* back = nullptr;
  EXPECT_EQ(capture_stdout([&] { back = cache_load_complex(complex_name.c_str(), 50); }), "[cache read] ");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(values(back->re), values(z->re));
  EXPECT_EQ(values(back->im), values(z->im));

  // Misses and failures: nothing read, the failure reported, never an error.
  EXPECT_EQ(capture_stdout([&] { EXPECT_EQ(cache_load_real(name.c_str(), 101), nullptr); }), "");
  EXPECT_EQ(capture_stdout([&] { EXPECT_EQ(cache_load_complex(complex_name.c_str(), 51), nullptr); }), "");
  EXPECT_EQ(capture_stdout([&] { cache_store_real(v, path("no/such.tmp").c_str()); }), "[could not save cache!] ");
  EXPECT_EQ(capture_stdout([&] { cache_store_complex(z, path("no/such.tmp").c_str()); }),
            "[could not save cache!] ");
  EXPECT_EQ(values(v), original);

  settings.silent = 1;
  EXPECT_EQ(capture_stdout([&] {
              cache_store_real(v, name.c_str());
              cache_store_real(v, path("no/such.tmp").c_str());
              RealVector* quiet = cache_load_real(name.c_str(), 100);
              EXPECT_NE(quiet, nullptr);
            }),
            "");
  complex_vector_free(z);
  complex_vector_free(back);
}

TEST_F(Cache, StoredSizeIsReportedInWholeMegabytes) {
  const uint32_t n = 1048576;
  RealVector* v = real_vector_new(n);
  const std::string real_report = sizeof(Real) == 4 ? "[cache stored, 4 Mb] " : "[cache stored, 8 Mb] ";
  EXPECT_EQ(capture_stdout([&] { cache_store_real(v, path("big.tmp").c_str()); }), real_report);
  real_vector_free(&v);
  ComplexVector* z = complex_vector_new(n);
  EXPECT_EQ(capture_stdout([&] { cache_store_complex(z, path("big_complex.tmp").c_str()); }),
            "[cache stored, 8 Mb] ");
  complex_vector_free(z);
}

TEST_F(Cache, NamesFollowTheFolderSettingAndTheMode) {
  RealVector* x = ramp(200, 1);
  char buffer[512];
  EXPECT_EQ(cache_name_for(x, 0, 16000, buffer, sizeof buffer), 0);  // no folder: no cache

  settings.cache_dir = folder.c_str();
  ASSERT_EQ(cache_name_for(x, 0, 16000, buffer, sizeof buffer), 1);
  const std::string normal = buffer;
  char expected[512];
  cache_file_name(folder.c_str(), vector_fingerprint(x, 16000), 0, 16000, 0, expected, sizeof expected);
  EXPECT_EQ(normal, expected);

  settings.high_capacity = 1;
  ASSERT_EQ(cache_name_for(x, 0, 16000, buffer, sizeof buffer), 1);
  EXPECT_NE(normal, buffer);
  EXPECT_NE(std::string(buffer).find("snvl_cache_hc_"), std::string::npos);
}

}  // namespace

// Results longer than the pieces the reader hashes at a time, with a ragged
// last piece: every element comes back in its place.
TEST_F(Cache, LongResultsLoadInOrder) {
  const uint32_t n = 150001;
  RealVector* v = ramp(n, 1);
  const std::string name = path("long.tmp");
  capture_stdout([&] { cache_store_real(v, name.c_str()); });
  RealVector* loaded = nullptr;
  capture_stdout([&] { loaded = cache_load_real(name.c_str(), n); });
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(values(loaded), values(v));

  ComplexVector* z = complex_vector_new(n);
  for (uint32_t i = 0; i < n; ++i) {
    z->re->data[i] = static_cast<Real>(i % 1000) - 3;
    z->im->data[i] = static_cast<Real>(0.25 * (i % 777));
  }
  const std::string complex_name = path("long_complex.tmp");
  capture_stdout([&] { cache_store_complex(z, complex_name.c_str()); });
  ComplexVector* back = nullptr;
  capture_stdout([&] { back = cache_load_complex(complex_name.c_str(), n); });
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(values(back->re), values(z->re));
  EXPECT_EQ(values(back->im), values(z->im));
  complex_vector_free(back);
  complex_vector_free(z);
  real_vector_free(&loaded);
  real_vector_free(&v);
}
