// Device-independent bitmaps in BMP-file layout (portable): validation of BMP headers,
// building new bitmaps, and reading any supported layout back as 32-bit pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tsl::images {

inline constexpr std::size_t kBmpFileHeaderSize = 14;
inline constexpr std::size_t kBmpInfoHeaderSize = 40;

enum class BmpCompression : std::uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitfields = 3,
};

// A validated view of BMP bytes. Every offset and size in it has been checked against
// the bytes present, so readers may index without further checks.
struct DibView {
  const std::uint8_t* bytes = nullptr;  // start of the file header
  std::size_t size = 0;
  std::uint32_t header_size = 0;        // 12 (core), 40, 52, 56, 108 or 124
  std::int32_t width = 0;
  std::int32_t height = 0;              // always positive; see top_down
  bool top_down = false;
  std::uint16_t bits_per_pixel = 0;
  BmpCompression compression = BmpCompression::kRgb;
  std::uint32_t colour_count = 0;       // entries in the colour table
  std::size_t colour_table_offset = 0;
  std::uint32_t colour_entry_size = 4;  // 3 for core headers
  std::size_t bits_offset = 0;          // start of the pixel data
  std::size_t bits_size = 0;            // bytes available from bits_offset
  std::uint32_t image_size = 0;         // the header's image size, as stored (unchecked)
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha for bitfields/16/32 bpp

  std::size_t stride() const;
  // Colour table entry i as 0x00RRGGBB; black for entries past the table.
  std::uint32_t Colour(std::uint32_t i) const;
  const std::uint8_t* info_header() const { return bytes + kBmpFileHeaderSize; }
  const std::uint8_t* bits() const { return bytes + bits_offset; }
  bool run_length() const { return compression == BmpCompression::kRle4 || compression == BmpCompression::kRle8; }
};

// BMP data of this size or less is refused by the BMP decoder. Bitmaps that decoders make
// are not subject to it: a 1x1 24-bit picture is exactly 58 bytes.
inline constexpr std::size_t kMinBmpFileBytes = 58;

// Validates BMP bytes: signature, header size, planes, depth, compression, colour table,
// pixel offset and pixel size against the bytes present, and the size limits. Answers
// the view or nothing.
std::optional<DibView> ParseBmp(const std::uint8_t* bytes, std::size_t size);

// Reads the picture as 0xAARRGGBB pixels, top row first. Alpha is taken from 32-bit
// pixels (or an alpha mask) when has_alpha is set, otherwise it is 255. Run-length data
// that ends early leaves the remaining pixels at colour index 0. Answers false only when
// the data cannot be read at all.
bool ReadDibPixels(const DibView& dib, std::vector<std::uint32_t>& out, bool has_alpha = false);

// Expands RLE4/RLE8 pixel data into one colour index per pixel, top row first. Pixels
// the data never reach stay index 0; codes that point past the picture are dropped.
std::vector<std::uint8_t> ExpandRleIndices(const DibView& dib);

// Builds the bytes of a new bottom-up BMP of this size and depth, pixels zero, with a
// colour table of colour_count entries (0x00RRGGBB each, may be empty). Answers an empty
// vector when the size is outside the limits.
std::vector<std::uint8_t> BuildDib(std::int32_t width, std::int32_t height, int bits_per_pixel,
                                   const std::vector<std::uint32_t>& colours = {});

// The pixel rows of bytes made by BuildDib, and row r counted from the top.
std::uint8_t* DibBits(std::vector<std::uint8_t>& dib);
std::uint8_t* DibRow(std::vector<std::uint8_t>& dib, std::int32_t row_from_top);

// Writes 0xAARRGGBB pixels (top row first) as a 32-bit BMP file image. With alpha the
// file has a 108-byte header whose bitfield masks include the alpha channel.
std::vector<std::uint8_t> EncodeBmp32(std::int32_t width, std::int32_t height,
                                      const std::vector<std::uint32_t>& pixels, bool alpha = false);

}  // namespace tsl::images
