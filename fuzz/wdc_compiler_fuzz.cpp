// Fuzz target: the window description compiler over arbitrary source text. A source that
// compiles must give a resource the reader accepts, and writing it back as source must
// compile to the same bytes.
#include "runtime/window/description.h"
#include "tools/wdc/compiler.h"
#include "tools/wdc/source_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tsl;
  const wdc::CompileResult r = wdc::Compile({reinterpret_cast<const char*>(data), size});
  if (!r.ok) return 0;
  const auto d = window::Description::FromResource(r.resource);
  if (!d) std::abort();
  std::string source, error;
  if (!wdc::WriteSource(*d, source, error)) std::abort();
  if (wdc::Compile(source).resource != r.resource) std::abort();
  return 0;
}
