// Fuzz target: the PCX decoder on arbitrary bytes, then every drawing-free operation
// of the image it answers (pixels read back, rotation, animation steps).
#include "runtime/images/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tsl::images::fuzz::Exercise(tsl::images::DecodePcx, data, size);
  return 0;
}
