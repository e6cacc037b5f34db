// A run that cannot fit into the machine's memory ends with kOutOfMemory before its
// large allocations, rather than growing until the system stops it. Each
// program estimates what its run needs from the input's header; the estimate
// is meant as an upper bound, so that a run that fits is never refused.
#pragma once

#include <cstdint>

// Code, tables and small buffers of a run, beside what grows with the audio.
constexpr uint64_t kRunBaseBytes = 32ull << 20;

// True when needed fits into usable bytes (0: unknown, anything fits).
bool memory_suffices(uint64_t needed, uint64_t usable);

// Raises kOutOfMemory when needed does not fit into this machine's usable memory.
void require_memory(uint64_t needed);
