// The platform layer's pure part: the Windows command line that carries an
// argument list. Checked against known lines and, for random arguments,
// against a splitter that follows the Windows C runtime's rules.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "incl_platform.h"

namespace {

using Args = std::vector<std::string>;

std::string line_of(const Args& args) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return windows_command_line(argv.data());
}

// The C runtime's splitting: 2n backslashes before a quote give n and the
// quote opens or closes a quoted part; 2n+1 give n and a literal quote;
// other backslashes are literal; blanks outside quotes end an argument.
Args split(const std::string& line) {
  Args args;
  size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) return args;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2) {
          arg += '"';
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(backslashes, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
      }
    }
    args.push_back(arg);
  }
}

}  // namespace

TEST(Platform, WindowsCommandLinesOfKnownArguments) {
  struct Case {
    Args args;
    std::string line;
  };
  const Case cases[] = {
      {{"C:\\tools\\ffmpeg.exe", "-i", "in.mp3"}, "C:\\tools\\ffmpeg.exe -i in.mp3"},
      {{"C:\\my tools\\ffmpeg.exe", "D:\\my music\\a b.mp3"}, "\"C:\\my tools\\ffmpeg.exe\" \"D:\\my music\\a b.mp3\""},
      {{"p", ""}, "p \"\""},                                   // an empty argument stays one
      {{"p", "say \"hi\""}, "p \"say \\\"hi\\\"\""},             // quotes inside
      {{"p", "a\\\\b"}, "p a\\\\b"},                           // backslashes without a quote stay as they are
      {{"p", "dir with blank\\"}, "p \"dir with blank\\\\\""},   // a trailing backslash before the closing quote
      {{"p", "x\\\"y z"}, "p \"x\\\\\\\"y z\""},                 // a backslash before a quote
      {{"p", "tab\there"}, "p \"tab\there\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_of(c.args), c.line);
    EXPECT_EQ(split(c.line), c.args) << c.line;
  }
}

TEST(Platform, RandomArgumentsSurviveTheWindowsCommandLine) {
  const char pieces[] = {'a', ' ', '\t', '"', '\\', 'b'};
  std::mt19937 random(5);
  for (int round = 0; round < 2000; ++round) {
    Args args = {"program"};
    for (int n = static_cast<int>(random() % 4); n > 0; --n) {
      std::string arg;
      for (int k = static_cast<int>(random() % 7); k > 0; --k) arg += pieces[random() % sizeof pieces];
      args.push_back(arg);
    }
    EXPECT_EQ(split(line_of(args)), args) << line_of(args);
  }
}
