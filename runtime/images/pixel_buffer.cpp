// Pixel buffers: creation, colour tables, alpha scan and premultiplication, masks (portable).
#include "runtime/images/pixel_buffer.h"

#include <algorithm>

#include "runtime/images/byte_reader.h"
#include "runtime/images/image_limits.h"

namespace tsl::images {

// Builds a zero-filled, bottom-up pixel buffer whose 40-byte information header records its size,
// depth and pixel byte count; later calls extend or patch that header in place. SetColourTable
// appends palette entries and writes their count, Colour reads them back, and SetResolution fills
// the two resolution fields. Premultiply scales 32-bit colours by their alpha once, guarded by a
// flag. MakeMask turns an 8-bit buffer into a 1-bit mask through the same Create and
// SetColourTable path.
std::unique_ptr<PixelBuffer> PixelBuffer::Create(int width, int height, int bpp) {
  if (!(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32)) return nullptr;
  if (!PictureWithinLimits(width, height, bpp)) return nullptr;
  std::unique_ptr<PixelBuffer> b(new PixelBuffer);
  b->m_width = width;
  b->m_height = height;
  b->m_bpp = bpp;
  b->m_stride = static_cast<std::size_t>(DibStride(width, bpp));
  b->m_bits.assign(b->m_stride * static_cast<std::size_t>(height), 0);
  b->m_info.assign(40, 0);
  std::uint8_t* h = b->m_info.data();
  StoreU32(h, 40);
  StoreU32(h + 4, static_cast<std::uint32_t>(width));
  StoreU32(h + 8, static_cast<std::uint32_t>(height));
  StoreU16(h + 12, 1);
  StoreU16(h + 14, static_cast<std::uint32_t>(bpp));
  StoreU32(h + 20, static_cast<std::uint32_t>(b->m_bits.size()));
  return b;
}

void PixelBuffer::SetColourTable(const std::uint32_t* colours, std::size_t count) {
  if (m_bpp > 8) return;
  // The table never holds more entries than the depth can index: at 4 bits, 1 << 4 caps it at 16.
  // Buffers above 8 bits keep no table at all.
  count = std::min<std::size_t>(count, std::size_t{1} << m_bpp);
  m_info.resize(40 + 4 * count);
  for (std::size_t i = 0; i < count; ++i) StoreU32(&m_info[40 + 4 * i], colours[i] & 0xFFFFFF);
  // The colours-used field at offset 32 agrees with colour_count(), which is derived from the
  // header's length.
  StoreU32(&m_info[32], static_cast<std::uint32_t>(count));
}

std::uint32_t PixelBuffer::Colour(std::size_t i) const {
  if (i >= colour_count()) return 0;
  return LoadU32(&m_info[40 + 4 * i]) & 0xFFFFFF;
}

void PixelBuffer::SetResolution(std::int32_t x_ppm, std::int32_t y_ppm) {
  StoreU32(&m_info[24], static_cast<std::uint32_t>(x_ppm));
  StoreU32(&m_info[28], static_cast<std::uint32_t>(y_ppm));
}

void PixelBuffer::Premultiply() {
  if (m_bpp != 32 || (m_flags & kPremultiplied)) return;
  for (std::size_t i = 0; i + 3 < m_bits.size(); i += 4) {
    unsigned a = m_bits[i + 3];
    // Alpha 255 would leave the colours unchanged. Otherwise the +127 rounds to nearest: 255 at
    // alpha 128 gives (32640 + 127) / 255 = 128.
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) m_bits[i + c] = static_cast<std::uint8_t>((m_bits[i + c] * a + 127) / 255);
  }
  m_flags |= kPremultiplied;
}

std::unique_ptr<PixelBuffer> PixelBuffer::MakeMask(int transparent_index) const {
  if (m_bpp != 8) return nullptr;
  std::unique_ptr<PixelBuffer> mask = Create(m_width, m_height, 1);
  const std::uint32_t bw[2] = {0x000000, 0xFFFFFF};
  mask->SetColourTable(bw, 2);
  // Screen-sized GIF frames make large masks: the rows are built eight pixels at a time
  // from a table of which indices are see-through, without a branch per pixel.
  std::uint8_t see_through[256];
  for (int i = 0; i < 256; ++i) see_through[i] = i == transparent_index ? 1 : 0;
  const int whole = m_width / 8;
  for (int y = 0; y < m_height; ++y) {
    const std::uint8_t* src = Row(y);
    std::uint8_t* dst = mask->Row(y);
    for (int b = 0; b < whole; ++b, src += 8)
      dst[b] = static_cast<std::uint8_t>(see_through[src[0]] << 7 | see_through[src[1]] << 6 |
                                         see_through[src[2]] << 5 | see_through[src[3]] << 4 |
                                         see_through[src[4]] << 3 | see_through[src[5]] << 2 |
                                         see_through[src[6]] << 1 | see_through[src[7]]);
    // Leftover pixels are ORed into bytes that Create left at zero. For example, width 13 puts x 8
    // to 12 into byte 1, bits 7 down to 3.
    for (int x = whole * 8; x < m_width; ++x, ++src)
      dst[x / 8] |= static_cast<std::uint8_t>(see_through[*src] << (7 - x % 8));
  }
  return mask;
}

}  // namespace tsl::images
