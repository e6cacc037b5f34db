// The decoder's positional arguments and its result, shared by main, the run
// and the result selection.
#pragma once

#include <cstdint>

// Room for 2 x 120 hexadecimal digits, one spare and the terminator.
constexpr unsigned kResultHexSize = 2 * 120 + 2;

extern const char* input_path;
extern int32_t payload_bytes;
extern char result_hex[kResultHexSize];
extern int32_t result_percent;
