// Helpers shared by the image tests: byte builders for small fixtures, decoding to
// pixels, and a recording draw surface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/images/decoders.h"
#include "runtime/images/image.h"
#include "runtime/images/pixel_buffer.h"

namespace tsl::images::testing {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);
ImageBytes Borrow(const Bytes& b);
// The image a decoder answered (null when it refused the bytes); an error number fails the
// test, since these tests never run out of memory.
Image* Accepted(const Decoded& decoded);

// The pixels of any decoded raster image as 0xAARRGGBB, top row first (alpha 255 for
// opaque pictures). False for images without pixels.
bool ImagePixels(const Image& image, std::vector<std::uint32_t>& out);
// The pixels of a packed DIB or a pixel buffer as 0xAARRGGBB (alpha from 32-bit data).
std::vector<std::uint32_t> BufferPixels(const PixelBuffer& b, bool with_alpha);

// Records what was drawn; StretchDib calls are rendered to pixels for checks.
class RecordingSurface final : public DrawSurface {
 public:
  struct Call {
    enum Kind { kDib, kMasked, kBlend } kind;
    Rect dst;
    int bits_per_pixel;
  };
  void StretchDib(const std::uint8_t* info, const std::uint8_t* bits, const Rect& dst) override;
  void StretchDibMasked(const std::uint8_t* info, const std::uint8_t* bits, const PixelBuffer& mask,
                        const Rect& dst) override;
  void AlphaBlend(const PixelBuffer& pixels, const Rect& dst) override;
  std::vector<Call> calls;
};

}  // namespace tsl::images::testing
