#include "decimated_input.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "incl_band_splitter.h"
#include "incl_config.h"
#include "incl_held_vector.h"
#include "incl_unusable_samples.h"
#include "incl_utils.h"
#include "incl_wav_stream.h"

namespace {

// Input samples decimated per piece (rounded down to a multiple of the
// factor), and the context read on either side of a piece, more than the
// delay of the longest decimation filter. The decimated values depend on
// where a piece's context starts, so every reader keeps this grid.
constexpr uint64_t kPieceSamples = 1 << 20;
constexpr uint64_t kPieceGuard = 4000;

struct Decimation {
  int32_t cut_off;
  uint32_t rate;
  uint32_t factor;
};

// Output for input samples start .. end - 1, filtered from the context
// first .. last - 1 around them.
struct Piece {
  uint64_t first, start, end, last;
};

Piece piece_from(uint64_t start, uint64_t n, uint32_t factor) {
  const uint64_t step = kPieceSamples / factor * factor;
  const uint64_t guard = (kPieceGuard + factor - 1) / factor * factor;
  const uint64_t end = std::min(start + step, n);
  return {start > guard ? start - guard : 0, start, end, std::min(end + guard, n)};
}

uint64_t largest_context(uint32_t factor) {
  const uint64_t guard = (kPieceGuard + factor - 1) / factor * factor;
  return kPieceSamples / factor * factor + 2 * guard;
}

// context holds the input samples p.first .. p.last - 1.
void decimate_piece(Real* context, const Piece& p, const Decimation& d, RealVector* out) {
  const RealVector view{nullptr, nullptr, static_cast<uint32_t>(p.last - p.first), context};
  RealVector* part = nullptr;
  fir_decimate(&view, d.cut_off, static_cast<int32_t>(d.rate), d.factor, &part);
  const uint64_t skip = (p.start - p.first) / d.factor;
  const uint64_t count = (p.end - p.start + d.factor - 1) / d.factor;
  std::copy(part->data + skip, part->data + skip + count, out->data + p.start / d.factor);
  real_vector_free(&part);
}

std::vector<uint8_t> byte_buffer(uint64_t size) {
  try {
    return std::vector<uint8_t>(size);
  } catch (const std::bad_alloc&) {
    raise_error(kOutOfMemory);
  }
}

// Samples no audio holds count as 0, as in a whole channel.
void hold_unusable(Real* samples, uint32_t count) {
  RealVector view{nullptr, nullptr, count, samples};
  hold_unusable_samples(&view, nullptr);
}

struct StreamCloser {
  void operator()(WavStream* s) const { wav_stream_close(s); }
};

// Samples kept at the file's rate: every piece goes straight into the channels.
WavStatus copy_stream(WavStream* s, DecimatedInput* in) {
  const uint32_t frame = in->channel_count * wav_bytes_per_sample(s->image);
  std::vector<uint8_t> bytes = byte_buffer(std::min<uint64_t>(kPieceSamples, in->frames) * frame);
  for (uint64_t start = 0; start < in->frames; start += kPieceSamples) {
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(kPieceSamples, in->frames - start));
    const WavStatus status = wav_stream_read(s, count, bytes.data());
    if (status != WAV_OK) return status;
    for (uint32_t c = 0; c < in->channel_count; ++c) {
      Real* samples = in->channels[c]->data + start;
      wav_decode_channel(s->image, bytes.data(), count, c, samples);
      hold_unusable(samples, count);
    }
  }
  return WAV_OK;
}

// The frames of a piece's context stay as bytes; the context moves on by one
// piece at a time and each channel is decoded from it in turn.
WavStatus decimate_stream(WavStream* s, const Decimation& d, DecimatedInput* in) {
  const uint64_t n = in->frames;
  const uint32_t frame = in->channel_count * wav_bytes_per_sample(s->image);
  const uint64_t capacity = std::min(largest_context(d.factor), n);
  std::vector<uint8_t> window = byte_buffer(capacity * frame);
  const HeldRealVector context(real_vector_new_unset(static_cast<uint32_t>(capacity)));
  uint64_t held_first = 0, held_last = 0;  // frames in the window
  for (uint64_t start = 0; start < n;) {
    const Piece p = piece_from(start, n, d.factor);
    std::memmove(window.data(), window.data() + (p.first - held_first) * frame, (held_last - p.first) * frame);
    held_first = p.first;
    const WavStatus status = wav_stream_read(s, static_cast<uint32_t>(p.last - held_last),
                                             window.data() + (held_last - held_first) * frame);
    if (status != WAV_OK) return status;
    held_last = p.last;
    for (uint32_t c = 0; c < in->channel_count; ++c) {
      wav_decode_channel(s->image, window.data(), static_cast<uint32_t>(p.last - p.first), c, context->data);
      hold_unusable(context->data, static_cast<uint32_t>(p.last - p.first));
      decimate_piece(context->data, p, d, in->channels[c]);
    }
    start = p.end;
  }
  return WAV_OK;
}

}  // namespace

WavStatus decimated_input_read(const char* path, DecimatedInput* input) {
  WavStatus status = WAV_OK;
  std::unique_ptr<WavStream, StreamCloser> stream(wav_stream_open(path, &status));
  if (!stream) return status;
  const WavImage* image = stream->image;
  DecimatedInput in{};
  in.sample_rate = image->sample_rate;
  in.bits_per_sample = image->bits_per_sample;
  in.channel_count = image->channel_count;
  in.frames = stream->frames;
  in.plan = rate_plan_find(in.sample_rate, settings.high_capacity);
  if (in.plan) {
    const uint32_t factor = std::max<uint32_t>(in.plan->decimation, 1);
    in.length = static_cast<uint32_t>((static_cast<uint64_t>(in.frames) + factor - 1) / factor);
    for (uint32_t c = 0; c < in.channel_count; ++c) in.channels[c] = real_vector_new_unset(in.length);
    const Decimation d{static_cast<int32_t>(in.plan->processing_rate * 0.5), in.sample_rate, factor};
    status = factor >= 2 ? decimate_stream(stream.get(), d, &in) : copy_stream(stream.get(), &in);
    if (status != WAV_OK) {
      decimated_input_free(&in);
      return status;
    }
  }
  *input = in;
  return WAV_OK;
}

double decimated_input_duration(const DecimatedInput* input) {
  if (input->sample_rate == 0) return 0.0;
  return static_cast<double>(input->frames) / input->sample_rate;
}

uint64_t decimated_input_reading_bytes(uint32_t frame_bytes) {
  // The frames of a piece's context, one channel of them in Real, and the
  // filter's work on them.
  return largest_context(1) * (frame_bytes + 4 * sizeof(Real));
}

void decimated_input_free(DecimatedInput* input) {
  for (RealVector*& channel : input->channels) real_vector_free(&channel);
}

RealVector* decimate_channel(const RealVector* x, int32_t cut_off, uint32_t rate, uint32_t factor) {
  const Decimation d{cut_off, rate, factor};
  RealVector* out = real_vector_new(static_cast<uint32_t>((static_cast<uint64_t>(x->count) + factor - 1) / factor));
  for (uint64_t start = 0; start < x->count;) {
    const Piece p = piece_from(start, x->count, factor);
    decimate_piece(x->data + p.first, p, d, out);
    start = p.end;
  }
  return out;
}
