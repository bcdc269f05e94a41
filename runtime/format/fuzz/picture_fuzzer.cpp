// Fuzz target: the picture compiler and FORMAT. Input: the picture text, a zero byte and
// the value text. Checks that every valid picture yields exactly its width and that the
// plain formatting functions stay inside a buffer of any size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/format/format.h"
#include "runtime/format/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tsl::format;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string_view picture = input.substr(0, split);
  const std::string_view value =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  const CompiledPicture compiled = CompilePicture(picture);
  const std::string shown = FormatValue(value, picture);
  if (compiled.valid() != !shown.empty()) std::abort();
  if (compiled.valid() && shown.size() != compiled.width) std::abort();

  // The plain functions with a tight heap buffer (ASan catches any write past it).
  const size_t out_length = value.size() % 300;
  char* out = static_cast<char*>(std::malloc(out_length + 1));
  FormatText(compiled, out, out_length, value.data(), value.size());
  FormatReal(compiled, out, out_length, double(int64_t(size) * 7919) / 13.0);
  int32_t v = 0;
  if (value.size() >= 4) std::memcpy(&v, value.data(), 4);
  FormatDateTime(compiled, out, out_length, v);
  const NumberDigits n = ReadNumberDigits(value.data(), value.size());
  if (n.count < 1 || n.count > 64) std::abort();
  FormatDigits(compiled, out, out_length, int(v % 600), n.digits, size_t(n.count), n.negative);
  std::free(out);
  return 0;
}
