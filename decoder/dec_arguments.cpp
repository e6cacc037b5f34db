/*
 * Storage and starting values for the decoder's shared arguments and result.
 */
#include "dec_arguments.h"

const char* input_path = nullptr;
int32_t payload_bytes = 0;
char result_hex[kResultHexSize] = {};
int32_t result_percent = 0;
