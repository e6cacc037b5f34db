// Analysis by slices of a 60 s recording whose watermark covers only its
// middle 20 s: every slice's time stamps and outcome, the end at the first
// found slice with -stop_on_found, and the lines that -silent keeps.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "watermark_runs.h"

namespace {

using watermark_runs::Args;
using watermark_runs::Decoded;
using watermark_runs::decode;

const char kPayload[] = "D1CE5A11";

struct Recording {
  TempDir dir;
  std::string marked;
  std::string error;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class DecoderSlicing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    rec_ = std::make_unique<Recording>();
    const std::string clean = rec_->dir.file("clean.wav");
    rec_->marked = rec_->dir.file("marked.wav");
    rec_->error = watermark_runs::make_sample(clean, {"-seconds=60", "-channels=1", "-seed=71"});
    if (rec_->error.empty())
      rec_->error = watermark_runs::embed(clean, rec_->marked, kPayload, {"-skip_first=20", "-skip_last=20"});
  }
  static void TearDownTestSuite() { rec_.reset(); }
  void SetUp() override { ASSERT_EQ(rec_->error, ""); }

  // The slice lines of a run: "[start - end] " and the outcome.
  static std::vector<std::string> slice_lines(const std::string& output) {
    std::vector<std::string> slices;
    for (const std::string& line : lines_of(output))
      if (!line.empty() && line[0] == '[') slices.push_back(line);
    return slices;
  }

  static std::unique_ptr<Recording> rec_;
};

std::unique_ptr<Recording> DecoderSlicing::rec_;

const std::string kFound = std::string("Found watermark: 0x") + kPayload + " (";

TEST_F(DecoderSlicing, EverySliceGetsItsTimeStampsAndOutcome) {
  const Decoded d = decode(rec_->marked, 4, {"-slice_length=20", "-slice_step=10"});
  const std::string& out = d.process.output;
  EXPECT_EQ(d.process.exit_code, 0) << out;
  EXPECT_NE(out.find("Done [44100 Hz, 16 bit, 1 chan, 60 sec]\n"
                     "Analyzing audio by slices (slice length: 20.0s, step: 10.0s)...\n["),
            std::string::npos)
      << out;
  EXPECT_EQ(out.substr(out.size() - 6), "Done.\n") << out;

  // Slices start every 10 s while a whole slice fits: 0, 10, 20, 30 and 40 s.
  const std::vector<std::string> slices = slice_lines(out);
  const char* const stamps[] = {"[00:00.00 - 00:00.20] ", "[00:00.10 - 00:00.30] ", "[00:00.20 - 00:00.40] ",
                                "[00:00.30 - 00:00.50] ", "[00:00.40 - 00:01.00] "};
  ASSERT_EQ(slices.size(), std::size(stamps)) << out;
  for (size_t q = 0; q < slices.size(); ++q) {
    ASSERT_EQ(slices[q].substr(0, 22), stamps[q]) << out;
    const std::string outcome = slices[q].substr(22);
    if (q == 0 || q == 4) {
      EXPECT_EQ(outcome, "") << "unmarked slice " << q << "\n" << out;
    } else if (q == 2) {
      EXPECT_EQ(outcome.substr(0, kFound.size()), kFound) << "the wholly marked slice\n" << out;
    } else {
      // Half marked: found or not, but never another payload.
      EXPECT_TRUE(outcome.empty() || outcome.substr(0, kFound.size()) == kFound) << out;
    }
  }
  // Each slice printed its own outcome; there is no closing result line.
  EXPECT_EQ(out.find("No watermark detected"), std::string::npos) << out;
}

TEST_F(DecoderSlicing, StopOnFoundEndsAtTheFirstFoundSlice) {
  const Decoded d = decode(rec_->marked, 4, {"-slice_length=20", "-slice_step=10", "-stop_on_found"});
  const std::string& out = d.process.output;
  EXPECT_EQ(d.process.exit_code, 0) << out;
  const std::vector<std::string> slices = slice_lines(out);
  ASSERT_FALSE(slices.empty()) << out;
  for (size_t q = 0; q + 1 < slices.size(); ++q) EXPECT_EQ(slices[q].size(), 22u) << "nothing found before\n" << out;
  EXPECT_NE(slices.back().find(kFound), std::string::npos) << out;
  EXPECT_LE(slices.size(), 3u) << out;
  EXPECT_EQ(lines_of(out).back(), "Done.") << out;
}

TEST_F(DecoderSlicing, SilentKeepsTheHeadingStampsOutcomesAndDone) {
  const Decoded d =
      decode(rec_->marked, 4, {"-slice_length=30", "-slice_step=15", "-silent", "-stop_on_found"});
  const std::string& out = d.process.output;
  EXPECT_EQ(d.process.exit_code, 0) << out;
  // Slices at 0 and 15 s; the one at 15 s holds the whole marked middle.
  const std::string head = "Analyzing audio by slices (slice length: 30.0s, step: 15.0s)...\n"
                           "[00:00.00 - 00:00.30] ";
  EXPECT_EQ(out.substr(0, head.size()), head) << out;
  EXPECT_NE(out.find("[00:00.15 - 00:00.45] " + kFound), std::string::npos) << out;
  EXPECT_EQ(lines_of(out).back(), "Done.") << out;
  EXPECT_EQ(out.find("Looking for sync"), std::string::npos) << out;
}

}  // namespace
