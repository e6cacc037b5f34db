#include "incl_kernel_path.h"

namespace {

bool processor_has_wide_path() {
#ifdef SNVL_WIDE_KERNELS
  __builtin_cpu_init();  // may run before the library's own initialisation
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

}  // namespace

bool wide_kernels_available() {
  static const bool available = processor_has_wide_path();
  return available;
}

bool wide_kernels_on = wide_kernels_available();

void force_plain_kernels(bool plain) { wide_kernels_on = !plain && wide_kernels_available(); }

void kernel_path_reset() { force_plain_kernels(false); }
