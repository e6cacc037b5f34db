// The error codes of both console programs, which are also their exit
// statuses and what the front-end words in its result box. The values are
// part of the interface (users' scripts test them): never renumber one.
//
// Written once here and read by the programs, their message table and the
// front-end; the header depends on nothing, so the front-end can include it.
// raise_error takes an ErrorCode, so a bare number does not compile there;
// the enumerators still convert to plain numbers for exit statuses and tables.
#pragma once

#include <cstdint>

enum ErrorCode : uint32_t {
  kNormalEnd = 0,                     // the run ended normally, also after the usage text
  kOutOfMemory = 1,                   // an allocation failed, or the input needs more memory than there is
  kInputUnreadable = 2,               // the input file cannot be opened or read
  kUnrecognizedParameter = 3,         // a switch the program does not know, or a positional argument too many
  kConversionFailed = 5,              // FFmpeg could not be run, failed, or its output file could not be made
  kConvertedFileUnreadable = 6,       // the wave file that FFmpeg wrote cannot be read
  kAudioTooShort = 7,                 // the decoder's input or slice is too short to search
  kUnsupportedSampleRate = 8,         // the input's sample rate is not one the programs process
  kTooFewCopies = 9,                  // fewer than 5 copies of the code word fit into the marked part
  kOutputNotWritten = 10,             // the embedder's output file cannot be written
  kPayloadTooLong = 11,               // the embedder's payload is longer than max_payload_bytes
  kUnusedCode12 = 12,                 // never raised; the front-end words it with an empty text
  kHighCapacityRateTooLowToDecode = 13,  // decoding in high capacity mode below 16 kHz
  kHighCapacityRateTooLowToEmbed = 14,   // embedding in high capacity mode below 16 kHz
  kPayloadSizeMissing = 15,           // the decoder's payload size is 0 or not a number
  kPayloadSizeOutOfRange = 16,        // the decoder's payload size is above max_payload_bytes
  kTimeStretchOutOfRange = 17,        // -time_stretch= outside its bounds
  kAggressivenessOutOfRange = 18,     // -aggressiveness= outside its bounds
  kDensityOutOfRange = 19,            // -density= outside its bounds
  kEmptyTemporaryFileName = 20,       // -tmp_file= with an empty name
  kInvalidHexPayload = 21,            // the embedder's payload is not hexadecimal
  kSameSourceAndTarget = 22,          // the file to write names the input (output file or -tmp_file=)
  kUnusedCode23 = 23,                 // never raised; the front-end words it with an empty text
  kPayloadNotWholeBytes = 24,         // the embedder's payload is missing, empty or of an odd digit count
  kPayloadTooLongForNormalMode = 25,  // more than 30 payload bytes without -high_capacity
  kNotStandardWave = 27,              // the embedder's input is not a RIFF wave file it can read
  kBadSliceParameter = 28,            // a slice length or step that is negative, not a number or too fine
  kSliceTooShort = 29,                // the slices are too short for one search
  kTemporaryFileExists = 30,          // -tmp_file= names a file that exists; its message names it
  kUnexpectedError = 100,             // an internal check failed (a WAV status without a mapping, no alignment pair)
  kLogarithmOutOfDomain = 101,        // base-2 logarithm asked for 0 or 1
  kInvalidSizeOrTable = 102,          // an FFT size the transforms refuse, or a filter table missing or mis-sized
  kUnusedCode103 = 103,               // never raised; it has the unexpected-error message
};

// How a raised kNormalEnd travels to the catch point, so that the catch point
// can tell a raise apart; never an exit status.
constexpr uint32_t kRaisedNormalEnd = 999;
