// The PCX decoder (portable): run-length encoded 4-bit, 8-bit and 3- or 4-plane pictures,
// decoded into a bitmap in BMP-file layout.
#include <algorithm>
#include <new>
#include <vector>

#include "runtime/images/bitmap_image.h"
#include "runtime/images/byte_reader.h"
#include "runtime/images/decoders.h"
#include "runtime/images/image_error.h"
#include "runtime/images/image_limits.h"

namespace tsl::images {
namespace {

constexpr std::size_t kPcxHeaderSize = 128;
constexpr std::uint8_t kPcxManufacturer = 0x0A;
constexpr std::size_t kPcxPaletteBytes = 768;
constexpr std::uint8_t kPcxPaletteMarker = 12;

// The run-length stream: a byte of 192 or more gives (byte & 63) copies of the next byte,
// any other byte stands for itself. Runs continue across rows.
class PcxRuns {
 public:
  PcxRuns(const std::uint8_t* bytes, std::size_t size) : m_reader(bytes, size) {}
  // Fills n bytes; false when the data end first.
  bool Fill(std::uint8_t* out, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
      if (m_run == 0) {
        std::uint8_t b = m_reader.U8();
        if (!m_reader.ok()) return false;
        if (b >= 192) {
          m_run = b & 63;
          m_value = m_reader.U8();
          if (!m_reader.ok()) return false;
        } else {
          m_run = 1;
          m_value = b;
        }
        continue;
      }
      out[i++] = m_value;
      --m_run;
    }
    return true;
  }

 private:
  ByteReader m_reader;
  std::size_t m_run = 0;
  std::uint8_t m_value = 0;
};

}  // namespace

// PCX decoder: more than 128 bytes with the manufacturer byte 10, version 2 or 5 and
// encoding 1.
Decoded DecodePcx(const ImageBytes& bytes, const DecodeRequest& request) {
  const std::uint8_t* p = bytes.data;
  if (!p || bytes.size <= kPcxHeaderSize || p[0] != kPcxManufacturer) return nullptr;
  if ((p[1] != 2 && p[1] != 5) || p[2] != 1) return nullptr;
  const int bits = p[3];
  const int planes = p[65];
  const std::int64_t width = static_cast<std::int64_t>(LoadU16(p + 8)) - LoadU16(p + 4) + 1;
  const std::int64_t height = static_cast<std::int64_t>(LoadU16(p + 10)) - LoadU16(p + 6) + 1;
  std::size_t line = LoadU16(p + 66);
  // The count is used as stored: some writers store odd counts and encode exactly that
  // many bytes per plane line.
  const bool palette_word = LoadU16(p + 68) == 1;

  int out_bpp;
  if (planes == 1 && bits == 4) out_bpp = 4;
  else if (planes == 1 && bits == 8) out_bpp = 8;
  else if ((planes == 3 || planes == 4) && bits == 8) out_bpp = 32;
  else return nullptr;
  if (!PictureWithinLimits(width, height, out_bpp) || line == 0) return nullptr;
  const std::size_t pixels_per_plane_line = out_bpp == 4 ? line * 2 : line;
  if (pixels_per_plane_line < static_cast<std::size_t>(width)) return nullptr;

  try {
    std::vector<std::uint32_t> colours;
    std::size_t run_end = bytes.size;
    if (out_bpp == 4) {
      for (int i = 0; i < 16; ++i) {
        const std::uint8_t* e = p + 16 + 3 * i;
        colours.push_back((static_cast<std::uint32_t>(e[0]) << 16) | (e[1] << 8) | e[2]);
      }
    } else if (out_bpp == 8) {
      if (palette_word) {
        // The colour table is the last 768 bytes, preceded by the marker byte 12; the run
        // data end before the marker.
        if (bytes.size < kPcxHeaderSize + kPcxPaletteBytes + 1) return nullptr;
        run_end = bytes.size - kPcxPaletteBytes - 1;
        if (p[run_end] != kPcxPaletteMarker) return nullptr;
        const std::uint8_t* t = p + run_end + 1;
        for (int i = 0; i < 256; ++i)
          colours.push_back((static_cast<std::uint32_t>(t[3 * i]) << 16) | (t[3 * i + 1] << 8) | t[3 * i + 2]);
      } else {
        for (std::uint32_t i = 0; i < 256; ++i) colours.push_back(i * 0x010101u);
      }
    }
    if (request.flags & kEmptyImage) {
      BitmapImage* image = new BitmapImage({}, ".pcx");
      image->set_image_flags(request.flags);
      image->SetWidth(static_cast<int>(width));
      image->SetHeight(static_cast<int>(height));
      return image;
    }
    std::vector<std::uint8_t> dib = BuildDib(static_cast<std::int32_t>(width),
                                             static_cast<std::int32_t>(height), out_bpp, colours);
    if (dib.empty()) return nullptr;
    PcxRuns runs(p + kPcxHeaderSize, run_end - kPcxHeaderSize);
    std::vector<std::uint8_t> scan(line * static_cast<std::size_t>(planes));
    for (std::int64_t y = 0; y < height; ++y) {
      if (!runs.Fill(scan.data(), scan.size())) return nullptr;
      std::uint8_t* row = DibRow(dib, static_cast<std::int32_t>(y));
      if (out_bpp == 8) {
        std::copy_n(scan.data(), static_cast<std::size_t>(width), row);
      } else if (out_bpp == 4) {
        // Each source byte holds two pixels, the first in its high four bits, which is
        // also the order of a 4-bit BMP row.
        std::copy_n(scan.data(), static_cast<std::size_t>((width + 1) / 2), row);
        if (width & 1) row[width / 2] &= 0xF0;
      } else {
        for (std::int64_t x = 0; x < width; ++x) {
          std::uint8_t* px = row + 4 * x;
          px[2] = scan[static_cast<std::size_t>(x)];
          px[1] = scan[line + static_cast<std::size_t>(x)];
          px[0] = scan[2 * line + static_cast<std::size_t>(x)];
          px[3] = planes == 4 ? scan[3 * line + static_cast<std::size_t>(x)] : 0;
        }
      }
    }
    BitmapImage* image = new BitmapImage(std::move(dib), ".pcx");
    image->set_image_flags(request.flags);
    ApplyDeviceScaling(*image, request.context);
    return image;
  } catch (const std::bad_alloc&) {
    return ImageError::kInsufficientMemory;
  }
}

}  // namespace tsl::images
