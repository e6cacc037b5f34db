// A WAV file read piece by piece: the header is parsed by the WAV reader, then
// the interleaved sample bytes are handed out a run of frames at a time, so
// that a long recording never has to be in memory whole.
//
// Opening gives the status that reading the whole image (wav_read_file) would
// give: on a file that can seek, the sizes are checked against its length; a
// stream that cannot seek (a pipe) is read whole at once, since only reading
// shows its real length. Only a failing medium can still make a later read
// come up short (902).
#pragma once

#include <cstdint>
#include <cstdio>

#include "incl_wav.h"

struct WavStream {
  FILE* file;           // null for a stream read whole
  WavImage* image;      // the header; the samples too for a stream read whole
  uint32_t frames;      // whole frames in the data chunk
  uint32_t next_frame;  // the first frame not yet handed out
};

// Null with the status set (901 to 905) on failure.
WavStream* wav_stream_open(const char* path, WavStatus* status);
// The next `frames` frames (no more than are left) into bytes, which holds
// frames * channel count * bytes per sample. 0, or 902 on a short read.
WavStatus wav_stream_read(WavStream* stream, uint32_t frames, uint8_t* bytes);
void wav_stream_close(WavStream* stream);  // null is tolerated
