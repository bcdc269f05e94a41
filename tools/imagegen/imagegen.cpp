// imagegen: draws the program's pictures and writes them as BMP, ICO and JPEG files
// (host tool). Text is rendered with FreeType in monochrome, that is without any font
// smoothing, which is what the comparison picture "X6Font.jpg" is meant to show.
//   imagegen OUTDIR [FONT_DIR]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>

#include "runtime/images/byte_reader.h"
#include "runtime/images/dib.h"

namespace {

using tsl::images::StoreU16;
using tsl::images::StoreU32;

// Channels are ints in 0..255, and alpha defaults to opaque, so a three-value initialiser such as
// {212, 208, 200} is opaque. Only kClear sets alpha 0, and WriteIco turns alpha 0 into a set
// AND-mask bit.
struct Colour {
  int r, g, b, a = 255;
};

// An RGBA canvas with the few drawing operations the pictures need.
class Canvas {
 public:
  // Pixels are kept row-major with the top row first, at index y*w+x. Every pixel starts as fill,
  // so a canvas built with kClear begins fully transparent.
  Canvas(int w, int h, Colour fill) : w(w), h(h), px(static_cast<std::size_t>(w) * h, fill) {}
  void Put(int x, int y, Colour c) {
    // Put clips without a word: writes outside the canvas are dropped, so glyphs, discs and lines
    // may overhang the edges and callers need no checks.
    if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<std::size_t>(y) * w + x] = c;
  }
  // At does no bounds check, unlike Put; the writers below only ask for x in 0..w-1 and y in
  // 0..h-1.
  Colour At(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
  // The rectangle is half-open, covering x0..x1-1 and y0..y1-1; an empty or inverted range draws
  // nothing.
  void Fill(int x0, int y0, int x1, int y1, Colour c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Put(x, y, c);
  }
  // The outline is of the same half-open rectangle, so the right and bottom lines fall at x1-1 and
  // y1-1.
  void Frame(int x0, int y0, int x1, int y1, Colour c) {
    for (int x = x0; x < x1; ++x) Put(x, y0, c), Put(x, y1 - 1, c);
    for (int y = y0; y < y1; ++y) Put(x0, y, c), Put(x1 - 1, y, c);
  }
  // A sunken edge of the classic look: dark above and left, light below and right.
  void Sunken(int x0, int y0, int x1, int y1) {
    Fill(x0, y0, x1, y1, {255, 255, 255});
    for (int x = x0; x < x1; ++x) Put(x, y0, {128, 128, 128}), Put(x, y1 - 1, {255, 255, 255});
    for (int y = y0; y < y1; ++y) Put(x0, y, {128, 128, 128}), Put(x1 - 1, y, {255, 255, 255});
    // The inner ring sits one pixel inside the outer one to make the two-pixel bevel. It has to
    // come after the fill and the outer ring, because later Puts overwrite earlier ones where they
    // meet.
    for (int x = x0 + 1; x < x1 - 1; ++x) Put(x, y0 + 1, {64, 64, 64}), Put(x, y1 - 2, {212, 208, 200});
    for (int y = y0 + 1; y < y1 - 1; ++y) Put(x0 + 1, y, {64, 64, 64}), Put(x1 - 2, y, {212, 208, 200});
  }
  // Mirrors Sunken on a face-coloured fill: white outer edge at top and left, dark outer edge at
  // bottom and right, and an inner grey shadow only at bottom and right.
  void Raised(int x0, int y0, int x1, int y1) {
    Fill(x0, y0, x1, y1, {212, 208, 200});
    for (int x = x0; x < x1; ++x) Put(x, y0, {255, 255, 255}), Put(x, y1 - 1, {64, 64, 64});
    for (int y = y0; y < y1; ++y) Put(x0, y, {255, 255, 255}), Put(x1 - 1, y, {64, 64, 64});
    for (int x = x0 + 1; x < x1 - 1; ++x) Put(x, y1 - 2, {128, 128, 128});
    for (int y = y0 + 1; y < y1 - 1; ++y) Put(x1 - 2, y, {128, 128, 128});
  }
  void HorizontalGradient(int x0, int y0, int x1, int y1, Colour a, Colour b) {
    for (int x = x0; x < x1; ++x) {
      // t runs from 0 at x0 to exactly 1 at x1-1, so both end colours appear; for example x0=3,
      // x1=8 gives t = 0, .25, .5, .75, 1. A one-column band uses t=0 instead of dividing by zero,
      // and the int casts truncate each channel.
      double t = x1 - x0 > 1 ? double(x - x0) / (x1 - x0 - 1) : 0;
      Colour c{int(a.r + (b.r - a.r) * t), int(a.g + (b.g - a.g) * t), int(a.b + (b.b - a.b) * t)};
      for (int y = y0; y < y1; ++y) Put(x, y, c);
    }
  }
  // Each pixel centre (x+0.5, y+0.5) is tested against the radius over the whole canvas, with no
  // antialiasing: a pixel is either fully coloured or left untouched.
  void Disc(double cx, double cy, double radius, Colour c) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius) Put(x, y, c);
  }
  void ThickLine(double x0, double y0, double x1, double y1, double width, Colour c) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double px_ = x + 0.5, py = y + 0.5, dx = x1 - x0, dy = y1 - y0;
        // t is where the pixel centre projects onto the segment. Clamping it to [0,1] makes the
        // nearest point lie on the segment, so the ends come out as round caps of radius width/2.
        double t = ((px_ - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy);
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        if (std::hypot(px_ - (x0 + t * dx), py - (y0 + t * dy)) <= width / 2) Put(x, y, c);
      }
  }
  int w, h;
  std::vector<Colour> px;
};

