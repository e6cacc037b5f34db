// The decoder run in-process: input checks, conversion through an outside
// program, slicing checks and their messages and error codes, in order.
#include "decode_audio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "capture_stdout.h"
#include "dec_arguments.h"
#include "generated_audio.h"
#include "incl_config.h"
#include "incl_find_substr.h"
#include "incl_real_func.h"
#include "incl_utils.h"
#include "temp_dir.h"

namespace {

struct Outcome {
  uint32_t code = 0;  // 0: returned normally
  std::string output;
};

class DecodeAudioTest : public ::testing::Test {
 protected:
  // Also called within a test, for a fresh run with other settings.
  void SetUp() override {
    settings_reset();
    settings.tmp_file = tmp_file_.c_str();
    payload_bytes = 4;
    result_hex[0] = '\0';
  }
  Outcome run(const std::string& path) {
    path_ = path;
    input_path = path_.c_str();
    Outcome outcome;
    outcome.output = capture_stdout(
        [&] {
          try {
            decode_audio();
          } catch (const RaisedError& e) {
            outcome.code = e.code;
          }
        },
        nullptr);
    return outcome;
  }

  std::string sample(const std::string& name, const std::string& options) {
    const std::string path = dir_.file(name);
    EXPECT_EQ(make_sample(path, options), 0);
    return path;
  }

  static std::string reading(const std::string& path) { return "Reading input file '" + path + "'... "; }

