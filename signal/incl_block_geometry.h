// The block geometry of a run, the same in both programs: how long a block is
// (the decoder's symbol), how far the embedder may shift it (the decoder's lag
// range) and over how long neighbouring blocks crossfade (the decoder's margin),
// in samples at the processing rate and in envelope samples.
//
// The lengths in samples are round_half_up(base x density x ratio), the
// largest shift's with aggressiveness in place of density, ratio being the
// processing rate / reference_rate computed in Real: the embedder (float) and
// the decoder (double) can differ by one sample where a product lies near a
// half. The lengths in envelope samples are those divided by the envelope step,
// rounded half away from zero.
#pragma once

#include <cstdint>

struct BlockLengths {
  uint32_t block;  // one block
  uint32_t shift;  // the largest shift of a block
  uint32_t fade;   // a block fades in and out over twice this
};

struct BlockGeometry {
  BlockLengths samples;    // at the processing rate
  BlockLengths envelope;   // in envelope samples
  uint32_t envelope_step;  // an envelope holds every envelope_step-th sample
};

// The geometry of blocks of the given lengths in samples.
BlockGeometry block_geometry_of(BlockLengths samples, uint32_t envelope_step);

// The geometry of a run at the processing rate from the settings' base
// lengths, density and aggressiveness; writes block_length, max_shift and
// fade_length into the settings for the run.
BlockGeometry block_geometry_compute(uint32_t processing_rate, uint32_t envelope_step);
