// Enhanced and placeable metafile headers (portable).
#include "runtime/images/metafile_header.h"

#include "runtime/images/byte_reader.h"
#include "runtime/images/image_limits.h"

namespace tsl::images {
namespace {

constexpr std::size_t kMinEmfBytes = 109;
constexpr std::uint32_t kEmfHeaderRecord = 1;
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr std::uint32_t kMinEmfHeaderSize = 88;
constexpr std::size_t kMinPlaceableBytes = 23;
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableHeaderSize = 22;
constexpr std::size_t kMetaHeaderSize = 18;
constexpr int kTwipsPerInch = 1440;

}  // namespace

// Every field is read before any check, and r.ok() is tested once afterwards; bounds start at
// offset 8, frame at 24, the signature at 40, the byte count at 48 and the palette count at 68.
std::optional<EmfHeader> ParseEmfHeader(const std::uint8_t* bytes, std::size_t size) {
  if (!bytes || size < kMinEmfBytes) return std::nullopt;
  ByteReader r(bytes, size);
  std::uint32_t type = r.U32(), record_size = r.U32();
  EmfHeader h{};
  for (std::int32_t& v : h.bounds) v = r.S32();
  for (std::int32_t& v : h.frame) v = r.S32();
  std::uint32_t signature = r.U32();
  r.U32();  // version
  h.bytes = r.U32();
  r.Seek(68);
  h.palette_entries = r.U32();
  if (!r.ok() || type != kEmfHeaderRecord || signature != kEmfSignature) return std::nullopt;
  // The header record must hold at least 88 bytes, and both it and the declared total must fit in
  // the buffer, with the total no smaller than the record.
  if (record_size < kMinEmfHeaderSize || record_size > size || h.bytes < record_size || h.bytes > size)
    return std::nullopt;
  // Bounds are inclusive, so left 0 and right 99 give a width of 100; 64-bit arithmetic keeps
  // extreme 32-bit bounds from overflowing.
  const std::int64_t w = static_cast<std::int64_t>(h.bounds[2]) - h.bounds[0] + 1;
  const std::int64_t ht = static_cast<std::int64_t>(h.bounds[3]) - h.bounds[1] + 1;
  if (w <= 0 || ht <= 0 || w > kMaxImageSide || ht > kMaxImageSide) return std::nullopt;
  h.width = static_cast<int>(w);
  h.height = static_cast<int>(ht);
  return h;
}

std::optional<PlaceableHeader> ParsePlaceableHeader(const std::uint8_t* bytes, std::size_t size) {
  if (!bytes || size < kMinPlaceableBytes || LoadU32(bytes) != kPlaceableKey) return std::nullopt;
  PlaceableHeader h{};
  ByteReader r(bytes, size);
  r.Seek(6);
  h.left = r.S16();
  h.top = r.S16();
  h.right = r.S16();
  h.bottom = r.S16();
  h.units_per_inch = r.U16();
  if (!r.ok() || h.units_per_inch == 0 || h.right <= h.left || h.bottom <= h.top) return std::nullopt;
  h.bits_offset = kPlaceableHeaderSize;
  // The 22-byte placeable header plus the 18-byte metafile header must be present before the
  // 32-bit word count at offset 6 of the latter is read; a count of 9 gives 18 bytes.
  if (size < kPlaceableHeaderSize + kMetaHeaderSize) return std::nullopt;
  h.bits_size = static_cast<std::size_t>(LoadU32(bytes + kPlaceableHeaderSize + 6)) * 2;
  if (h.bits_size < kMetaHeaderSize || h.bits_size > size - kPlaceableHeaderSize) return std::nullopt;
  return h;
}

void PlaceableSizePixels(const PlaceableHeader& h, int dpi_x, int dpi_y, int& width, int& height) {
  // For example a box 1440 units wide at 1440 units per inch on a 96 dpi device is 96 pixels wide.
  width = static_cast<int>((static_cast<std::int64_t>(h.right) - h.left) * dpi_x / h.units_per_inch);
  height = static_cast<int>((static_cast<std::int64_t>(h.bottom) - h.top) * dpi_y / h.units_per_inch);
}

// The twips size follows from the metafile's own units per inch, not the device's.
void PlaceableSizeTwips(const PlaceableHeader& h, int& width, int& height) {
  // For example 720 units at 576 per inch give 1800 twips.
  width = static_cast<int>((static_cast<std::int64_t>(h.right) - h.left) * kTwipsPerInch / h.units_per_inch);
  height = static_cast<int>((static_cast<std::int64_t>(h.bottom) - h.top) * kTwipsPerInch / h.units_per_inch);
}

}  // namespace tsl::images
