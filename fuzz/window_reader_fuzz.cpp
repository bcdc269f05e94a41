// Fuzz target: the window description reader over arbitrary resource bytes. Every window
// found is decoded, counted and walked for its use variables; nothing may read outside.
#include "runtime/window/description.h"
#include "runtime/window/description_tree.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tsl::window;
  const auto d = Description::FromResource({data, size});
  if (!d) return 0;
  for (std::uint32_t w : d->Windows()) {
    const DecodeResult r = DecodeWindow(*d, w);
    if (!r.ok) continue;
    (void)CountControls(r.root);
    (void)UseEntriesOf(*d, r.root);
  }
  (void)d->FindWindow("P1$WINDOW");
  return 0;
}
