// tessel image: what the image decoders make of a file (portable).
//   tessel image info FILE                      one JSON object
//   tessel image convert FILE OUT.bmp [--frame N]  the decoded picture as a BMP file
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "runtime/images/bitmap_image.h"
#include "runtime/images/dib.h"
#include "runtime/images/gif_image.h"
#include "runtime/images/image_registry.h"
#include "runtime/images/image_source.h"
#include "runtime/images/png_image.h"
#include "tools/tessel/command.h"

namespace tsl::tessel {
namespace {

using namespace tsl::images;

// GIF frames are advanced without drawing anywhere.
class Nowhere final : public ImageClient, public DrawSurface {
 public:
  // Every callback does nothing. The object serves as both the client and the draw surface, so
  // that a GIF can be stepped without a window.
  void RepaintImage(const Rect*, bool) override {}
  void StretchDib(const std::uint8_t*, const std::uint8_t*, const Rect&) override {}
  void StretchDibMasked(const std::uint8_t*, const std::uint8_t*, const PixelBuffer&, const Rect&) override {}
  void AlphaBlend(const PixelBuffer&, const Rect&) override {}
};

// Reads the file into the caller's bytes. It prints the reason and returns an empty ImageRef when
// the file cannot be read or no decoder accepts the data.
ImageRef Load(const char* path, ImageBytes& bytes) {
  std::uint32_t time = 0;
  if (!ReadWholeFile(path, bytes, &time)) {
    std::fprintf(stderr, "tessel image: cannot read %s\n", path);
    return ImageRef();
  }
  ImageRef image(LoadImageFromData(nullptr, bytes.data, bytes.size, nullptr, kDoNotKeepData));
  if (!image) std::fprintf(stderr, "tessel image: %s is not a picture this runtime decodes\n", path);
  return image;
}

// A GIF counts only the records marked as frames; any other decoder counts as one frame.
int FrameCount(const Image& image) {
  auto* gif = dynamic_cast<const GifImage*>(&image);
  if (!gif) return 1;
  int n = 0;
  for (const GifRecord& r : gif->records()) n += r.is_frame;
  return n;
}

int Info(const char* path) {
  ImageBytes bytes;
  ImageRef image = Load(path, bytes);
  if (!image) return 1;
  // bpp stays 0 and alpha stays false for a decoder other than the three handled, and for a bitmap
  // without a view.
  int bpp = 0;
  bool alpha = false;
  if (auto* png = dynamic_cast<PngImage*>(image.get())) {
    // A PNG's depth is reported from the decoded picture: 32 when it keeps an alpha channel, 24
    // when it does not.
    bpp = png->has_alpha_channel() ? 32 : 24;
    alpha = png->has_alpha_channel();
  } else if (auto* gif = dynamic_cast<GifImage*>(image.get())) {
    bpp = 8;
    // A GIF has alpha when any of its frames has a transparent colour.
    for (const GifRecord& r : gif->records()) alpha |= r.is_frame && r.frame.transparent;
  } else if (auto* bmp = dynamic_cast<BitmapImage*>(image.get())) {
    if (std::optional<DibView> v = bmp->View()) {
      bpp = v->bits_per_pixel;
      // A bitmap counts as having alpha only at 32 bits per pixel, with a header of at least 56
      // bytes so that it carries a fourth mask, and with that mask nonzero.
      alpha = v->bits_per_pixel == 32 && v->header_size >= 56 && v->masks[3] != 0;
    }
  }
  // Skips the first character of the extension text.
  std::string format = image->Extension() + 1;
  std::printf("{\"format\": \"%s\", \"width\": %d, \"height\": %d, \"bits_per_pixel\": %d, \"frames\": %d, "
              "\"has_alpha\": %s}\n",
              format.c_str(), image->width(), image->height(), bpp, FrameCount(*image), alpha ? "true" : "false");
  return 0;
}

// The picture as 0xAARRGGBB pixels; alpha 0 where it is transparent.
bool Pixels(Image& image, int frame, std::vector<std::uint32_t>& out, bool& alpha) {
  alpha = false;
  if (auto* gif = dynamic_cast<GifImage*>(&image)) {
    Nowhere nowhere;
    gif->Attach(&nowhere, nullptr, false);
    gif->Animate(true);
    // Reaching frame N takes N draw-and-tick rounds. For example, frame 2 is two rounds followed
    // by the final draw, which makes the requested frame the shown picture.
    for (int i = 0; i < frame; ++i) {
      gif->Draw(nowhere, {0, 0, 1, 1});
      gif->OnTimer();
    }
    gif->Draw(nowhere, {0, 0, 1, 1});
    const PixelBuffer* pic = gif->shown_picture();
    if (!pic) return false;
    alpha = gif->shows_transparency();
    // width times height is computed in size_t, so large pictures do not overflow int.
    out.assign(static_cast<std::size_t>(pic->width()) * pic->height(), 0);
    for (int y = 0; y < pic->height(); ++y) {
      const std::uint8_t* row = pic->Row(y);
      for (int x = 0; x < pic->width(); ++x) {
        std::uint32_t c;
        bool clear;
        if (pic->bits_per_pixel() == 8) {
          c = pic->Colour(row[x]);
          // An 8-bit pixel is transparent only when the GIF shows transparency and the pixel's
          // index equals the transparent index.
          clear = alpha && row[x] == gif->shown_transparent_index();
        } else {
          // 32-bit canvas pixels are blue, green, red in that order. The fourth byte is not an
          // opacity: when it is nonzero, the pixel is see-through.
          c = row[4 * x] | (row[4 * x + 1] << 8) | (static_cast<std::uint32_t>(row[4 * x + 2]) << 16);
          clear = row[4 * x + 3] != 0;  // the canvas marks see-through pixels
        }
        // Transparent pixels become 0 in every channel; all other pixels are forced fully opaque.
        out[static_cast<std::size_t>(y) * pic->width() + x] = clear ? 0 : 0xFF000000u | c;
      }
    }
    gif->Detach(&nowhere);
    return true;
  }
  // PNG rows hold B, G, R, A bytes. Without an alpha channel, every pixel gets alpha 255.
  if (auto* png = dynamic_cast<PngImage*>(&image)) {
    const PixelBuffer* b = png->pixels();
    if (!b) return false;
    alpha = png->has_alpha_channel();
    out.assign(static_cast<std::size_t>(b->width()) * b->height(), 0);
    for (int y = 0; y < b->height(); ++y) {
      const std::uint8_t* row = b->Row(y);
      for (int x = 0; x < b->width(); ++x)
        out[static_cast<std::size_t>(y) * b->width() + x] =
            (static_cast<std::uint32_t>(alpha ? row[4 * x + 3] : 255) << 24) |
            (static_cast<std::uint32_t>(row[4 * x + 2]) << 16) | (row[4 * x + 1] << 8) | row[4 * x];
    }
    return true;
  }
  if (auto* bmp = dynamic_cast<BitmapImage*>(&image)) {
    std::optional<DibView> v = bmp->View();
    // Bitmap conversion is left to ReadDibPixels. The result is false when the bitmap has no view
    // or the read fails.
    return v && ReadDibPixels(*v, out);
  }
  return false;
}

int Convert(const char* path, const char* out_path, int frame) {
  ImageBytes bytes;
  ImageRef image = Load(path, bytes);
  if (!image) return 1;
  // The frame range comes from FrameCount, so a non-GIF picture accepts only frame 0.
  if (frame < 0 || frame >= FrameCount(*image)) {
    std::fprintf(stderr, "tessel image: %s has no frame %d\n", path, frame);
    return 1;
  }
  std::vector<std::uint32_t> pixels;
  bool alpha = false;
  if (!Pixels(*image, frame, pixels, alpha)) {
    std::fprintf(stderr, "tessel image: %s has no pixels\n", path);
    return 1;
  }
  // The BMP takes the image's own width and height, not the pixel buffer's.
  std::vector<std::uint8_t> bmp = EncodeBmp32(image->width(), image->height(), pixels, alpha);
  std::FILE* f = std::fopen(out_path, "wb");
  if (!f || std::fwrite(bmp.data(), 1, bmp.size(), f) != bmp.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "tessel image: cannot write %s\n", out_path);
    return 1;
  }
  return 0;
}

int RunImage(int argc, char** argv) {
  // info takes exactly FILE; convert takes FILE OUT, or FILE OUT --frame N.
  if (argc == 3 && !std::strcmp(argv[1], "info")) return Info(argv[2]);
  if ((argc == 4 || argc == 6) && !std::strcmp(argv[1], "convert")) {
    int frame = 0;
    if (argc == 6) {
      // A word other than --frame exits 2 without printing the usage line.
      if (std::strcmp(argv[4], "--frame")) return 2;
      char* end = nullptr;
      frame = static_cast<int>(std::strtol(argv[5], &end, 10));
      // Empty or trailing text is refused here; a negative frame passes this check and is refused
      // in Convert.
      if (!*argv[5] || *end) return 2;
    }
    return Convert(argv[2], argv[3], frame);
  }
  std::fprintf(stderr, "usage: tessel image info FILE | tessel image convert FILE OUT.bmp [--frame N]\n");
  return 2;
}

}  // namespace

TESSEL_COMMAND("image", "image info FILE | convert FILE OUT.bmp [--frame N]",
               "what the image decoders make of a picture file", RunImage);

}  // namespace tsl::tessel
