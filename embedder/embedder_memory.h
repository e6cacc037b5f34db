// The memory an embedding run needs at most for a WAV input, from its header.
#pragma once

#include <cstdint>

#include "incl_wav.h"

// output_sample_bytes: the forced output width, 0 to keep the input's.
uint64_t embedder_memory_needed(const WavImage* header, uint32_t high_capacity, uint32_t output_sample_bytes);

// Raises 1 when the run for the WAV file at path cannot fit into memory, else
// returns what it needs at most; 0 when the file is no WAV file (its reading
// reports that).
uint64_t check_embedder_memory(const char* path);
