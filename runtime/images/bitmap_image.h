// The bitmap image (portable): a picture in BMP-file layout, either the image's kept
// bytes (BMP files, drawn without a copy) or a bitmap a decoder made.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/images/dib.h"
#include "runtime/images/image.h"

namespace tsl::images {

class BitmapImage : public Image {
 public:
  // A picture made by a decoder (BMP-file layout, see BuildDib), or none: the picture is
  // then the image's kept bytes, which must be BMP data.
  explicit BitmapImage(std::vector<std::uint8_t> dib, const char* extension);

  // The picture's bytes (the decoder's bitmap, else the kept data) and a validated view.
  const std::uint8_t* picture() const;
  std::size_t picture_size() const;
  std::optional<DibView> View() const;
  bool has_dib() const { return !m_dib.empty(); }
  bool size_known() const { return m_size_known; }
  // 25: takes width and height from the picture's information header.
  void TakeSizeFromHeader();
  // The system decodes run-length pixel data as far as the header's image size says.
  // When that size is 0 or more than the bytes present, the picture becomes a private
  // copy whose header gives the real size, so drawing, the device bitmap and the
  // clipboard never read past the kept bytes. False only when memory runs out.
  bool BoundRunLengthSize();

  // The palette the picture was adapted to (0x00RRGGBB), empty when none.
  const std::vector<std::uint32_t>& palette() const { return m_palette; }

  const char* Extension() const override { return m_extension; }
  bool PushBytes() override;
  bool PushBytesHandle() override;
  DrawKind Kind() const override { return DrawKind::kBitmap; }
  void AdaptToColours(std::uint32_t text, std::uint32_t background) override;
  void AdaptToPalette(const std::vector<std::uint32_t>& palette) override;
  // AdaptToPalette without posting: throws std::bad_alloc when memory runs out (for the
  // decoder, which reports that to its caller instead).
  void AdaptToPaletteQuietly(const std::vector<std::uint32_t>& palette);
  bool CopyToClipboard(ClipboardTarget& target) override;
  Image* Rotate(int angle) override;
  int Rotation() const override { return m_rotation; }
  bool DrawsFromData() const override { return true; }
  void Draw(DrawSurface& surface, const Rect& dst) override;

 protected:
  ~BitmapImage() override = default;

 private:
  // Makes the picture the image's own bitmap (a copy of the kept bytes), so that it can
  // be changed; false when there is no valid picture.
  bool MakePicturePrivate();
  // The same, throwing std::bad_alloc when memory runs out.
  bool CopyPictureIn();

  std::vector<std::uint8_t> m_dib;
  std::vector<std::uint32_t> m_palette;
  const char* m_extension;
  int m_rotation = 0;
  bool m_size_known = false;
};

// Rotates a picture by d tenths of a degree counter-clockwise (900, 1800 or 2700) into a
// new bottom-up bitmap with the same colour table. Depths 1, 8 (plain or RLE), 16, 24 and
// 32 are supported; others answer an empty vector.
std::vector<std::uint8_t> RotateDib(const DibView& dib, int d);

// Converts a picture to 8 bits per pixel with the palette (at most 256 entries,
// 0x00RRGGBB) as its colour table, each pixel taking the nearest palette colour. Answers
// an empty vector for an empty palette or a picture that cannot be read.
std::vector<std::uint8_t> QuantiseDibToPalette(const DibView& dib, const std::vector<std::uint32_t>& palette);

// The index of the palette colour nearest to an 0x00RRGGBB colour (squared distance,
// the first of equals).
std::size_t NearestPaletteEntry(const std::vector<std::uint32_t>& palette, std::uint32_t colour);

// Normalises a rotation difference into 0..3599: positive angles turn counter-clockwise
// and negative ones are taken modulo 3600.
int NormaliseAngle(int angle);

}  // namespace tsl::images