  TempDir dir_;
  std::string tmp_file_ = dir_.file("converted.wav");
  std::string path_;
};

bool exists(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0;
}

void write_text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(DecodeAudioTest, AMissingFileFailsBeforeAnythingIsPrinted) {
  const Outcome o = run(dir_.file("nothing.wav"));
  EXPECT_EQ(o.code, 2u);
  EXPECT_EQ(o.output, "");
}

// A folder cannot be read; it never goes to the converter.
TEST_F(DecodeAudioTest, AFolderCannotBeRead) {
  const std::string folder = dir_.file("folder.wav");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const Outcome o = run(folder);
  EXPECT_EQ(o.code, 2u);
  EXPECT_EQ(o.output, reading(folder));
}

TEST_F(DecodeAudioTest, InputChecksInTheirOrder) {
  struct Case {
    std::string options;
    bool high_capacity;
    uint32_t code;
    std::string done;
  };
  const Case cases[] = {
      {"-rate=12000 -seconds=3 -channels=1", false, 8, "Done [12000 Hz, 16 bit, 1 chan, 3 sec]\n"},
      {"-rate=12000 -seconds=3 -channels=1", true, 13, "Done [12000 Hz, 16 bit, 1 chan, 3 sec]\n"},
      // The mode check comes before the rate list.
      {"-rate=11025 -seconds=3 -channels=1", true, 13, "Done [11025 Hz, 16 bit, 1 chan, 3 sec]\n"},
      {"-rate=44100 -seconds=2.4 -channels=2 -format=s24", false, 7, "Done [44100 Hz, 24 bit, 2 chan, 2 sec]\n"},
      // 2.5 s passes the duration check but holds fewer than 5 copies.
      {"-rate=44100 -seconds=2.5 -channels=1", false, 7, "Done [44100 Hz, 16 bit, 1 chan, 3 sec]\n"},
  };
  int i = 0;
  for (const Case& c : cases) {
    SetUp();
    settings.high_capacity = c.high_capacity;
    const std::string path = sample("in" + std::to_string(i++) + ".wav", c.options);
    const Outcome o = run(path);
    EXPECT_EQ(o.code, c.code) << c.options;
    EXPECT_EQ(o.output, reading(path) + c.done) << c.options;
  }
}

TEST_F(DecodeAudioTest, SilentPrintsNothingOnTheWayToAnError) {
  settings.silent = 1;
  const Outcome o = run(sample("short.wav", "-seconds=2.4 -channels=1"));
  EXPECT_EQ(o.code, 7u);
  EXPECT_EQ(o.output, "");
}

std::string conversion_text(const std::string& path, const std::string& program, const std::string& tmp) {
  return "\nAttempting to convert '" + path + "' into wave PCM 44.1 KHz using FFmpeg\n" +
         "Running external command:\n   \"" + program + "\" -i \"" + path + "\" -y -ar 44100 -vn \"" + tmp +
         "\"\n\n******\n";
}

// A file that is no WAV goes to the converter; a converter that cannot be
// started or fails is error 5 and leaves the temporary file alone, one that
// succeeds without writing a readable file is error 6 (the file is deleted).
TEST_F(DecodeAudioTest, ConverterFailures) {
  const std::string input = dir_.file("notes.txt");
  write_text(input, "not audio at all\n");
  struct Case {
    std::string program;
    uint32_t code;
  };
  for (const Case& c : {Case{dir_.file("no_such_program"), 5}, Case{"/bin/false", 5}, Case{"/bin/true", 6}}) {
    SetUp();
    std::remove(tmp_file_.c_str());
    settings.ffmpeg_path = c.program.c_str();
    const Outcome o = run(input);
    EXPECT_EQ(o.code, c.code) << c.program;
    EXPECT_EQ(o.output, reading(input) + conversion_text(input, c.program, tmp_file_) + "******\n\n") << c.program;
    EXPECT_EQ(exists(tmp_file_), c.code == 5) << c.program;
  }
}

// A -tmp_file= that is the input (by its name, another spelling, a hard or a
// symbolic link) or any other existing entry is refused before the converter
// runs: nothing is overwritten or deleted.
TEST_F(DecodeAudioTest, AGivenTemporaryFileMustBeNew) {
  const std::string input = dir_.file("rec.mp3"), precious = dir_.file("precious.wav");
  write_text(input, "a recording");
  write_text(precious, "the user's own");
  const std::string hard = dir_.file("hl.wav"), soft = dir_.file("sl.wav"), folder = dir_.file("sub");
  ASSERT_EQ(link(input.c_str(), hard.c_str()), 0);
  ASSERT_EQ(symlink(input.c_str(), soft.c_str()), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string converter = dir_.file("converter.sh"), ran = dir_.file("ran");
  write_text(converter, "#!/bin/sh\ntouch '" + ran + "'\n");
  ASSERT_EQ(chmod(converter.c_str(), 0700), 0);

  struct Case {
    std::string tmp;
    uint32_t code;
  };
  const Case cases[] = {{input, 22}, {dir_.path() + "/./rec.mp3", 22}, {hard, 22}, {soft, 22},
                        {precious, kTemporaryFileExists}, {folder, kTemporaryFileExists}};
  for (const Case& c : cases) {
    SetUp();
    settings.ffmpeg_path = converter.c_str();
    settings.tmp_file = c.tmp.c_str();
    const Outcome o = run(input);
    EXPECT_EQ(o.code, c.code) << c.tmp;
    EXPECT_EQ(o.output, reading(input)) << c.tmp;
    EXPECT_FALSE(exists(ran)) << c.tmp;
    EXPECT_EQ(read_text(input), "a recording") << c.tmp;
    EXPECT_EQ(read_text(precious), "the user's own") << c.tmp;
  }
  settings.tmp_file = precious.c_str();
  EXPECT_EQ(capture_stdout([] { print_error_message(kTemporaryFileExists); }, nullptr),
            "ERROR (30): temporary audio file for FFmpeg '" + precious +
                "' already exists; it is neither overwritten nor deleted\n");
}

TEST_F(DecodeAudioTest, TheDefaultConverterIsLookedForInTheCurrentFolder) {
  const std::string input = dir_.file("notes.txt");
  write_text(input, "not audio");
  const Outcome o = run(input);
  EXPECT_EQ(o.code, 5u);
  EXPECT_NE(o.output.find("Running external command:\n   ./ffmpeg  -i \"" + input + "\" -y -ar 44100 -vn \"" +
                          tmp_file_ + "\"\n\n******\n"),
            std::string::npos)
      << o.output;
}

// The real converter: a FLAC file is read through a 44100 Hz WAV file, which
// is deleted afterwards.
TEST_F(DecodeAudioTest, ConvertsWithTheRealConverterAndDeletesTheTemporaryFile) {
  const char* ffmpeg = "/usr/bin/ffmpeg";
  if (!exists(ffmpeg)) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string wav = sample("in.wav", "-rate=48000 -seconds=2.4 -channels=1");
  const std::string flac = dir_.file("in.flac");
  ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -i \"" + wav + "\" \"" + flac + "\"").c_str()), 0);
  settings.ffmpeg_path = ffmpeg;
  const Outcome o = run(flac);
  EXPECT_EQ(o.code, 7u);  // read, converted to 44100 Hz and then found too short
  EXPECT_NE(o.output.find("******\n\nDone [44100 Hz, 16 bit, 1 chan, 2 sec]\n"), std::string::npos) << o.output;
  EXPECT_FALSE(exists(tmp_file_));
}

