// Linear-phase FIR tables for the normal mode, and the machinery shared with
// the high-capacity set (incl_precalc_filter_hc.h).
//
// Every filter the programs apply comes from a table set: band-pass filters for
// the watermark bands, low-pass filters at the band edges, and anti-alias
// filters used before decimation. A table has N odd taps (161 to 1361),
// symmetric, zero at both ends, with delay (N - 1) / 2. The tables are built
// once, at first use, by the Hann-window design rule in double precision and
// then rounded to Real, so both builds share keys, tap counts and delays.
//
// Lookups match the key (rate and edges in Hz) exactly. A hit hands the caller
// a new registered copy of the table (the caller frees it) and the delay; a
// miss sets the filter to null and the delay to 0 and is not an error.
#pragma once

#include <cstdint>
#include <vector>

#include "incl_real_func.h"

enum class FirKind { band_pass, low_pass, decimation };

struct FirTable {
  FirKind kind;
  int32_t rate;  // processing rate, or the input rate for decimation
  int32_t low;   // band-pass low edge, low-pass cut-off, decimation stop edge
  int32_t high;  // band-pass high edge; 0 for the other kinds
  std::vector<Real> taps;
};

struct FirTableSet {
  std::vector<FirTable> tables;
};

// Design rule, in double precision (n odd, n >= 3; edges below rate / 2).
std::vector<double> design_low_pass(uint32_t n, double cutoff, double rate);
std::vector<double> design_band_pass(uint32_t n, double low, double high, double rate);
// The anti-alias filter passes up to 600 Hz below its stop edge.
double decimation_cutoff(int32_t stop_edge);

// Adds the band-pass tables of every consecutive pair of edges and the
// low-pass tables of every edge, at one rate with n taps.
void fir_set_add_bands(FirTableSet& set, int32_t rate, uint32_t n, const int32_t* edges, uint32_t edge_count);
void fir_set_add_decimation(FirTableSet& set, int32_t rate, int32_t stop_edge, uint32_t n);
// Copies the matching table into *filter and its delay into *delay, or sets
// null and 0 when the set has no such key.
void fir_set_lookup(const FirTableSet& set, FirKind kind, int32_t rate, int32_t low, int32_t high,
                    RealVector** filter, int32_t* delay);

const FirTableSet& normal_fir_tables();  // 52 tables, built on first call

void bandpass_fir_table(int32_t rate, int32_t low, int32_t high, RealVector** filter, int32_t* delay);
void lowpass_fir_table(int32_t rate, int32_t cutoff, RealVector** filter, int32_t* delay);
void decimation_fir_table(int32_t rate, int32_t stop_edge, RealVector** filter, int32_t* delay);
