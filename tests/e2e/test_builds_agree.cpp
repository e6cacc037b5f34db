// Another build of the console programs (named in the environment, see
// tested_programs.h: the Windows or the 32-bit executables) against this
// build: from the same input both embedders write the same bytes, and each
// decoder finds the payload that the other build embedded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generated_audio.h"
#include "run_process.h"
#include "temp_dir.h"
#include "tested_programs.h"

namespace {

using Args = std::vector<std::string>;

// head, then tail, then -silent.
Args silent_run(Args head, const Args& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  head.push_back("-silent");
  return head;
}

size_t differing_bytes(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  size_t count = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i];
  return count;
}

}  // namespace

TEST(BuildsAgree, SameOutputAndEachDecodesTheOther) {
  if (tested_enc() == SNVL_ENC_PATH || tested_dec() == SNVL_DEC_PATH)
    GTEST_SKIP() << "no other build named in SNVL_ENC and SNVL_DEC";
  struct Case {
    std::string sample;  // generator options
    Args embed;          // payload and switches
    Args decode;         // payload size and switches
    std::string found;
  };
  const Case cases[] = {
      {"-seconds=20", {"0x5a3c"}, {"2"}, "Found watermark: 0x5A3C ("},
      // Float output, more than two channels (the extensible header), high capacity.
      {"-seconds=20 -rate=48000 -channels=3 -format=s24 -seed=5", {"0x0123456789", "-high_capacity", "-32bit"},
       {"5", "-high_capacity"}, "Found watermark: 0x0123456789 ("},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string input = dir.file("in.wav"), own = dir.file("own.wav"), other = dir.file("other.wav");
    ASSERT_EQ(make_sample(input, c.sample), 0) << c.sample;
    ASSERT_EQ(run_process(SNVL_ENC_PATH, silent_run({input, own}, c.embed)).exit_code, 0) << c.sample;
    const ProcessResult embedded = run_tested(tested_enc(), silent_run({input, other}, c.embed));
    ASSERT_EQ(embedded.exit_code, 0) << c.sample << embedded.output;
    EXPECT_EQ(differing_bytes(read_file_bytes(own), read_file_bytes(other)), 0u) << c.sample;

    // Each decoder reads the other build's file.
    const ProcessResult by_other = run_tested(tested_dec(), silent_run({own}, c.decode));
    const ProcessResult by_own = run_process(SNVL_DEC_PATH, silent_run({other}, c.decode));
    EXPECT_EQ(by_other.exit_code, 0) << c.sample;
    EXPECT_EQ(by_other.output.rfind(c.found, 0), 0u) << c.sample << by_other.output;
    EXPECT_EQ(by_own.exit_code, 0) << c.sample;
    EXPECT_EQ(by_own.output.rfind(c.found, 0), 0u) << c.sample << by_own.output;
    // The same numbers in the other build: the same reliability figure.
    EXPECT_EQ(by_other.output, by_own.output) << c.sample;
  }
}
