// Fuzz target: enhanced and placeable metafile header checks and their size arithmetic.
#include "runtime/images/metafile_header.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  tsl::images::ParseEmfHeader(bytes.data(), bytes.size());
  if (auto h = tsl::images::ParsePlaceableHeader(bytes.data(), bytes.size())) {
    int w = 0, ht = 0;
    tsl::images::PlaceableSizePixels(*h, 96, 96, w, ht);
    tsl::images::PlaceableSizeTwips(*h, w, ht);
  }
  return 0;
}
