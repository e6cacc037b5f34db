// The decoder run: reads input_path (converting it through FFmpeg when it is
// not a WAV file), brings it to the processing rate and analyses the whole
// audio, or slice by slice, channel by channel, for a payload of payload_bytes
// bytes. Leaves the outcome in result_hex and result_percent; raises
// kInputUnreadable, kConversionFailed, kConvertedFileUnreadable, kAudioTooShort,
// kUnsupportedSampleRate, kHighCapacityRateTooLowToDecode, kBadSliceParameter,
// kSliceTooShort, kSameSourceAndTarget, kTemporaryFileExists or kOutOfMemory.
#pragma once

#include <cstdint>
#include <string>

void decode_audio();

// The time of a sample count at rate as hours:minutes.seconds ("01:02.03"),
// each field two digits, as the slice lines show it.
std::string slice_time_stamp(uint64_t samples, uint32_t rate);
