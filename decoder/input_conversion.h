// The decoder's input: a WAV file is read directly; any other file is first
// converted into a 44100 Hz WAV file by FFmpeg, which is started without a
// shell from an argument list, and the temporary file is deleted after reading.
#pragma once

#include "decimated_input.h"

// Reads path into input (which must be empty), printing the reading and
// conversion messages. Raises 2 (cannot be opened), 5 (conversion failed) or
// 6 (converted file unreadable).
void read_input_audio(const char* path, DecimatedInput* input);
