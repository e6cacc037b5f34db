// Clean process-wide state around every unit test. The unit tests' main (state/test_main.cpp)
// resets, before and after each test, the settings record, the vector registries, the FFT
// work buffers, the kernels' path and, where the decoder is linked, the payload search's
// tables and the demodulator's work buffers, so that no test can leak state into the next.
// Each test binary links the definition that fits the libraries it tests
// (state/signal_state.cpp or state/decoder_state.cpp).
#pragma once

void reset_process_state();
