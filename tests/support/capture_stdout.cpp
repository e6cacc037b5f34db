#include "capture_stdout.h"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace {

std::string read_all(FILE* file) {
  std::string text;
  rewind(file);
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  return text;
}

}  // namespace

std::string capture_stdout(const std::function<void()>& body, std::string* partial) {
  fflush(stdout);
  FILE* sink = tmpfile();
  if (!sink) throw std::runtime_error("capture_stdout: no temporary file");
  int saved = dup(STDOUT_FILENO);
  dup2(fileno(sink), STDOUT_FILENO);
  auto restore = [&]() {
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text = read_all(sink);
    fclose(sink);
    return text;
  };
  try {
    body();
  } catch (...) {
    std::string text = restore();
    if (partial) *partial = text;
    throw;
  }
  return restore();
}
