// The embedder's positional arguments. They point into the program's argument
// vector; payload_hex points past a dropped "0x" prefix.
#pragma once

extern const char* input_path;
extern const char* output_path;
extern const char* payload_hex;
