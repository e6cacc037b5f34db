// The process-wide state of the signal library, which the embedder's tests share.
#include "process_state.h"
#include "signal_library_state.h"

void reset_process_state() { reset_signal_library_state(); }
