// What the operating mode (normal or high capacity) changes in the layout of
// the watermark, written once for both programs: the bands, which of them
// carry data, the bits per block, the lowest input rate, and the progress
// words each program prints as it walks the bands.
//
// Band i lies between band_edges[i] and band_edges[i + 1] of the settings
// (the mode's edges once the mode is set). Band 0 is the reference band. The
// pilot band carries the alternating sync pattern against the band below it;
// every other band above band 0 is a data band, carrying one bit per block
// against the band below it (as that band was modified). Data band j carries
// the bits of data vector j and entry j of every symbol time in the received
// stream.
#pragma once

#include <cstdint>

constexpr uint32_t kPilotBand = 2;
constexpr uint32_t kMaxBandCount = 11;

struct ModeLayout {
  uint32_t band_count;         // band_count + 1 edges
  uint32_t bits_per_block;     // one per data band: band_count - 2
  uint32_t lowest_input_rate;  // Hz; lower input rates are refused in this mode
  // The embedder: words printed before and after band 0 and the reference band
  // are cut (after "0% "), and after each modulated band (bands 1 and up); null
  // prints nothing.
  const char* embed_before_reference;
  const char* embed_after_reference;
  const char* embed_after_band[kMaxBandCount - 1];
  // The decoder: words printed after the envelope of each band outside the sync
  // pair (in ascending order), and after each data band is read (null: none).
  const char* decode_after_envelope[kMaxBandCount - 2];
  const char* decode_after_data_band[kMaxBandCount - 2];
};

// The layout of a mode (high_capacity 0 or 1).
const ModeLayout& mode_layout(uint32_t high_capacity);

// Data band j, j below bits_per_block: band 1, then the bands above the pilot.
uint32_t data_band(uint32_t j);
