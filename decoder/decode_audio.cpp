#include "decode_audio.h"

#include "incl_utils.h"

void decode_audio() {
  print_flush("Decoding is not built yet.\n");
  raise_error(100);
}
