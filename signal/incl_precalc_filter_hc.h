// FIR tables of the high-capacity mode: band-pass and low-pass filters for its
// twelve band edges at 16000, 19200, 22050, 24000 and 32000 Hz, and its
// anti-alias filters. Same rules and lookup contract as incl_precalc_filter.h.
#pragma once

#include <cstdint>

#include "incl_precalc_filter.h"

const FirTableSet& high_capacity_fir_tables();  // 122 tables, built on first call

void bandpass_fir_table_hc(int32_t rate, int32_t low, int32_t high, RealVector** filter, int32_t* delay);
void lowpass_fir_table_hc(int32_t rate, int32_t cutoff, RealVector** filter, int32_t* delay);
void decimation_fir_table_hc(int32_t rate, int32_t stop_edge, RealVector** filter, int32_t* delay);
