// The decoder run: reads input_path, searches it for a payload of payload_bytes
// bytes and leaves the outcome in result_hex and result_percent.
#pragma once

void decode_audio();
