// Shared by the decoder fuzz targets: decode, then use the image the way the runtime does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/images/bitmap_image.h"
#include "runtime/images/decoders.h"
#include "runtime/images/dib.h"
#include "runtime/images/gif_image.h"
#include "runtime/images/png_image.h"

namespace tsl::images::fuzz {

class NullSurface final : public DrawSurface {
 public:
  void StretchDib(const std::uint8_t*, const std::uint8_t*, const Rect&) override {}
  void StretchDibMasked(const std::uint8_t*, const std::uint8_t*, const PixelBuffer&, const Rect&) override {}
  void AlphaBlend(const PixelBuffer&, const Rect&) override {}
};

inline constexpr std::int64_t kLargePicturePixels = std::int64_t{1} << 22;

// Reads every byte it is given, so a put that runs past the picture is caught.
class ReadingClipboard final : public ClipboardTarget {
 public:
  bool PutDib(const std::uint8_t* packed, std::size_t size) override {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum = static_cast<std::uint8_t>(sum ^ packed[i]);
    last = sum;
    return true;
  }
  volatile std::uint8_t last = 0;
};

inline void Exercise(FromDataDecoder decoder, const std::uint8_t* data, std::size_t size) {
  // A private copy, so reads past the input are caught by the sanitizer.
  std::vector<std::uint8_t> bytes(data, data + size);
  const Decoded decoded = decoder(ImageBytes{bytes.data(), bytes.size(), nullptr}, {});
  Image* image = decoded.ok() ? *decoded : nullptr;
  if (!image) return;
  // A few compressed bytes may describe a picture of tens of millions of pixels, which
  // decodes correctly but takes seconds under the sanitizers. The whole-picture passes
  // below are left out for those, so the fuzzer spends its time on the parsers.
  const bool large = std::int64_t{image->width()} * image->height() > kLargePicturePixels;
  if (large) {
    image->Release();
    return;
  }
  NullSurface surface;
  image->Draw(surface, {0, 0, 10, 10});
  if (auto* bmp = dynamic_cast<BitmapImage*>(image)) {
    if (std::optional<DibView> v = bmp->View()) {
      std::vector<std::uint32_t> px;
      ReadDibPixels(*v, px, true);
    }
  }
  if (auto* gif = dynamic_cast<GifImage*>(image)) {
    for (int i = 0; i < 8; ++i) {
      gif->Animate(i % 3 != 2);
      gif->Draw(surface, {0, 0, 10, 10});
      gif->OnTimer();
    }
    gif->MakeShownMask();
  }
  // The operations that rewrite a private copy of the picture in place.
  image->AdaptToColours(0x0000FF, 0xFFFFFF);
  static const std::vector<std::uint32_t> palette = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00};
  image->AdaptToPalette(palette);
  ReadingClipboard clipboard;
  image->CopyToClipboard(clipboard);
  if (Image* rotated = image->Rotate(900)) image = rotated;
  image->Release();
}

}  // namespace tsl::images::fuzz
