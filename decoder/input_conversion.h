// The decoder's input: a WAV file is read directly; any other file is first
// converted into a 44100 Hz WAV file by FFmpeg, which is started without a
// shell from an argument list, and the temporary file is deleted after reading.
#pragma once

#include "decimated_input.h"

// Runs the program with the null-terminated argument list (argv[0] is the
// program's path, not searched in PATH), with standard input from /dev/null
// and the decoder's standard output and error. Waits for it and returns its
// exit status, or -1 when it could not be started or did not exit normally.
int run_program(const char* const* argv);

// Reads path into input (which must be empty), printing the reading and
// conversion messages. Raises 2 (cannot be opened), 5 (conversion failed) or
// 6 (converted file unreadable).
void read_input_audio(const char* path, DecimatedInput* input);
