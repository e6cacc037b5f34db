/*
 * Rounds the lengths to whole samples first and derives the envelope lengths from those counts, so
 * equal sample lengths give equal geometry whether computed from the settings or passed in.
 */
#include "incl_block_geometry.h"

#include "incl_config.h"
#include "incl_utils.h"
#include "real.h"

namespace {

// Dividing in double keeps the fraction for the rounding: 100 samples at step 8 give 12.5, hence
// 13. The step must not be 0.
uint32_t in_envelope(uint32_t samples, uint32_t step) {
  return static_cast<uint32_t>(round_half_away(static_cast<double>(samples) / step));
}

uint32_t scaled(uint32_t base, double factor, double ratio) {
  return static_cast<uint32_t>(round_half_up(base * factor * ratio));
}

}  // namespace

BlockGeometry block_geometry_of(BlockLengths samples, uint32_t envelope_step) {
  BlockGeometry g{};
  g.samples = samples;
  g.envelope = {in_envelope(samples.block, envelope_step), in_envelope(samples.shift, envelope_step),
                in_envelope(samples.fade, envelope_step)};
  g.envelope_step = envelope_step;
  return g;
}

BlockGeometry block_geometry_compute(uint32_t processing_rate, uint32_t envelope_step) {
  const Real rate = static_cast<Real>(processing_rate), reference = static_cast<Real>(settings.reference_rate);
  // Rounded to Real before widening, so the double products in scaled still carry Real's rounding.
  const double ratio = static_cast<Real>(rate / reference);
  const BlockLengths samples{scaled(settings.block_length_base, settings.density, ratio),
                             scaled(settings.max_shift_base, settings.aggressiveness, ratio),
                             scaled(settings.fade_length_base, settings.density, ratio)};
  // The base lengths stay untouched, so a later call at another rate does not scale twice.
  settings.block_length = samples.block;
  settings.max_shift = samples.shift;
  settings.fade_length = samples.fade;
  return block_geometry_of(samples, envelope_step);
}