// Monochrome text: every pixel is either the colour or untouched.
class Font {
 public:
  // Any failure to open the font ends the process with status 1, so callers never hold a
  // half-built Font. The width argument 0 makes FreeType use the pixel height for the width as
  // well.
  Font(FT_Library lib, const std::string& path, int pixels) {
    if (FT_New_Face(lib, path.c_str(), 0, &m_face)) {
      std::fprintf(stderr, "imagegen: cannot open font %s\n", path.c_str());
      std::exit(1);
    }
    FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixels));
  }
  ~Font() { FT_Done_Face(m_face); }
  // Sums the horizontal advances, which FreeType gives in 26.6 fixed point; >>6 drops the
  // fraction, so 640 becomes 10 pixels. A character that fails to load adds nothing, matching
  // Draw, which skips it too.
  int Width(const std::string& text) const {
    int x = 0;
    for (unsigned char ch : text) {
      if (FT_Load_Char(m_face, ch, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO)) continue;
      x += static_cast<int>(m_face->glyph->advance.x >> 6);
    }
    return x;
  }
  // The ascender in whole pixels, taken from the size metrics (26.6). Draw uses it to turn a
  // top-of-line y into a baseline.
  int Ascent() const { return static_cast<int>(m_face->size->metrics.ascender >> 6); }
  // Draws with the top of the line at y.
  void Draw(Canvas& c, int x, int y, const std::string& text, Colour colour) const {
    const int baseline = y + Ascent();
    for (unsigned char ch : text) {
      if (FT_Load_Char(m_face, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)) continue;
      FT_GlyphSlot g = m_face->glyph;
      const FT_Bitmap& b = g->bitmap;
      // A mono bitmap packs 8 pixels per byte, most significant bit first, with rows pitch bytes
      // apart; column 10 is bit 0x80>>2 = 0x20 of byte 1. Each pixel is placed bitmap_left to the
      // right of the pen and bitmap_top above the baseline.
      for (unsigned row = 0; row < b.rows; ++row)
        for (unsigned col = 0; col < b.width; ++col)
          if (b.buffer[row * b.pitch + col / 8] & (0x80 >> (col % 8)))
            c.Put(x + g->bitmap_left + static_cast<int>(col), baseline - g->bitmap_top + static_cast<int>(row), colour);
      // The advance is truncated per glyph exactly as in Width, so the text ends where Width said
      // it would and centring by Width lines up.
      x += static_cast<int>(g->advance.x >> 6);
    }
  }

 private:
  FT_Face m_face = nullptr;
};

// A failed open, a short write or a failing fclose ends the process with status 1. On success the
// path and byte count are printed to stdout.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f)) {
    std::fprintf(stderr, "imagegen: cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::printf("imagegen: %s (%zu bytes)\n", path.c_str(), bytes.size());
}

// Pixels are written blue, green, red, as a 24-bit DIB row expects, and alpha is dropped. DibRow
// decides which buffer row holds canvas row y and how rows are padded.
void WriteBmp(const std::string& path, const Canvas& c) {
  std::vector<std::uint8_t> dib = tsl::images::BuildDib(c.w, c.h, 24);
  for (int y = 0; y < c.h; ++y) {
    std::uint8_t* row = tsl::images::DibRow(dib, y);
    for (int x = 0; x < c.w; ++x) {
      Colour p = c.At(x, y);
      row[3 * x] = static_cast<std::uint8_t>(p.b), row[3 * x + 1] = static_cast<std::uint8_t>(p.g),
      row[3 * x + 2] = static_cast<std::uint8_t>(p.r);
    }
  }
  WriteFile(path, dib);
}

