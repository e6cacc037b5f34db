// A stand-in for FFmpeg where the real one is not available (the Windows
// builds are tested without it). Called as the decoder calls FFmpeg,
//   snvl_test_converter -i <input> -y -ar 44100 -vn <output>
// it first lists the arguments it received, one "arg<...>" line each, then
// turns an input made by "hiding" a WAV file (its first four bytes "RIFF"
// replaced by "SNVX") back into that WAV file at <output>. Any other argument
// list or input, or a failure to write, ends with exit status 1.
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool read_all(const char* path, std::vector<char>& bytes) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool write_all(const char* path, const std::vector<char>& bytes) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) std::printf("arg<%s>\n", argv[i]);
  std::fflush(stdout);
  const char* const pattern[] = {"-i", nullptr, "-y", "-ar", "44100", "-vn", nullptr};
  if (argc != 8) return 1;
  for (int i = 0; i < 7; ++i)
    if (pattern[i] && std::strcmp(argv[i + 1], pattern[i]) != 0) return 1;
  std::vector<char> bytes;
  if (!read_all(argv[2], bytes) || bytes.size() < 4 || std::memcmp(bytes.data(), "SNVX", 4) != 0) return 1;
  std::memcpy(bytes.data(), "RIFF", 4);
  return write_all(argv[7], bytes) ? 0 : 1;
}
