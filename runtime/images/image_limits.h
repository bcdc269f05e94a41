// Named limits for decoding untrusted image bytes (portable). Every decoder checks its
// sizes against these before it allocates or reads, so hostile files fail cleanly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsl::images {

// Largest width or height a decoder accepts, in pixels.
inline constexpr std::int64_t kMaxImageSide = 16384;
// Largest decoded picture, in bytes (pixel rows of one bitmap).
inline constexpr std::int64_t kMaxPictureBytes = 256ll * 1024 * 1024;
// Largest file or resource read into memory for decoding.
inline constexpr std::size_t kMaxImageFileBytes = 256u * 1024 * 1024;
// Largest number of GIF frames kept for one image; each frame is a screen-sized bitmap.
inline constexpr std::size_t kMaxGifFrames = 4096;
// Upper bound of the memory all frames of one GIF may take together.
inline constexpr std::int64_t kMaxGifTotalBytes = 512ll * 1024 * 1024;
// Largest colour table of a BMP file (entries), and of GIF and PCX (fixed by the formats).
inline constexpr std::uint32_t kMaxBmpColours = 256;

// Bytes of one row of a bottom-up DIB: padded to a multiple of 4.
inline constexpr std::int64_t DibStride(std::int64_t width, int bits_per_pixel) {
  return ((width * bits_per_pixel + 31) / 32) * 4;
}

// True when a width x height picture of this depth stays within the limits above.
inline constexpr bool PictureWithinLimits(std::int64_t width, std::int64_t height,
                                          int bits_per_pixel) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         bits_per_pixel > 0 && bits_per_pixel <= 32 &&
         DibStride(width, bits_per_pixel) * height <= kMaxPictureBytes;
}

}  // namespace tsl::images