// An icon file of 32-bit images with their AND masks (1 where alpha is 0).
void WriteIco(const std::string& path, const std::vector<const Canvas*>& sizes) {
  // The icon directory is a 6-byte header (reserved 0, type 1, count) followed by one 16-byte
  // entry per image. The images are appended after it, so with two sizes the first image starts at
  // byte 38.
  std::vector<std::uint8_t> out(6 + 16 * sizes.size(), 0);
  StoreU16(&out[2], 1);
  StoreU16(&out[4], static_cast<std::uint32_t>(sizes.size()));
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const Canvas& c = *sizes[i];
    // AND-mask rows are padded to whole 32-bit words: widths 16 and 32 both give 4 bytes, and 33
    // would give 8.
    const std::size_t mask_stride = ((c.w + 31) / 32) * 4;
    // A 40-byte info header, then BGRA pixels, then the mask. The buffer is zero-filled, so the
    // unset header fields stay 0 and every mask bit starts opaque.
    std::vector<std::uint8_t> img(40 + static_cast<std::size_t>(c.w) * c.h * 4 + mask_stride * c.h, 0);
    StoreU32(&img[0], 40);
    StoreU32(&img[4], static_cast<std::uint32_t>(c.w));
    // The height field counts the colour image and the AND mask together, so it holds twice the
    // icon height.
    StoreU32(&img[8], static_cast<std::uint32_t>(2 * c.h));
    StoreU16(&img[12], 1);
    StoreU16(&img[14], 32);
    // The image size field counts pixel and mask bytes but not the 40-byte header.
    StoreU32(&img[20], static_cast<std::uint32_t>(img.size() - 40));
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        // Icon rows are stored bottom-up, so output row y takes canvas row h-1-y.
        Colour p = c.At(x, c.h - 1 - y);
        std::uint8_t* q = &img[40 + (static_cast<std::size_t>(y) * c.w + x) * 4];
        q[0] = static_cast<std::uint8_t>(p.b), q[1] = static_cast<std::uint8_t>(p.g), q[2] = static_cast<std::uint8_t>(p.r),
        q[3] = static_cast<std::uint8_t>(p.a);
        // The mask bit for x is 0x80>>(x%8) in byte x/8 of the mask row; x=10 sets 0x20 in byte 1.
        if (p.a == 0) img[40 + static_cast<std::size_t>(c.w) * c.h * 4 + y * mask_stride + x / 8] |= 0x80 >> (x % 8);
      }
    std::uint8_t* e = &out[6 + 16 * i];
    // Width and height take one byte each, and the colour-count and reserved bytes stay 0.
    e[0] = static_cast<std::uint8_t>(c.w), e[1] = static_cast<std::uint8_t>(c.h);
    StoreU16(e + 4, 1);
    StoreU16(e + 6, 32);
    StoreU32(e + 8, static_cast<std::uint32_t>(img.size()));
    // The offset is out.size() before the insert below, which is where this image will start,
    // because every earlier image has already been appended.
    StoreU32(e + 12, static_cast<std::uint32_t>(out.size()));
    out.insert(out.end(), img.begin(), img.end());
  }
  WriteFile(path, out);
}

