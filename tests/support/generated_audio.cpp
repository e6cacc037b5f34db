#include "generated_audio.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

std::string make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "snvl_test_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return std::string();
  return pattern;
}

void remove_temp_dir(const std::string& dir) {
  std::error_code ignored;
  if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
}

int make_sample(const std::string& path, const std::string& options) {
  const std::string command = std::string("\"") + SNVL_MAKE_SAMPLE_PATH + "\" \"" + path + "\" " + options;
  const int status = std::system(command.c_str());
  return status == -1 ? -1 : WEXITSTATUS(status);
}

std::vector<unsigned char> read_file_bytes(const std::string& path) {
  std::vector<unsigned char> bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  unsigned char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(f);
  return bytes;
}

namespace {

void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * M_PI / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (size_t j = 0; j < len / 2; ++j) {
        const std::complex<double> u = a[i + j], v = a[i + j + len / 2] * w;
        a[i + j] = u + v;
        a[i + j + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

}  // namespace

double band_energy(const std::vector<double>& x, double rate, double lo, double hi, size_t first, size_t count) {
  const size_t n = 4096;
  const size_t end = std::min(x.size(), first + count);
  double total = 0;
  std::vector<std::complex<double>> frame(n);
  for (size_t start = first; start + n <= end; start += n / 2) {
    for (size_t i = 0; i < n; ++i) {
      const double w = std::sin(M_PI * i / (n - 1));
      frame[i] = x[start + i] * w * w;
    }
    fft(frame);
    for (size_t k = 0; k <= n / 2; ++k) {
      const double f = k * rate / n;
      if (f >= lo && f < hi) total += std::norm(frame[k]);
    }
  }
  return total;
}
