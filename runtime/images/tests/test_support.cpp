// Helpers shared by the image tests.
#include "runtime/images/tests/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "runtime/images/bitmap_image.h"
#include "runtime/images/byte_reader.h"
#include "runtime/images/dib.h"
#include "runtime/images/gif_image.h"
#include "runtime/images/png_image.h"

namespace tsl::images::testing {

// Reads the whole file in 64 KiB chunks. A file that cannot be opened gives an empty vector, as an
// empty file does, so callers cannot tell the two apart.
Bytes ReadFileBytes(const std::string& path) {
  Bytes out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::uint8_t buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
  }
  return out;
}

// If the file cannot be opened, nothing is written and no error is reported.
void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

ImageBytes Borrow(const Bytes& b) { return ImageBytes{b.data(), b.size(), nullptr}; }

// A failed decode records a non-fatal test failure with its error number, then returns null so the
// caller's ASSERT can stop the test.
Image* Accepted(const Decoded& decoded) {
  EXPECT_TRUE(decoded.ok()) << "error " << core::ErrorNumber(decoded.error());
  return decoded.ok() ? *decoded : nullptr;
}

std::vector<std::uint32_t> BufferPixels(const PixelBuffer& b, bool with_alpha) {
  // Output is row-major, width times height, indexed y * width + x.
  std::vector<std::uint32_t> out(static_cast<std::size_t>(b.width()) * b.height());
  for (int y = 0; y < b.height(); ++y) {
    const std::uint8_t* row = b.Row(y);
    for (int x = 0; x < b.width(); ++x) {
      std::uint32_t v;
      switch (b.bits_per_pixel()) {
        case 32:
          // 32-bit data is read as one word, and without alpha its top byte is forced to 255.
          v = LoadU32(row + 4 * x);
          if (!with_alpha) v |= 0xFF000000u;
          break;
        // Row bytes run blue, green, red, so bytes 10, 20, 30 give 0xFF1E140A.
        case 24: v = 0xFF000000u | row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16); break;
        case 8: v = 0xFF000000u | b.Colour(row[x]); break;
        // The high nibble holds the left pixel. For example, x = 2 reads row[1] >> 4 and x = 3
        // reads row[1] & 15.
        case 4: v = 0xFF000000u | b.Colour(x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4); break;
        // Any other depth is treated as 1 bit per pixel, with the most significant bit leftmost.
        default: v = 0xFF000000u | b.Colour((row[x / 8] >> (7 - x % 8)) & 1); break;
      }
      out[static_cast<std::size_t>(y) * b.width() + x] = v;
    }
  }
  return out;
}

bool ImagePixels(const Image& image, std::vector<std::uint32_t>& out) {
  if (auto* gif = dynamic_cast<const GifImage*>(&image)) {
    // When no picture is shown yet, the first frame record stands in.
    const PixelBuffer* pic = gif->shown_picture();
    // Before anything selected a frame the picture is the first frame.
    for (std::size_t i = 0; !pic && i < gif->records().size(); ++i)
      if (gif->records()[i].is_frame) pic = gif->records()[i].frame.bitmap.get();
    if (!pic) return false;
    out = BufferPixels(*pic, false);
    return true;
  }
  if (auto* png = dynamic_cast<const PngImage*>(&image)) {
    if (!png->pixels()) return false;
    out = BufferPixels(*png->pixels(), png->has_alpha_channel());
    return true;
  }
  if (auto* bmp = dynamic_cast<const BitmapImage*>(&image)) {
    std::optional<DibView> v = bmp->View();
    // Bitmaps go through their DIB view, giving false if there is no view or the read fails.
    return v && ReadDibPixels(*v, out);
  }
  return false;
}

void RecordingSurface::StretchDib(const std::uint8_t* info, const std::uint8_t*, const Rect& dst) {
  // Offset 14 of a BITMAPINFOHEADER is its bit count, which is recorded with the rectangle. The
  // pixel bits are not looked at.
  calls.push_back({Call::kDib, dst, LoadU16(info + 14)});
}
void RecordingSurface::StretchDibMasked(const std::uint8_t* info, const std::uint8_t*, const PixelBuffer&,
                                        const Rect& dst) {
  calls.push_back({Call::kMasked, dst, LoadU16(info + 14)});
}
void RecordingSurface::AlphaBlend(const PixelBuffer& pixels, const Rect& dst) {
  calls.push_back({Call::kBlend, dst, pixels.bits_per_pixel()});
}

}  // namespace tsl::images::testing
