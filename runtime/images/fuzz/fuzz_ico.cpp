// Fuzz target: icon and cursor directories (files and group resources) and the size rules.
#include "runtime/images/icon_size.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  for (bool group : {false, true}) {
    auto dir = tsl::images::ParseIconDirectory(bytes.data(), bytes.size(), group);
    if (!dir) continue;
    for (int side : {1, 16, 24, 32, 48, 64, 300}) {
      tsl::images::IconSize s = tsl::images::ChooseIconSize(*dir, {side, side + 3});
      tsl::images::FindIconEntry(*dir, s);
    }
  }
  return 0;
}
