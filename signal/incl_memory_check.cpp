#include "incl_memory_check.h"

#include "incl_platform.h"
#include "incl_utils.h"

bool memory_suffices(uint64_t needed, uint64_t usable) { return usable == 0 || needed <= usable; }

void require_memory(uint64_t needed) {
  if (!memory_suffices(needed, usable_memory_bytes())) raise_error(kOutOfMemory);
}
