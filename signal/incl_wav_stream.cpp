/*
 * Hands out a WAV file's sample bytes in order, from the open file or from an image already in
 * memory; a null file pointer marks the second case.
 */
#include "incl_wav_stream.h"

#include <cstdlib>
#include <cstring>

WavStream* wav_stream_open(const char* path, WavStatus* status) {
  FILE* file = wav_open_for_reading(path);
  if (!file) {
    *status = WAV_CANNOT_OPEN;
    return nullptr;
  }
  const bool seekable = ftello(file) >= 0;
  WavImage* image = seekable ? wav_read_header(file, status) : wav_read(file, status);
  WavStream* stream = image ? static_cast<WavStream*>(calloc(1, sizeof(WavStream))) : nullptr;
  if (image && !stream) *status = WAV_OUT_OF_MEMORY;
  if (!stream) {
    wav_free(image);
    fclose(file);
    return nullptr;
  }
  stream->image = image;
  stream->frames = wav_frame_count(image);
  if (seekable) {
    // The header reader stopped at the first sample byte, so later reads simply continue from
    // there.
    stream->file = file;
  } else {
    fclose(file);  // everything is in the image
  }
  return stream;
}

WavStatus wav_stream_read(WavStream* stream, uint32_t frames, uint8_t* bytes) {
  // Subtracting cannot wrap, as next_frame never passes frames; next_frame + frames could overflow
  // 32 bits.
  if (frames > stream->frames - stream->next_frame) return WAV_TRUNCATED;
  const size_t size = static_cast<size_t>(frames) * wav_frame_bytes(stream->image);
  // Needed only for the in-memory copy: at frame 100 of 16-bit stereo, 100 * 4 gives byte 400.
  const size_t at = static_cast<size_t>(stream->next_frame) * wav_frame_bytes(stream->image);
  if (stream->file) {
    if (size > 0 && fread(bytes, 1, size, stream->file) != size) return WAV_TRUNCATED;
  } else if (size > 0) {
    memcpy(bytes, stream->image->samples + at, size);
  }
  stream->next_frame += frames;
  return WAV_OK;
}

void wav_stream_close(WavStream* stream) {
  if (!stream) return;
  if (stream->file) fclose(stream->file);
  wav_free(stream->image);
  free(stream);
}
