// Reading a WAV file's frames piece by piece: the pieces join up to the
// image's samples, from a file and from a pipe, and every failure of a whole
// read is reported when the file opens.
#include "incl_wav_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "temp_dir.h"
#include "wav_bytes.h"

namespace {

// 24-bit stereo, 1000 frames of counting bytes, and a chunk after the data.
Bytes counting_file() {
  Bytes data(1000 * 6);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  return riff_file({fmt_chunk({1, 2, 24, 16, 0, 0, 44100}), chunk("data", data), chunk("note", {1, 2})});
}

// Every frame read in pieces of the given sizes, in turn and repeated.
Bytes read_in_pieces(WavStream* stream, const std::vector<uint32_t>& sizes) {
  Bytes out;
  for (size_t i = 0; stream->next_frame < stream->frames; ++i) {
    const uint32_t n = std::min(sizes[i % sizes.size()], stream->frames - stream->next_frame);
    Bytes piece(n * 6);
    EXPECT_EQ(wav_stream_read(stream, n, piece.data()), WAV_OK);
    out.insert(out.end(), piece.begin(), piece.end());
  }
  return out;
}

TEST(WavStream, PiecesJoinUpToTheSamplesFromAFileAndFromAPipe) {
  TempDir dir;
  const Bytes file = counting_file();
  const Bytes samples(file.begin() + 44, file.begin() + 44 + 6000);
  write_whole_file(dir.file("in.wav"), file);
  FILE* pipe = pipe_stream(file);
  const std::string paths[] = {dir.file("in.wav"), "/dev/fd/" + std::to_string(fileno(pipe))};
  for (const std::string& path : paths) {
    WavStatus status = 12345;
    WavStream* stream = wav_stream_open(path.c_str(), &status);
    ASSERT_EQ(status, WAV_OK) << path;
    EXPECT_EQ(stream->frames, 1000u);
    EXPECT_EQ(stream->image->channel_count, 2u);
    EXPECT_EQ(read_in_pieces(stream, {1, 0, 333, 7}), samples) << path;
    uint8_t byte = 0;
    EXPECT_EQ(wav_stream_read(stream, 1, &byte), WAV_TRUNCATED);  // nothing is left
    wav_stream_close(stream);
  }
  fclose(pipe);
}

TEST(WavStream, OpeningReportsWhatAWholeReadWould) {
  TempDir dir;
  const Bytes file = counting_file();
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"complete", file},
      {"ends inside the data", Bytes(file.begin(), file.begin() + 3000)},
      {"ends inside the chunk after the data", Bytes(file.begin(), file.end() - 1)},
      {"not a WAV file", Bytes{'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'}},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file("case.wav");
    write_whole_file(path, c.bytes);
    WavStatus whole = 0, piecewise = 0;
    wav_free(wav_read_file(path.c_str(), &whole));
    WavStream* stream = wav_stream_open(path.c_str(), &piecewise);
    EXPECT_EQ(piecewise, whole) << c.name;
    EXPECT_EQ(stream != nullptr, whole == WAV_OK) << c.name;
    wav_stream_close(stream);
  }
  ASSERT_EQ(mkdir(dir.file("folder.wav").c_str(), 0700), 0);
  for (const char* name : {"missing.wav", "folder.wav"}) {
    WavStatus status = 0;
    EXPECT_EQ(wav_stream_open(dir.file(name).c_str(), &status), nullptr) << name;
    EXPECT_EQ(status, WAV_CANNOT_OPEN) << name;
  }
}

TEST(WavStream, AFileThatShrinksAfterOpeningGivesAShortRead) {
  TempDir dir;
  const std::string path = dir.file("in.wav");
  write_whole_file(path, counting_file());
  WavStatus status = 0;
  WavStream* stream = wav_stream_open(path.c_str(), &status);
  ASSERT_EQ(status, WAV_OK);
  ASSERT_EQ(truncate(path.c_str(), 44 + 600), 0);
  Bytes piece(1000 * 6);
  EXPECT_EQ(wav_stream_read(stream, 1000, piece.data()), WAV_TRUNCATED);
  wav_stream_close(stream);
}

}  // namespace
