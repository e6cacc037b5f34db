// The process-wide state of the decoder: the signal library's, the payload search's and the
// demodulator's.
#include "incl_find_substr.h"
#include "process_state.h"
#include "signal_library_state.h"
#include "symbol_demodulator.h"

void reset_process_state() {
  reset_signal_library_state();
  payload_search_reset();
  symbol_demodulator_reset();
}
