// BMP-layout bitmaps: header validation, construction and pixel reading (portable).
#include "runtime/images/dib.h"

#include <algorithm>
#include <bit>
#include <climits>

#include "runtime/images/byte_reader.h"
#include "runtime/images/image_limits.h"

namespace tsl::images {
namespace {

// Only these information header lengths are parsed. 12 selects the core layout, which has 16-bit
// sizes and 3-byte colour entries.
bool KnownHeaderSize(std::uint32_t n) {
  return n == 12 || n == 40 || n == 52 || n == 56 || n == 108 || n == 124;
}

// Core headers allow only uncompressed 1, 4, 8 and 24 bits. The other headers tie RLE8 to 8 bits,
// RLE4 to 4 bits, and bitfields to 16 or 32. ParseBmp refuses compression values above 3
// beforehand.
bool DepthAllowed(std::uint16_t bpp, BmpCompression c, bool core) {
  if (core) return c == BmpCompression::kRgb && (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24);
  switch (c) {
    case BmpCompression::kRgb:
      return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    case BmpCompression::kRle8: return bpp == 8;
    case BmpCompression::kRle4: return bpp == 4;
    case BmpCompression::kBitfields: return bpp == 16 || bpp == 32;
  }
  return false;
}

// One colour channel of a bitfield pixel, scaled to 0..255.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  int shift = std::countr_zero(mask);
  std::uint32_t max = mask >> shift;
  std::uint32_t v = (pixel & mask) >> shift;
  int bits = std::popcount(max);
  // max & (max + 1) is zero only when max is all ones, meaning the mask has no gaps. A gappy mask
  // such as 0b101 is rounded arithmetically: v = 4 gives (4 * 255 + 2) / 5 = 204.
  if ((max & (max + 1)) != 0)  // a mask with gaps: scale arithmetically
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(v) * 255 + max / 2) / max);
  // Channels of 8 bits or more keep their top 8 bits, so a 10-bit channel drops its lowest 2.
  if (bits >= 8) return v >> (bits - 8);
  // Narrow channels repeat their bits downwards, as the system's conversion does
  // (5 bits abcde become abcdeabc).
  std::uint32_t out = 0;
  // For a five-bit channel the shifts are 3 then -2. So v = 31 gives 248 | 7 = 255, and v = 16
  // gives 128 | 4 = 132.
  for (int shift = 8 - bits; shift > -bits; shift -= bits) out |= shift >= 0 ? v << shift : v >> -shift;
  return out & 255;
}

// Expands RLE4/RLE8 data into one byte per pixel (colour index), rows bottom first.
// Pixels that the data never reach stay index 0; codes past the picture are dropped.
void ExpandRle(const DibView& dib, std::vector<std::uint8_t>& idx) {
  const std::int64_t w = dib.width, h = dib.height;
  idx.assign(static_cast<std::size_t>(w * h), 0);
  ByteReader r(dib.bits(), dib.bits_size);
  const bool four = dib.compression == BmpCompression::kRle4;
  std::int64_t x = 0, y = 0;
  // put still advances x outside the picture. A run past the right edge therefore only drops
  // pixels, and later codes stay aligned.
  auto put = [&](std::uint8_t v) {
    if (x < w && y < h) idx[static_cast<std::size_t>(y * w + x)] = v;
    ++x;
  };
  while (r.ok() && y < h) {
    std::uint8_t count = r.U8();
    std::uint8_t value = r.U8();
    if (!r.ok()) break;
    if (count > 0) {
      for (int i = 0; i < count; ++i) {
        // In RLE4 a run alternates high and low nibbles: count 3 with 0x12 gives 1, 2, 1.
        if (four) put(i % 2 == 0 ? value >> 4 : value & 15);
        else put(value);
      }
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta
      // A truncated delta reads 0 and clears ok, which ends the loop at the next test.
      x += r.U8();
      y += r.U8();
    } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
      // An absolute run holds value indices, half a byte each in RLE4, and is padded to an even
      // length. For example, value 5 in RLE4 uses 3 bytes plus 1 byte of padding.
      std::size_t bytes = four ? (value + 1) / 2 : value;
      const std::uint8_t* run = r.Take(bytes);
      if (!run) break;
      for (int i = 0; i < value; ++i) {
        if (four) put(i % 2 == 0 ? run[i / 2] >> 4 : run[i / 2] & 15);
        else put(run[i]);
      }
      if (bytes & 1) r.Skip(1);
    }
  }
}

