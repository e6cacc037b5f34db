// The memory a decoder run needs at most for a WAV input, from its header.
#pragma once

#include <cstdint>

#include "incl_wav.h"

uint64_t decoder_memory_needed(const WavImage* header, uint32_t high_capacity);

// Raises 1 when the run for the WAV file at path cannot fit into memory;
// nothing when the file is no WAV file (its reading reports that).
void check_decoder_memory(const char* path);
