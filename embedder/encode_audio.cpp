#include "encode_audio.h"

#include <strings.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "band_bits.h"
#include "embed_band.h"
#include "embedder_memory.h"
#include "enc_arguments.h"
#include "incl_band_splitter.h"
#include "incl_checksum.h"
#include "incl_complex_func.h"
#include "incl_config.h"
#include "incl_dsp.h"
#include "incl_held_vector.h"
#include "incl_int_func.h"
#include "incl_mode_layout.h"
#include "incl_platform.h"
#include "incl_rate_plan.h"
#include "incl_real_func.h"
#include "incl_sound_file.h"
#include "incl_unusable_samples.h"
#include "incl_utils.h"

namespace {

// The geometry of one run.
struct Geometry {
  uint32_t processing_rate;
  uint32_t decimation;  // input rate / processing rate
  BlockPlan blocks;
  const BlockLengths& samples() const { return blocks.geometry.samples; }  // at the processing rate
};

ErrorCode status_to_error(WavStatus status) {
  switch (status) {
    case WAV_OK: return kNormalEnd;
    case WAV_OUT_OF_MEMORY: return kOutOfMemory;
    case WAV_TRUNCATED: case WAV_NOT_SUPPORTED: case WAV_BAD_WIDTH: return kNotStandardWave;
    case WAV_CANNOT_OPEN: case WAV_UNUSED_STATUS: return kInputUnreadable;
    case WAV_CANNOT_WRITE: return kOutputNotWritten;
    default: return kUnexpectedError;
  }
}

void release_split(BandSplit** split) {
  band_split_free(*split);
  *split = nullptr;
}
using HeldBandSplit = Held<BandSplit, release_split>;

void say(const char* text) {
  if (!settings.silent) print_flush(text);
}

// Equal names, or two names of one existing file: writing would destroy the source.
int same_file(const char* a, const char* b) {
  if (strcasecmp(a, b) == 0) return 1;
  return same_existing_file(a, b);
}

// Blocks left unmarked for a skip in seconds. Negative or non-numeric skips
// count as 0; anything at or beyond the block count leaves nothing to mark.
uint32_t skipped_blocks(double seconds, const Geometry& g) {
  if (!(seconds > 0)) return 0;
  const uint32_t block = g.samples().block;
  const double blocks = std::ceil((g.processing_rate * seconds + block / 2.0) / block);
  return blocks >= g.blocks.count ? g.blocks.count : static_cast<uint32_t>(blocks);
}

// The blocks of an input of the given samples per channel: as many whole
// blocks as fit after the largest shift and one fade length.
Geometry plan_geometry(const RatePlan& row, uint32_t samples) {
  Geometry g{};
  g.processing_rate = row.processing_rate;
  g.decimation = row.decimation;
  g.blocks.geometry = block_geometry_compute(row.processing_rate, row.envelope_step);
  const BlockLengths& s = g.samples();
  const double blocks = std::floor((static_cast<double>(samples) / g.decimation - s.shift - s.fade) / s.block);
  g.blocks.count = blocks > 0 ? static_cast<uint32_t>(blocks) : 0;
  g.blocks.skipped_first = skipped_blocks(settings.skip_first, g);
  g.blocks.skipped_last = skipped_blocks(settings.skip_last, g);
  return g;
}

// How much of a band the blocks' windows cover at sample i: 0 before the
// first block, the fade-in and fade-out of the outer blocks, 1 in between and
// 0 after the last block. embed_band leaves the band silent where nothing
// covers it; there the band stays as cut, so the start and the end of the
// audio keep their sound.
struct Coverage {
  const RealVector* window;
  uint64_t first, fade, last_fade;  // block 0 starts, fade width, the last block fades out
  uint32_t block_length;
  Real at(uint64_t i) const {
    if (i < first) return 0;
    if (i < first + fade) return window->data[i - first];
    if (i < last_fade) return 1;
    if (i < last_fade + fade) return window->data[block_length + (i - last_fade)];
    return 0;
  }
};

// window: the blocks' crossfade window (crossfade_window of the block and fade lengths).
Coverage coverage_of(const Geometry& g, const RealVector* window) {
  const BlockLengths& s = g.samples();
  return Coverage{window, s.shift, 2 * static_cast<uint64_t>(s.fade),
                  s.shift + static_cast<uint64_t>(g.blocks.count) * s.block, s.block};
}

// change += M - B where the blocks cover the band, for samples first ..
// first + count - 1: the watermark's change in one modulated band (B as cut,
// M as modified). The first band assigns 0 + (M - B), as if change were zero.
void add_band_change(Real* __restrict change, const Real* __restrict m, const Real* __restrict band,
                     uint64_t first, uint64_t count, const Coverage& cover, bool assign) {
  Real* __restrict c = change + first;
  const Real* __restrict b = band + first;
  const uint64_t end = first + count;
  const uint64_t inner_begin = std::min(std::max<uint64_t>(cover.first + cover.fade, first), end);
  const uint64_t inner_end = std::min(std::max<uint64_t>(cover.last_fade, inner_begin), end);
  const Real zero = 0;
  for (uint64_t i = first; i < inner_begin; ++i)
    c[i - first] = (assign ? zero : c[i - first]) + (m[i - first] - b[i - first] * cover.at(i));
  if (assign) {
    for (uint64_t i = inner_begin - first; i < inner_end - first; ++i) c[i] = zero + (m[i] - b[i]);
  } else {
    for (uint64_t i = inner_begin - first; i < inner_end - first; ++i) c[i] += m[i] - b[i];
  }
  for (uint64_t i = inner_end; i < end; ++i)
    c[i - first] = (assign ? zero : c[i - first]) + (m[i - first] - b[i - first] * cover.at(i));
}

// The envelope of a band of n samples as envelope_magnitude gives it (every
// k-th sample, k the envelope step, and two blocks in envelope samples of
// zeros appended), filled piece by piece while the band's samples are still in
// the cache.
struct EnvelopeBuilder {
  RealVector* envelope;
  uint32_t k, count;
  EnvelopeBuilder(uint32_t n, const Geometry& g)
      : k(g.blocks.geometry.envelope_step), count((n + k - 1) / k) {
    const uint32_t padding = 2 * g.blocks.geometry.envelope.block;
    envelope = real_vector_new_unset(count + padding);
    std::fill(envelope->data + count, envelope->data + envelope->count, Real(0));
  }
  void take(uint32_t first, const Real* re, const Real* im, uint32_t n) {
    const uint32_t skip = (k - first % k) % k;  // to the first multiple of k
    if (skip < n) magnitudes_every(re + skip, im + skip, n - skip, k, envelope->data + (first + skip) / k);
  }
  ComplexPiece sink() {
    return [this](uint32_t first, const Real* re, const Real* im, uint32_t n) { take(first, re, im, n); };
  }
};

// The shifts of the leading channel's blocks, one table per modulated band.
using LeaderShifts = std::vector<std::vector<int32_t>>;

// Shifts the blocks of every modulated band of x (at the processing rate) and
// returns what that changes: the sum over the modulated bands of the band as
// modified minus the band as cut. The bands below, between and above stay as
// they are and need not be added back. A modified band is never kept whole:
// each piece of it goes into the change, and into the envelope that the band
// above is measured against, as soon as it is final. decimated is x when
// the caller hands it over (null otherwise): it goes as soon as the split
// holds all it needs of it.
//
// The first channel leads: its blocks' shifts, per modulated band, go into
// leader. Every later channel follows them where its own mark allows, so that
// a mix of the channels holds one shift wherever that costs little.
RealVector* watermark_change(const RealVector* x, RealVector** decimated, const Geometry& g, const BandBits& bits,
                             LeaderShifts& leader, bool leads) {
  const uint32_t* edges = settings.band_edges;
  const ModeLayout& layout = mode_layout(settings.high_capacity);
  const uint32_t modulated = layout.band_count - 1;  // bands 1 and up
  const HeldBandSplit split(band_split_new(x, static_cast<int32_t>(g.processing_rate)));
  const HeldRealVector window(crossfade_window(g.samples().block, g.samples().fade));
  const Coverage cover = coverage_of(g, window.get());
  say("0% ");
  if (layout.embed_before_reference) say(layout.embed_before_reference);
  const uint32_t n = x->count;
  EnvelopeBuilder reference_envelope(n, g);
  complex_vector_free(band_split_band(split.get(), static_cast<int32_t>(edges[0]), static_cast<int32_t>(edges[1]),
                                      reference_envelope.sink()));
  say(layout.embed_after_reference);
  HeldRealVector env_below(reference_envelope.envelope);  // of the band below, as it now stands
  if (decimated && !band_split_needs_signal(split.get())) real_vector_free(decimated);

  HeldRealVector change(real_vector_new_unset(n));  // the first band assigns every sample
  for (uint32_t b = 0; b < modulated; ++b) {
    EnvelopeBuilder envelope(n, g);
    const HeldComplexVector band(band_split_band(split.get(), static_cast<int32_t>(edges[b + 1]),
                                                 static_cast<int32_t>(edges[b + 2]), envelope.sink()));
    std::vector<int32_t> shift;
    {
      // Both envelopes go before the next one is made.
      const HeldRealVector env_this(envelope.envelope);
      shift = choose_block_shifts(env_below.get(), env_this.get(), band_bits_of_band(bits, b), g.blocks,
                                  leads ? nullptr : &leader[b]);
      if (leads) leader.push_back(shift);
      env_below.reset();
    }
    const bool below_next = b + 1 < modulated;
    EnvelopeBuilder modified(below_next ? n : 0, g);
    env_below.reset(modified.envelope);
    overlap_add_blocks(band.get(), shift, g.blocks.geometry,
                       [&](uint32_t first, const Real* re, const Real* im, uint32_t count) {
                         add_band_change(change->data, re, band->re->data, first, count, cover, b == 0);
                         if (below_next) modified.take(first, re, im, count);
                       });
    if (const char* word = layout.embed_after_band[b]) say(word);
  }
  say("100%\n");
  return change.take();
}

// Whether a sample is at or beyond full scale. A NaN first sample hides the
// others, as it does for the largest and smallest sample.
bool beyond_full_scale(const RealVector* v) {
  if (v->count == 0 || std::isnan(v->data[0])) return false;
  const Real* x = v->data;
  int beyond = 0;  // an int, not a bool, so that the loop vectorises
  for (uint32_t i = 0; i < v->count; ++i) beyond |= (x[i] >= Real(1)) | (x[i] < Real(-1));
  return beyond != 0;
}

// out[i] = change[i] + out[i] for the first `kept` samples and the change
// alone after them; returns 1 when any sum is at or beyond full scale.
int add_back(Real* __restrict out, const Real* __restrict change, uint32_t count, uint32_t kept) {
  const uint32_t added = std::min(count, kept);
  int beyond = 0;  // an int, not a bool, so that the loops vectorise
  for (uint32_t i = 0; i < added; ++i) {
    const Real x = change[i] + out[i];
    out[i] = x;
    beyond |= (x >= Real(1)) | (x < Real(-1));
  }
  for (uint32_t i = added; i < count; ++i) {
    out[i] = change[i];
    beyond |= (change[i] >= Real(1)) | (change[i] < Real(-1));
  }
  return beyond;
}

// Limits the peaks of a channel that would clip. The limiter can leave a
// slight overshoot near the start (its gain rises before the first peak
// leaves the look-ahead), so it runs again on its own output until nothing
// is beyond full scale.
void limit_peaks(RealVector** out, uint32_t rate, bool beyond) {
  for (int pass = 0; pass < 8 && beyond; ++pass, beyond = beyond_full_scale(*out)) {
    RealVector* limited = peak_limiter(*out, rate, 30, 50, 1.0);
    real_vector_free(out);
    *out = limited;
  }
}

// Watermarks one channel; returns it at the input rate, S x ceil(N / S)
// samples. Only the change that the watermark makes at the processing rate is
// brought back to the input rate and added to the input: everything the
// processing rate cannot carry, and the anti-alias filter's transition band,
// stays exactly as it was.
RealVector* embed_channel(SoundRecord& sound, uint32_t c, const Geometry& g, const BandBits& bits,
                          LeaderShifts& leader) {
  const uint32_t rate = sound.sample_rate;
  const int32_t edge = static_cast<int32_t>(g.processing_rate * 0.5);
  RealVector* channel = sound.channels[c];
  HeldSamples held;
  if (sound.format_code != 1) hold_unusable_samples(channel, &held);  // integer samples all lie within full scale
  RealVector* x = nullptr;
  if (g.decimation >= 2) fir_decimate_cached(channel, edge, static_cast<int32_t>(rate), g.decimation, &x, 1);
  RealVector* change = watermark_change(x ? x : channel, x ? &x : nullptr, g, bits, leader, c == 0);
  real_vector_free(&x);

  // The change is added to the channel in place. Brought back to the input
  // rate piece by piece it has S x ceil(N / S) samples, of which the last few
  // past the input are the change alone.
  const uint32_t input = channel->count;
  int beyond = 0;
  if (g.decimation >= 2) {
    real_vector_resize(channel, g.decimation * change->count);
    fir_interpolate_pieces(change, edge, static_cast<int32_t>(rate), g.decimation,
                           [&](uint32_t first, const Real* values, uint32_t count) {
                             beyond |= add_back(channel->data + first, values, count, input - std::min(input, first));
                           });
  } else {
    beyond = add_back(channel->data, change->data, input, input);
  }
  real_vector_free(&change);
  RealVector* out = channel;
  sound.channels[c] = nullptr;
  limit_peaks(&out, rate, beyond != 0 && out->count > 0 && !std::isnan(out->data[0]));
  restore_held_samples(out, held);
  return out;
}

void read_input(SoundRecord& sound) {
  if (same_file(input_path, output_path)) raise_error(kSameSourceAndTarget);
  FILE* probe = fopen(input_path, "rb");
  if (probe == nullptr) raise_error(kInputUnreadable);
  fclose(probe);
  if (!settings.silent) {
    printf("Reading input file '%s'... ", input_path);
    fflush(stdout);
  }
  // The run's vectors come from a heap made ready for all of them at once.
  const uint64_t needed = check_embedder_memory(input_path);
  if (needed < SIZE_MAX / 2) reserve_heap(static_cast<size_t>(needed));
  WavStatus status = 0;
  sound_read_file(&sound, input_path, &status);
  if (status != WAV_OK) raise_error(status_to_error(status));
  if (sound.channel_count == 0) raise_error(kNotStandardWave);  // nothing to measure or mark
  if (!settings.silent) {
    printf("Done [%u Hz, %u bit, %u chan, %d sec]\n", sound.sample_rate, sound.bits_per_sample,
           sound.channel_count, static_cast<int>(round_half_up(sound_duration(&sound))));
    fflush(stdout);
  }
}

void write_output(SoundRecord& sound) {
  const uint32_t bytes = settings.output_sample_bytes;
  if (bytes != 0) {
    sound.bits_per_sample = 8 * bytes;
    sound.format_code = bytes <= 3 ? 1 : 3;
  }
  if (!settings.silent) printf("Writing output file '%s'... ", output_path);
  const WavStatus status = sound_write_file(&sound, output_path);
  if (status != WAV_OK) raise_error(status_to_error(status));
  if (!settings.silent) printf("Done.\n");
}

}  // namespace

