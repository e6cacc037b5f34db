#include "encode_audio.h"

#include "incl_utils.h"

void encode_audio() {
  print_flush("Embedding is not built yet.\n");
  raise_error(100);
}
