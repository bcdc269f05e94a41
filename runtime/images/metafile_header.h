// Validation of enhanced and placeable metafile headers and their size arithmetic
// (portable). The Win32 side plays what passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tsl::images {

struct EmfHeader {
  std::int32_t bounds[4];  // left, top, right, bottom (inclusive, device units)
  std::int32_t frame[4];   // in hundredths of a millimetre
  std::uint32_t bytes;     // size of the metafile, at most the bytes present
  std::uint32_t palette_entries;
  int width, height;       // bounds right - left + 1, bottom - top + 1
};

struct PlaceableHeader {
  std::int16_t left, top, right, bottom;  // bounding box in metafile units
  std::uint16_t units_per_inch;
  std::size_t bits_offset;  // 22
  std::size_t bits_size;    // twice the word count of the metafile header
};

// An enhanced metafile: at least 109 bytes, a header record (type 1) whose size fits,
// the signature " EMF" at offset 40 and a positive bounds rectangle within the limits.
std::optional<EmfHeader> ParseEmfHeader(const std::uint8_t* bytes, std::size_t size);

// A placeable metafile: at least 23 bytes, the key 0x9AC6CDD7, a non-zero units-per-inch,
// a bounding box of positive size, and the metafile bits within the bytes.
std::optional<PlaceableHeader> ParsePlaceableHeader(const std::uint8_t* bytes, std::size_t size);

// Pixel size on a device of these dots per inch, and the size in twips.
void PlaceableSizePixels(const PlaceableHeader& h, int dpi_x, int dpi_y, int& width, int& height);
void PlaceableSizeTwips(const PlaceableHeader& h, int& width, int& height);

}  // namespace tsl::images