void encode_audio() {
#ifdef __GLIBC__
  // The run makes and drops many signal-sized vectors; keeping freed memory in
  // the heap for the next one spares the kernel's page faults and zeroing.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 0x7FFFFFFF);
#endif
  if (input_path == nullptr || output_path == nullptr || payload_hex == nullptr) raise_error(kPayloadNotWholeBytes);
  SoundRecord sound{};
  read_input(sound);

  if (sound.sample_rate < mode_layout(settings.high_capacity).lowest_input_rate)
    raise_error(kHighCapacityRateTooLowToEmbed);
  const RatePlan* row = rate_plan_find(sound.sample_rate, settings.high_capacity);
  if (row == nullptr) raise_error(kUnsupportedSampleRate);
  const Geometry g = plan_geometry(*row, sound_length(&sound));
  if ((settings.skip_first != 0 || settings.skip_last != 0) && !settings.silent)
    printf("Skipping first %.2f and last %.2f seconds of audio.\n",
           static_cast<double>(g.blocks.skipped_first) * g.samples().block / g.processing_rate,
           static_cast<double>(g.blocks.skipped_last) * g.samples().block / g.processing_rate);

  const uint32_t q = mode_layout(settings.high_capacity).bits_per_block;
  BandBits bits = band_bits_build(payload_hex, q, g.blocks.count);
  const uint32_t w = bits.word_bits;
  const int64_t marked = static_cast<int64_t>(g.blocks.count) - g.blocks.skipped_first - g.blocks.skipped_last;
  const int64_t copies = marked > 0 ? (marked * q + w - 1) / w : 0;
  if (copies <= 4) raise_error(kTooFewCopies);
  if (copies <= 9) printf("WARNING: The audio stream is short: less than 10 copies of the watermark fit into.\n");
  if (!settings.silent) {
    // 3 S_p payload bits per code word of w channel bits, q bits per block,
    // processing rate / block length blocks per second
    const double bps = std::floor(10.0 * bits.payload_symbols * (3.0 * q * g.processing_rate) /
                                      (static_cast<double>(g.samples().block) * w) +
                                  0.5) /
                       10;
    printf("%d copies of the watermark payload to be embedded per channel (%.1f bps).\n", static_cast<int>(copies),
           bps);
    fflush(stdout);
  }

  LeaderShifts leader;
  for (uint32_t c = 0; c < sound.channel_count; ++c) {
    if (!settings.silent) {
      printf("Processing channel %d: ", static_cast<int>(c));
      fflush(stdout);
    }
    sound.channels[c] = embed_channel(sound, c, g, bits, leader);
  }

  write_output(sound);
  sound_free_channels(&sound);
  band_bits_free(bits);
}
