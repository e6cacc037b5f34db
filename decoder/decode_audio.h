// The decoder run: reads input_path (converting it through FFmpeg when it is
// not a WAV file), brings it to the processing rate and analyses the whole
// audio, or slice by slice, channel by channel, for a payload of payload_bytes
// bytes. Leaves the outcome in result_hex and result_percent; raises 2, 5, 6,
// 7, 8, 13, 28, 29 or 1.
#pragma once

#include <cstdint>
#include <string>

#include "incl_real_func.h"

void decode_audio();

// fir_decimate of a whole channel, done piece by piece so that beside the
// input only one piece's filter output exists at a time; each piece is
// filtered with enough context around it to give the values of the whole.
RealVector* decimate_channel(const RealVector* x, int32_t cut_off, uint32_t rate, uint32_t factor);

// The time of a sample count at rate as hours:minutes.seconds ("01:02.03"),
// each field two digits, as the slice lines show it.
std::string slice_time_stamp(uint64_t samples, uint32_t rate);
