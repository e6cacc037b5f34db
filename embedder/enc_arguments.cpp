/*
 * Defines the three argument pointers, null until take_positional fills them.
 */
#include "enc_arguments.h"

const char* input_path = nullptr;
const char* output_path = nullptr;
const char* payload_hex = nullptr;
