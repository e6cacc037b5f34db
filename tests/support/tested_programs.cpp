/*
 * Finds the path of each program under test in the environment or, failing that, in the build's
 * own setting, and runs it directly or through a launcher. The environment is read again on each
 * call, so a change to it applies to the next run.
 */
#include "tested_programs.h"

#include <cstdlib>

namespace {

std::string from_environment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as unset.
  return value && *value ? value : fallback;
}

bool ends_with(const std::string& text, const std::string& end) {
  // The size test comes first because the subtraction would wrap for a text shorter than end.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Drops a CR only when an LF follows, so "a\r\nb" becomes "a\nb" while a lone CR stays.
std::string without_carriage_returns(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
  return plain;
}

}  // namespace

std::string tested_enc() { return from_environment("SNVL_ENC", SNVL_ENC_PATH); }
std::string tested_dec() { return from_environment("SNVL_DEC", SNVL_DEC_PATH); }
std::string tested_converter() { return from_environment("SNVL_CONVERTER", SNVL_TEST_CONVERTER_PATH); }

ProcessResult run_tested(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options) {
  const std::string launcher = from_environment("SNVL_LAUNCHER", "");
  ProcessResult result;
  if (launcher.empty()) {
    result = run_process(program, arguments, options);
  } else {
    std::vector<std::string> launched{program};
    launched.insert(launched.end(), arguments.begin(), arguments.end());
    result = run_process(launcher, launched, options);
  }
  // The program's name decides, not the launcher's.
  if (ends_with(program, ".exe")) result.output = without_carriage_returns(result.output);
  return result;
}