TEST_F(DecodeAudioTest, SlicingValuesAreChecked) {
  const std::string path = sample("five.wav", "-seconds=5 -channels=1");
  struct Case {
    double length, step;
    uint32_t code;
  };
  const Case cases[] = {
      {2, 1, 7},        // slices shorter than 3 s
      {10, -1, 28},     // negative step
      {-1, 5, 28},      // negative length
      {10, 0, 28},      // a zero step would repeat the first slice forever
      {10, 1e-6, 28},   // so would a step below one sample
      {10, 5, 29},      // the first slice does not fit
      {4, 2, 29},       // it fits, but holds fewer than 5 copies
  };
  for (const Case& c : cases) {
    SetUp();
    settings.slicing = 1;
    settings.slice_length = c.length;
    settings.slice_step = c.step;
    const Outcome o = run(path);
    EXPECT_EQ(o.code, c.code) << c.length << " " << c.step;
  }
  // The first slice that holds too few copies ends its time-stamp line first.
  SetUp();
  settings.slicing = 1;
  settings.slice_length = 4;
  settings.slice_step = 2;
  const Outcome o = run(path);
  EXPECT_EQ(o.output, reading(path) + "Done [44100 Hz, 16 bit, 1 chan, 5 sec]\n" +
                          "Analyzing audio by slices (slice length: 4.0s, step: 2.0s)...\n[00:00.00 - 00:00.04] \n");
}

TEST_F(DecodeAudioTest, SliceTimeStampsAreHoursMinutesAndSeconds) {
  struct Case {
    uint64_t seconds;
    const char* text;
  };
  for (const Case& c : {Case{0, "00:00.00"}, Case{20, "00:00.20"}, Case{61, "00:01.01"}, Case{3723, "01:02.03"}}) {
    EXPECT_EQ(slice_time_stamp(c.seconds * 11025 + 5000, 11025), c.text);
  }
}

TEST_F(DecodeAudioTest, UnmarkedAudioGivesNoResultAndReleasesEverything) {
  const std::string path = sample("music.wav", "-seconds=12 -channels=2 -seed=4");
  payload_bytes = 1;
  const Outcome o = run(path);
  EXPECT_EQ(o.code, 0u);
  EXPECT_EQ(result_hex[0], '\0');
  EXPECT_EQ(real_vector_live_count(), 0u);
  EXPECT_NE(o.output.find("Processing channel 0...\nLooking for sync (audio time stretch up to +/- 0.15%): 0% 33% "
                          "66% 100%\n"),
            std::string::npos)
      << o.output;
  EXPECT_NE(o.output.find("Processing channel 1...\n"), std::string::npos);
}

}  // namespace
