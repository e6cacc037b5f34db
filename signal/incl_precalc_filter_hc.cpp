/*
 * Builds a second filter set, with twelve edges up to 7890 Hz, through the same fir_set functions
 * as the normal set, and keeps it in a static of its own. A run that never looks up a filter here
 * never spends the time or memory to build it.
 */
#include "incl_precalc_filter_hc.h"

namespace {

// The top edge lies below 8000, half of the lowest band rate 16000. The count 12 passed below must
// match this list.
const int32_t high_capacity_edges[] = {1000, 1590, 2220, 2850, 3480, 4110, 4740, 5370, 6000, 6630, 7260, 7890};

FirTableSet build_high_capacity_set() {
  FirTableSet set;
  const struct {
    int32_t rate;
    uint32_t taps;
  } band_rates[] = {{16000, 401}, {19200, 401}, {22050, 481}, {24000, 561}, {32000, 721}};
  for (const auto& r : band_rates) fir_set_add_bands(set, r.rate, r.taps, high_capacity_edges, 12);
  // A 192000 Hz input is processed at 19200 Hz in this mode, so its stop edge is 9600 and its
  // cut-off 9000.
  const struct {
    int32_t rate, stop_edge;
    uint32_t taps;
  } decimation[] = {{192000, 9600, 1361}, {176400, 11025, 1201}, {96000, 9600, 721}, {88200, 11025, 641},
                    {48000, 12000, 401},  {44100, 11025, 321},   {32000, 11025, 241}};
  for (const auto& d : decimation) fir_set_add_decimation(set, d.rate, d.stop_edge, d.taps);
  return set;
}

}  // namespace

const FirTableSet& high_capacity_fir_tables() {
  static const FirTableSet set = build_high_capacity_set();
  return set;
}

void bandpass_fir_table_hc(int32_t rate, int32_t low, int32_t high, RealVector** filter, int32_t* delay) {
  fir_set_lookup(high_capacity_fir_tables(), FirKind::band_pass, rate, low, high, filter, delay);
}

void lowpass_fir_table_hc(int32_t rate, int32_t cutoff, RealVector** filter, int32_t* delay) {
  fir_set_lookup(high_capacity_fir_tables(), FirKind::low_pass, rate, cutoff, 0, filter, delay);
}

void decimation_fir_table_hc(int32_t rate, int32_t stop_edge, RealVector** filter, int32_t* delay) {
  fir_set_lookup(high_capacity_fir_tables(), FirKind::decimation, rate, stop_edge, 0, filter, delay);
}