// libjpeg allocates and grows the output buffer through jpeg_mem_dest; it is copied into the file
// and then released with free. Errors go to jpeg_std_error's handler, which ends the process.
void WriteJpeg(const std::string& path, const Canvas& c, int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = static_cast<JDIMENSION>(c.w);
  cinfo.image_height = static_cast<JDIMENSION>(c.h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so it must follow the four assignments above. The
  // quality and sampling changes must follow it, because it resets them.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  // Full-resolution colour keeps the one-pixel strokes of unsmoothed text legible.
  for (int i = 0; i < cinfo.num_components; ++i) cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(c.w) * 3);
  // jpeg_write_scanlines advances next_scanline, so rows are fed top first, one at a time, each
  // converted from RGBA to packed RGB.
  while (cinfo.next_scanline < cinfo.image_height) {
    for (int x = 0; x < c.w; ++x) {
      Colour p = c.At(x, static_cast<int>(cinfo.next_scanline));
      row[3 * x] = static_cast<JSAMPLE>(p.r), row[3 * x + 1] = static_cast<JSAMPLE>(p.g), row[3 * x + 2] = static_cast<JSAMPLE>(p.b);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  WriteFile(path, std::vector<std::uint8_t>(mem, mem + size));
  std::free(mem);
  jpeg_destroy_compress(&cinfo);
}

constexpr Colour kFace{212, 208, 200};
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{255, 255, 255};
// The only colour with alpha 0: icon canvases start with it, and any pixel still clear becomes
// transparent with its AND-mask bit set.
constexpr Colour kClear{0, 0, 0, 0};

// The application icon: a blue tile with a white G and a small coloured glyph bar.
Canvas AppIcon(FT_Library lib, const std::string& bold, int s) {
  Canvas c(s, s, kClear);
  const int r = s / 5;
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      // dx and dy measure how far a pixel lies outside a square inset by r on each side, and are
      // zero inside it, so the test keeps a square with corners rounded at radius r. With s=32,
      // r=6, pixel (0,0) has dx=dy=6 and 72 > 36, so it stays clear.
      int dx = std::max({r - x, x - (s - 1 - r), 0}), dy = std::max({r - y, y - (s - 1 - r), 0});
      // Red rises from 30 toward 90 and green from 80 toward 140 down the tile, while blue stays
      // at 200.
      if (dx * dx + dy * dy <= r * r) c.Put(x, y, {int(30 + 60.0 * y / s), int(80 + 60.0 * y / s), 200});
    }
  Font f(lib, bold, s * 3 / 4);
  int tw = f.Width("G");
  // The G is centred horizontally by its advance width; with integer division its y is 0 for both
  // sizes main builds (16/12-16/16 and 32/12-32/16).
  f.Draw(c, (s - tw) / 2, s / 12 - s / 16, "G", kWhite);
  // The bar spans s/5 to s-s/5 and starts s/5 above the bottom, at least one pixel tall: s=16
  // fills x 3..12 on row 13, and s=32 fills x 6..25 on rows 26..27.
  c.Fill(s / 5, s - s / 5, s - s / 5, s - s / 5 + std::max(1, s / 16), {255, 200, 40});
  return c;
}

// The close icon: a red disc with a white cross.
Canvas CloseIcon(int s) {
  Canvas c(s, s, kClear);
  // A radius half a pixel under s/2 keeps the disc inside the canvas.
  c.Disc(s / 2.0, s / 2.0, s / 2.0 - 0.5, {200, 40, 40});
  // The cross runs between 30% and 70% of the side, with a stroke s/8 wide but never below 1.5;
  // s=16 gives ends at 4.8 and 11.2 and width 2.
  double m = s * 0.3, w = std::max(1.5, s / 8.0);
  c.ThickLine(m, m, s - m, s - m, w, kWhite);
  c.ThickLine(s - m, m, m, s - m, w, kWhite);
  return c;
}

// The "Entry & Text Control" window as the older runtime drew it: no font smoothing.
Canvas ComparisonPicture(FT_Library lib, const std::string& regular, const std::string& bold) {
  Font caption(lib, bold, 12), text(lib, regular, 11), entry(lib, regular, 13);
  const char* groups[4] = {"Default", "Transparent", "Flat", "Transparent - Flat - Boxed Off"};
  // The window is wide enough for the controls of both columns and for the longest
  // group title of the right-hand column, inside the frame.
  constexpr int kColumn = 139, kMargin = 8;
  int W = 286;
  // W starts at 286 and grows only when a right-column title (groups 1 and 3) would pass the
  // margin; a title 140 pixels wide needs 8+139+140+8 = 295.
  for (int g = 1; g < 4; g += 2) W = std::max(W, kMargin + kColumn + text.Width(groups[g]) + kMargin);
  const int H = 176;
  Canvas c(W, H, kFace);
  c.Raised(0, 0, W, H);
  c.HorizontalGradient(3, 3, W - 3, 21, {10, 36, 106}, {166, 202, 240});
  caption.Draw(c, 7, 5, "Entry & Text Control", kWhite);
  // Three 14x14 caption buttons spaced 17 pixels from the right; i=0 covers x W-19 to W-6.
  for (int i = 0; i < 3; ++i) c.Raised(W - 19 - 17 * i, 5, W - 5 - 17 * i, 19);
  for (int g = 0; g < 4; ++g) {
    // The groups fill a 2x2 grid: g%2 picks a column 139 pixels over and g/2 a row 70 pixels down,
    // so g=3 starts at (147, 96).
    const int x0 = kMargin + (g % 2) * kColumn, y0 = 26 + (g / 2) * 70;
    text.Draw(c, x0, y0, groups[g], {0, 0, 128});
    text.Draw(c, x0, y0 + 16, "Entry control:", kBlack);
    // The first two groups get sunken entry boxes; the flat ones get a grey one-pixel frame around
    // white.
    if (g < 2) c.Sunken(x0 + 68, y0 + 14, x0 + 134, y0 + 31);
    else c.Frame(x0 + 68, y0 + 14, x0 + 134, y0 + 31, {128, 128, 128}), c.Fill(x0 + 69, y0 + 15, x0 + 133, y0 + 30, kWhite);
    entry.Draw(c, x0 + 71, y0 + 15, "Tahoma 10", kBlack);
    text.Draw(c, x0, y0 + 38, "Text control:", kBlack);
    // Group 3 has boxing turned off, so its text control is face colour with no border; group 2 is
    // framed flat, and groups 0 and 1 are sunken.
    if (g == 3) c.Fill(x0 + 68, y0 + 36, x0 + 134, y0 + 64, kFace);
    else if (g == 2) c.Frame(x0 + 68, y0 + 36, x0 + 134, y0 + 64, {128, 128, 128}), c.Fill(x0 + 69, y0 + 37, x0 + 133, y0 + 63, kWhite);
    else c.Sunken(x0 + 68, y0 + 36, x0 + 134, y0 + 64);
  }
  return c;
}

Canvas Wallpaper(FT_Library lib, const std::string& regular, const std::string& bold) {
  Canvas c(240, 120, kWhite);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      // t grows along the diagonal from 0 at the top-left to about 0.99 at the bottom-right
      // ((239+119)/360).
      double t = (x + y) / double(c.w + c.h);
      c.Put(x, y, {int(235 - 40 * t), int(240 - 30 * t), int(250 - 10 * t)});
    }
  Font big(lib, bold, 34), small(lib, regular, 12);
  big.Draw(c, (c.w - big.Width("Glyphshow")) / 2, 26, "Glyphshow", {30, 70, 160});
  small.Draw(c, (c.w - small.Width("Clear Type Font Example")) / 2, 74, "Clear Type Font Example", {80, 80, 110});
  return c;
}

