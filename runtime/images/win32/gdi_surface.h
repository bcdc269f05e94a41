// Drawing images with GDI (Win32): the draw surface over a device context, and the
// routine the controls use to draw an image into a rectangle with a layout and effect.
#pragma once

#include "runtime/core/win32/windows_api.h"
#include "runtime/images/image.h"

namespace tsl::images::win32 {

class GdiSurface final : public DrawSurface {
 public:
  explicit GdiSurface(HDC dc) : m_dc(dc) {}
  HDC dc() const { return m_dc; }
  void StretchDib(const std::uint8_t* info, const std::uint8_t* bits, const Rect& dst) override;
  void StretchDibMasked(const std::uint8_t* info, const std::uint8_t* bits, const PixelBuffer& mask,
                        const Rect& dst) override;
  void AlphaBlend(const PixelBuffer& pixels, const Rect& dst) override;

 private:
  HDC m_dc;
};

enum class ImageLayout : int { kFill = 0, kCentred = 1, kTiled = 2 };
enum class ImageEffect : int { kNone = 0, kLightened = 1, kGrey = 2, kBrightnessContrast = 3 };

struct DrawOptions {
  ImageLayout layout = ImageLayout::kFill;
  ImageEffect effect = ImageEffect::kNone;
  bool own_size = false;   // kFill places the picture at its own size at the top left
  int brightness = 0;      // kBrightnessContrast: -100..100
  int contrast = 0;        // kBrightnessContrast: -100..100
};

// Draws the image into the rectangle. Animated images play on enabled controls and rest
// on their first frame when drawn lightened. All image drawing is serialised by one lock.
void DrawImage(HDC dc, Image& image, const RECT& rect, const DrawOptions& options = {});

// Operation 3: a device-dependent bitmap of the picture at its size; for metafiles the
// monochrome mask of what they draw (MakeMaskByPlaying), for pictures drawn through a
// transparency mask (GIF) that mask (MakeMaskBitmap). Null when the image has no
// picture. The caller deletes it.
HBITMAP MakeImageBitmap(HDC dc, Image& image);
// A device-dependent bitmap of the picture drawn onto white at its size, whatever its
// kind (the bitmap of a drawing descriptor). Null without a picture; the caller deletes it.
HBITMAP MakePictureBitmap(HDC dc, Image& image);

}  // namespace tsl::images::win32
