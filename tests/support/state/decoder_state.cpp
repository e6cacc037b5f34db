// The process-wide state of the decoder: the signal library's, the payload search's and the
// demodulator's.
#include "incl_complex_func.h"
#include "incl_config.h"
#include "incl_find_substr.h"
#include "incl_int_func.h"
#include "incl_kernel_path.h"
#include "incl_real_func.h"
#include "process_state.h"
#include "symbol_demodulator.h"

void reset_process_state() {
  settings_reset();
  real_vector_registry_reset();
  int_vector_registry_reset();
  fft_work_buffers_reset();
  kernel_path_reset();
  payload_search_reset();
  symbol_demodulator_reset();
}
