// The pixel buffer (portable): an information header with its colour table and bottom-up
// pixel rows, used for decoding, composition, masks and alpha drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tsl::images {

enum PixelFlag : std::uint16_t {
  kHasAlpha = 0x02,        // some pixel has a non-zero alpha byte (as its decoder found)
  kNoAlpha = 0x04,         // no pixel has
  kPremultiplied = 0x08,   // colours have been multiplied by their alpha
};

class PixelBuffer {
 public:
  // A zero-filled buffer of this size and depth (1, 4, 8, 24 or 32 bits), or null when
  // the size is outside the decoding limits. Throws std::bad_alloc when memory runs out.
  static std::unique_ptr<PixelBuffer> Create(int width, int height, int bits_per_pixel);

  int width() const { return m_width; }
  int height() const { return m_height; }
  int bits_per_pixel() const { return m_bpp; }
  std::size_t stride() const { return m_stride; }
  std::uint16_t pixel_flags() const { return m_flags; }
  void set_pixel_flags(std::uint16_t f) { m_flags = f; }

  // The 40-byte information header followed by the colour table, as GDI takes it.
  const std::uint8_t* info() const { return m_info.data(); }
  std::uint8_t* bits() { return m_bits.data(); }
  const std::uint8_t* bits() const { return m_bits.data(); }
  std::size_t bits_size() const { return m_bits.size(); }
  // Row r counted from the top.
  std::uint8_t* Row(int r) { return m_bits.data() + static_cast<std::size_t>(m_height - 1 - r) * m_stride; }
  const std::uint8_t* Row(int r) const {
    return m_bits.data() + static_cast<std::size_t>(m_height - 1 - r) * m_stride;
  }

  // Colour table entries as 0x00RRGGBB; at most 2^bits_per_pixel.
  void SetColourTable(const std::uint32_t* colours, std::size_t count);
  std::size_t colour_count() const { return (m_info.size() - 40) / 4; }
  std::uint32_t Colour(std::size_t i) const;
  void SetResolution(std::int32_t x_ppm, std::int32_t y_ppm);

  // 32-bit buffers: multiplies the colours by their alpha, once.
  void Premultiply();
  // 8-bit buffers: a 1-bit mask of the same size whose bit is 1 where the pixel equals
  // the index (white in the mask's colour table), 0 elsewhere.
  std::unique_ptr<PixelBuffer> MakeMask(int transparent_index) const;

 private:
  PixelBuffer() = default;
  int m_width = 0, m_height = 0, m_bpp = 0;
  std::size_t m_stride = 0;
  std::uint16_t m_flags = 0;
  std::vector<std::uint8_t> m_info;
  std::vector<std::uint8_t> m_bits;
};

}  // namespace tsl::images