// The height is written positive, so the bitmap is bottom-up as DibRow expects. Bytes 6 to 9 are
// never written and stay zero from BuildDib's fill.
void StoreHeaders(std::uint8_t* p, std::size_t total, std::size_t bits_offset, std::int32_t width,
                  std::int32_t height, int bpp, std::uint32_t colours, std::size_t image_size) {
  p[0] = 'B';
  p[1] = 'M';
  StoreU32(p + 2, static_cast<std::uint32_t>(total));
  StoreU32(p + 10, static_cast<std::uint32_t>(bits_offset));
  std::uint8_t* h = p + kBmpFileHeaderSize;
  StoreU32(h + 0, kBmpInfoHeaderSize);
  StoreU32(h + 4, static_cast<std::uint32_t>(width));
  StoreU32(h + 8, static_cast<std::uint32_t>(height));
  StoreU16(h + 12, 1);
  StoreU16(h + 14, static_cast<std::uint32_t>(bpp));
  StoreU32(h + 16, 0);
  StoreU32(h + 20, static_cast<std::uint32_t>(image_size));
  StoreU32(h + 24, 2835);  // 72 dots per inch
  StoreU32(h + 28, 2835);
  StoreU32(h + 32, colours);
  StoreU32(h + 36, 0);
}

}  // namespace

// ExpandRle's rows run bottom first, and this flips them so row y is the y-th from the top. With h
// = 3, top row 0 is bottom-up row 2.
std::vector<std::uint8_t> ExpandRleIndices(const DibView& dib) {
  std::vector<std::uint8_t> bottom_up, top_down;
  ExpandRle(dib, bottom_up);
  top_down.resize(bottom_up.size());
  const std::size_t w = static_cast<std::size_t>(dib.width), h = static_cast<std::size_t>(dib.height);
  for (std::size_t y = 0; y < h; ++y)
    std::copy_n(&bottom_up[(h - 1 - y) * w], w, &top_down[y * w]);
  return top_down;
}

std::size_t DibView::stride() const {
  return static_cast<std::size_t>(DibStride(width, bits_per_pixel));
}

// Entries are stored blue, green, red; any fourth byte is ignored. They come back as 0x00RRGGBB.
// Indices at or past colour_count answer 0 without reading, which ReadDibPixels relies on when it
// fills all 256 slots.
std::uint32_t DibView::Colour(std::uint32_t i) const {
  if (i >= colour_count) return 0;
  const std::uint8_t* e = bytes + colour_table_offset + static_cast<std::size_t>(i) * colour_entry_size;
  return (static_cast<std::uint32_t>(e[2]) << 16) | (static_cast<std::uint32_t>(e[1]) << 8) | e[0];
}

