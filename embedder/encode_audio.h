// The embedding pipeline: reads input_path, writes output_path with payload_hex
// embedded in every channel. Ends by raising an error or by returning normally.
#pragma once

void encode_audio();
