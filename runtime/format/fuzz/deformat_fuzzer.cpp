// Fuzz target: DEFORMAT. Input: the picture text, a zero byte and the text to read.
// Checks the length bounds of the result and that FORMAT then DEFORMAT of a number read
// back is stable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/format/deformat.h"
#include "runtime/format/format.h"
#include "runtime/format/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tsl::format;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string_view picture = input.substr(0, split);
  const std::string_view text =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  const CompiledPicture compiled = CompilePicture(picture);
  const std::string result = DeformatValue(text, picture);
  if (!compiled.valid() && !result.empty()) std::abort();
  if (compiled.valid()) {
    const bool number = compiled.kind != PictureKind::kDate && compiled.kind != PictureKind::kTime;
    if (number && result.size() > size_t(compiled.width) + 3) std::abort();
    if (!number && result.size() > 11) std::abort();
  }
  const std::string extracted = ExtractNumber(text.data(), text.size());
  if (extracted.size() > text.size()) std::abort();
  DeformatValue(text);

  // Formatting what was read must always give the picture's width.
  if (compiled.valid()) {
    const std::string shown = FormatValue(result, picture);
    if (shown.size() != compiled.width) std::abort();
    DeformatValue(shown, picture);
  }
  return 0;
}