// Reads go through a ByteReader, and failures are checked once at the validation below. A short
// header reads as zeros with !ok().
std::optional<DibView> ParseBmp(const std::uint8_t* bytes, std::size_t size) {
  if (!bytes || size < kBmpFileHeaderSize + 12 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
  ByteReader r(bytes, size);
  r.Seek(10);
  std::uint32_t off_bits = r.U32();
  DibView d;
  d.bytes = bytes;
  d.size = size;
  d.header_size = r.U32();
  if (!KnownHeaderSize(d.header_size) || kBmpFileHeaderSize + d.header_size > size) return std::nullopt;
  const bool core = d.header_size == 12;
  std::uint16_t planes;
  std::int64_t height;
  std::uint32_t colours_used = 0;
  if (core) {
    d.width = r.U16();
    height = r.U16();
    planes = r.U16();
    d.bits_per_pixel = r.U16();
    d.colour_entry_size = 3;
  } else {
    d.width = r.S32();
    height = r.S32();
    planes = r.U16();
    d.bits_per_pixel = r.U16();
    std::uint32_t c = r.U32();
    if (c > 3) return std::nullopt;
    d.compression = static_cast<BmpCompression>(c);
    // The image size is not trusted: pixel data are measured against the bytes present.
    d.image_size = r.U32();
    r.Skip(8);  // resolution
    colours_used = r.U32();
  }
  if (!r.ok() || planes != 1 || !DepthAllowed(d.bits_per_pixel, d.compression, core)) return std::nullopt;
  // The height is held in 64 bits so that negating it cannot overflow. INT_MIN is refused because
  // its magnitude does not fit the 32-bit field.
  if (height == INT_MIN || height == 0) return std::nullopt;
  d.top_down = height < 0;
  d.height = static_cast<std::int32_t>(height < 0 ? -height : height);
  if (!PictureWithinLimits(d.width, d.height, d.bits_per_pixel)) return std::nullopt;
  const bool rle = d.run_length();
  // A negative height marks rows top first, which run-length pictures may not use.
  if (d.top_down && rle) return std::nullopt;

  // At 8 bits or fewer a table is required, and 0 colours used means the full 1 << bpp. So a 4-bit
  // picture gets 16 entries, and one claiming 20 is refused. Deeper pictures may carry an optional
  // table of at most kMaxBmpColours.
  if (d.bits_per_pixel <= 8) {
    std::uint32_t full = 1u << d.bits_per_pixel;
    if (colours_used > full) return std::nullopt;
    d.colour_count = colours_used ? colours_used : full;
  } else {
    if (colours_used > kMaxBmpColours) return std::nullopt;
    d.colour_count = colours_used;
  }

  std::size_t after_header = kBmpFileHeaderSize + d.header_size;
  // Uncompressed 16-bit pixels use 5-5-5 masks, and 32-bit pixels use 8-8-8 with the top byte as
  // alpha. Bitfields replace the first three masks.
  if (d.bits_per_pixel == 16) {
    d.masks[0] = 0x7C00, d.masks[1] = 0x03E0, d.masks[2] = 0x001F;
  } else if (d.bits_per_pixel == 32) {
    d.masks[0] = 0xFF0000, d.masks[1] = 0xFF00, d.masks[2] = 0xFF, d.masks[3] = 0xFF000000u;
  }
  if (d.compression == BmpCompression::kBitfields) {
    // A 40-byte header is followed by three masks; the longer headers hold them.
    std::size_t at = d.header_size == 40 ? after_header : kBmpFileHeaderSize + 40;
    if (at + 12 > size) return std::nullopt;
    for (int i = 0; i < 3; ++i) d.masks[i] = LoadU32(bytes + at + 4 * i);
    // Only headers of 56 bytes or more hold an alpha mask, at byte 52 of the information header.
    // With a 40-byte header the masks sit before the colour table, which therefore starts 12 bytes
    // later.
    d.masks[3] = d.header_size >= 56 ? LoadU32(bytes + kBmpFileHeaderSize + 52) : 0;
    if (d.header_size == 40) after_header += 12;
  }
  d.colour_table_offset = after_header;
  std::size_t table_end = after_header + static_cast<std::size_t>(d.colour_count) * d.colour_entry_size;
  if (table_end > size) return std::nullopt;
  // The pixel offset must lie at or after the table's end and before the last byte. So bits_size
  // is at least 1 and counts every byte to the end.
  if (off_bits < table_end || off_bits >= size) return std::nullopt;
  d.bits_offset = off_bits;
  d.bits_size = size - off_bits;
  // The product is taken in 64 bits. Run-length data are not measured here because ExpandRle
  // bounds its own reads.
  if (!rle && static_cast<std::uint64_t>(d.stride()) * static_cast<std::uint64_t>(d.height) > d.bits_size)
    return std::nullopt;
  return d;
}

// Output rows run top first as 0xAARRGGBB. Indices past the colour table read as opaque black from
// the 256-slot table.
bool ReadDibPixels(const DibView& dib, std::vector<std::uint32_t>& out, bool has_alpha) {
  const std::size_t w = static_cast<std::size_t>(dib.width), h = static_cast<std::size_t>(dib.height);
  out.assign(w * h, 0);
  std::uint32_t table[256];
  for (std::uint32_t i = 0; i < 256; ++i) table[i] = 0xFF000000u | dib.Colour(i);
  // Run-length rows come bottom first, so row y lands at h - 1 - y.
  if (dib.run_length()) {
    std::vector<std::uint8_t> idx;
    ExpandRle(dib, idx);
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < w; ++x) out[(h - 1 - y) * w + x] = table[idx[y * w + x]];
    return true;
  }
  const std::size_t stride = dib.stride();
  // Alpha is read only when requested and an alpha mask exists. Uncompressed 32-bit pictures carry
  // the default 0xFF000000 mask; all other pictures come out opaque.
  const bool alpha = has_alpha && dib.masks[3] != 0;
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* row = dib.bits() + (dib.top_down ? y : h - 1 - y) * stride;
    std::uint32_t* dst = &out[y * w];
    for (std::size_t x = 0; x < w; ++x) {
      switch (dib.bits_per_pixel) {
        case 1: dst[x] = table[(row[x / 8] >> (7 - x % 8)) & 1]; break;
        case 4: dst[x] = table[x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15]; break;
        case 8: dst[x] = table[row[x]]; break;
        case 24:
          dst[x] = 0xFF000000u | (static_cast<std::uint32_t>(row[3 * x + 2]) << 16) |
                   (static_cast<std::uint32_t>(row[3 * x + 1]) << 8) | row[3 * x];
          break;
        case 16:
        case 32: {
          std::uint32_t p = dib.bits_per_pixel == 16 ? LoadU16(row + 2 * x) : LoadU32(row + 4 * x);
          std::uint32_t a = alpha ? Channel(p, dib.masks[3]) : 255;
          dst[x] = (a << 24) | (Channel(p, dib.masks[0]) << 16) | (Channel(p, dib.masks[1]) << 8) |
                   Channel(p, dib.masks[2]);
          break;
        }
        default: return false;
      }
    }
  }
  return true;
}