Canvas Banner(FT_Library lib, const std::string& bold) {
  Canvas c(280, 34, kWhite);
  c.HorizontalGradient(0, 0, c.w, c.h, {20, 40, 110}, {60, 140, 200});
  // Five bars 3 pixels wide at 6-pixel steps fill x 8..34 on rows 8..25, left of the text at x 46.
  for (int i = 0; i < 5; ++i) c.Fill(8 + 6 * i, 8, 11 + 6 * i, 26, {255, 200, 40});
  Font f(lib, bold, 18);
  f.Draw(c, 46, 6, "Tessel Runtime", kWhite);
  return c;
}

Canvas SmallLogo(FT_Library lib, const std::string& bold) {
  // Drawn on an opaque face background, since the JPEG writer drops alpha.
  Canvas c(64, 64, kFace);
  c.Disc(32, 32, 30, {30, 70, 160});
  c.Disc(32, 32, 24, {60, 130, 210});
  Font f(lib, bold, 40);
  f.Draw(c, (64 - f.Width("T")) / 2, 6, "T", kWhite);
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  // Bad usage exits 2; FreeType start-up, a font that will not open or a failed write exits 1.
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: imagegen OUTDIR [FONT_DIR]\n");
    return 2;
  }
  const std::string out = argv[1];
  const std::string fonts = argc == 3 ? argv[2] : "/usr/share/fonts/truetype/liberation";
  const std::string regular = fonts + "/LiberationSans-Regular.ttf", bold = fonts + "/LiberationSans-Bold.ttf";
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) return 1;
  {
    // Each icon file holds the 16-pixel image first and the 32-pixel one second.
    Canvas a16 = AppIcon(lib, bold, 16), a32 = AppIcon(lib, bold, 32);
    WriteIco(out + "/X7.ico", {&a16, &a32});
    Canvas c16 = CloseIcon(16), c32 = CloseIcon(32);
    WriteIco(out + "/waclose.ico", {&c16, &c32});
    WriteBmp(out + "/NewLogo.bmp", Wallpaper(lib, regular, bold));
    WriteBmp(out + "/banner.bmp", Banner(lib, bold));
    WriteJpeg(out + "/ov_small.jpg", SmallLogo(lib, bold), 90);
    WriteJpeg(out + "/X6Font.jpg", ComparisonPicture(lib, regular, bold), 92);
  }
  // Every Font closes its face when its drawing function returns, so all faces are done before the
  // library is shut down.
  FT_Done_FreeType(lib);
  return 0;
}
