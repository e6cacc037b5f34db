#include "encode_audio.h"
#include "incl_utils.h"

int main() {
  try {
    encode_audio();
  } catch (const RaisedError& e) {
    return e.code == 999 ? 0 : static_cast<int>(e.code);
  }
  return 0;
}
