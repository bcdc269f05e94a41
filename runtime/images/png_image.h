// The PNG image (portable): a 32-bit blue-green-red-alpha pixel buffer decoded by libpng,
// drawn opaque or blended with its alpha.
#pragma once

#include <memory>

#include "runtime/images/image.h"
#include "runtime/images/pixel_buffer.h"

namespace tsl::images {

class PngImage : public Image {
 public:
  PngImage(std::unique_ptr<PixelBuffer> pixels, bool has_alpha_channel);

  const PixelBuffer* pixels() const { return m_pixels.get(); }
  // The file carries alpha (an alpha channel or a transparent colour).
  bool has_alpha_channel() const { return m_alpha; }
  // Every pixel is fully opaque (always true without an alpha channel).
  bool opaque() const { return m_opaque; }

  const char* Extension() const override { return ".png"; }
  DrawKind Kind() const override { return DrawKind::kBitmap; }
  bool CoversRectangle() const override { return !is_empty() && m_opaque; }
  bool CopyToClipboard(ClipboardTarget& target) override;
  void Draw(DrawSurface& surface, const Rect& dst) override;

 protected:
  ~PngImage() override = default;

 private:
  std::unique_ptr<PixelBuffer> m_pixels;
  bool m_alpha;
  bool m_opaque;
};

}  // namespace tsl::images