// Pixels start as zero bytes, that is, index 0 or black. Each colour takes 4 bytes after the
// information header, with the top byte cleared. Sizes outside the limits, or more than
// kMaxBmpColours colours, answer an empty vector.
std::vector<std::uint8_t> BuildDib(std::int32_t width, std::int32_t height, int bpp,
                                   const std::vector<std::uint32_t>& colours) {
  if (!PictureWithinLimits(width, height, bpp) || colours.size() > kMaxBmpColours) return {};
  const std::size_t image = static_cast<std::size_t>(DibStride(width, bpp)) * static_cast<std::size_t>(height);
  const std::size_t offset = kBmpFileHeaderSize + kBmpInfoHeaderSize + 4 * colours.size();
  std::vector<std::uint8_t> dib(offset + image, 0);
  StoreHeaders(dib.data(), dib.size(), offset, width, height, bpp,
               static_cast<std::uint32_t>(colours.size()), image);
  std::uint8_t* table = dib.data() + kBmpFileHeaderSize + kBmpInfoHeaderSize;
  for (std::size_t i = 0; i < colours.size(); ++i) StoreU32(table + 4 * i, colours[i] & 0xFFFFFF);
  return dib;
}

// The pixel offset is read at byte 10, so any insertion before the pixels must update it, as
// RotateDib and EncodeBmp32 do.
std::uint8_t* DibBits(std::vector<std::uint8_t>& dib) { return dib.data() + LoadU32(dib.data() + 10); }

// The stored height is positive, so row 0 counted from the top is the last row in memory: with
// height 4, row 0 is stored row 3.
std::uint8_t* DibRow(std::vector<std::uint8_t>& dib, std::int32_t row_from_top) {
  const std::uint8_t* h = dib.data() + kBmpFileHeaderSize;
  std::int32_t width = LoadS32(h + 4), height = LoadS32(h + 8);
  int bpp = LoadU16(h + 14);
  return DibBits(dib) + static_cast<std::size_t>(height - 1 - row_from_top) *
                            static_cast<std::size_t>(DibStride(width, bpp));
}

std::vector<std::uint8_t> EncodeBmp32(std::int32_t width, std::int32_t height,
                                      const std::vector<std::uint32_t>& pixels, bool alpha) {
  std::vector<std::uint8_t> dib = BuildDib(width, height, 32);
  if (dib.empty() || pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return {};
  // For alpha the header grows to 108 bytes, with zeros inserted before the pixels, and
  // compression becomes bitfields. The masks go at bytes 40 to 52, with alpha at 52, where
  // ParseBmp looks in headers of 56 bytes or more. The file size and pixel offset are rewritten so
  // that DibRow finds the rows.
  if (alpha) {
    constexpr std::size_t kV4HeaderSize = 108;
    constexpr std::uint32_t kSrgb = 0x73524742;  // 'sRGB'
    const std::size_t extra = kV4HeaderSize - kBmpInfoHeaderSize;
    dib.insert(dib.begin() + kBmpFileHeaderSize + kBmpInfoHeaderSize, extra, 0);
    std::uint8_t* h = dib.data() + kBmpFileHeaderSize;
    StoreU32(h, kV4HeaderSize);
    StoreU32(h + 16, static_cast<std::uint32_t>(BmpCompression::kBitfields));
    StoreU32(h + 40, 0x00FF0000);
    StoreU32(h + 44, 0x0000FF00);
    StoreU32(h + 48, 0x000000FF);
    StoreU32(h + 52, 0xFF000000u);
    StoreU32(h + 56, kSrgb);
    StoreU32(dib.data() + 2, static_cast<std::uint32_t>(dib.size()));
    StoreU32(dib.data() + 10, static_cast<std::uint32_t>(kBmpFileHeaderSize + kV4HeaderSize));
  }
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* row = DibRow(dib, y);
    for (std::int32_t x = 0; x < width; ++x)
      StoreU32(row + 4 * x, pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x]);
  }
  return dib;
}

}  // namespace tsl::images
