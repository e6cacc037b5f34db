// The signal library's process-wide state, which every unit test binary resets (the embedder's
// and the signal library's tests alone, the decoder's with its own). Header-only, so that each
// binary resets the library of its own precision.
#pragma once

#include "incl_complex_func.h"
#include "incl_config.h"
#include "incl_int_func.h"
#include "incl_kernel_path.h"
#include "incl_real_func.h"

inline void reset_signal_library_state() {
  settings_reset();
  real_vector_registry_reset();
  int_vector_registry_reset();
  fft_work_buffers_reset();
  kernel_path_reset();
}
