// Our decoders against ImageMagick: fixtures are made at test time by ImageMagick, decoded
// by both, and the pixels compared (exactly, JPEG within a small tolerance).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "runtime/images/decoders.h"
#include "runtime/images/dib.h"
#include "runtime/images/gif_image.h"
#include "runtime/images/image_registry.h"
#include "runtime/images/tests/test_support.h"

namespace tsl::images::testing {
namespace {

class Differential : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/tsl-image-diff-XXXXXX";
    s_dir = mkdtemp(tmpl);
    // A colourful, deterministic source picture with an odd size (row padding matters).
    Convert("-size 37x23 -seed 7 plasma:fractal -blur 0x1 " + Path("src.png"));
    Convert("-size 37x23 -seed 7 plasma:fractal -alpha set -channel A -fx 'i/w' +channel " +
            Path("alpha.png"));
  }
  static void TearDownTestSuite() { std::system(("rm -rf " + s_dir).c_str()); }
  static std::string Path(const std::string& name) { return s_dir + "/" + name; }
  static void Convert(const std::string& args) {
    std::string cmd = std::string(TSL_CONVERT) + " " + args + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  // ImageMagick's reading of a file: RGBA bytes, top row first.
  static std::vector<std::uint32_t> Reference(const std::string& input, const std::string& base, int& w,
                                              int& h) {
    std::string raw = base + ".rgba";
    Convert(input + " -depth 8 rgba:" + raw);
    std::string dims = base + ".txt";
    Convert(input + " -format '%w %h' info:" + dims);
    Bytes d = ReadFileBytes(dims);
    std::sscanf(std::string(d.begin(), d.end()).c_str(), "%d %d", &w, &h);
    Bytes px = ReadFileBytes(raw);
    std::vector<std::uint32_t> out(px.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = (static_cast<std::uint32_t>(px[4 * i + 3]) << 24) | (px[4 * i] << 16) | (px[4 * i + 1] << 8) |
               px[4 * i + 2];
    return out;
  }
  static inline std::string s_dir;
};

int MaxDifference(std::uint32_t a, std::uint32_t b, bool alpha) {
  int worst = 0;
  for (int shift = 0; shift < (alpha ? 32 : 24); shift += 8)
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)));
  return worst;
}

struct Case {
  const char* file;
  const char* source;  // src.png or alpha.png
  const char* options;
  int tolerance;
  bool alpha;  // compare alpha too
};

const Case kCases[] = {
    {"rgb24.bmp", "src.png", "-type TrueColor BMP3:", 0, false},
    {"pal8.bmp", "src.png", "-colors 200 -type Palette BMP3:", 0, false},
    {"pal4.bmp", "src.png", "-colors 16 -type Palette BMP3:", 0, false},
    {"mono.bmp", "src.png", "-monochrome BMP3:", 0, false},
    {"rle8.bmp", "src.png", "-colors 60 -type Palette -compress RLE BMP3:", 0, false},
    {"core24.bmp", "src.png", "-type TrueColor BMP2:", 0, false},
    {"v5_32.bmp", "alpha.png", "-type TrueColorAlpha BMP:", 0, false},
    {"rgb565.bmp", "src.png", "-define bmp:subtype=RGB565 BMP:", 0, false},
    {"pal8.pcx", "src.png", "-colors 200 -type Palette ", 0, false},
    {"rgb.pcx", "src.png", "-type TrueColor ", 0, false},
    {"pal.gif", "src.png", "-colors 100 ", 0, false},
    {"base.jpg", "src.png", "-quality 85 ", 2, false},
    {"prog.jpg", "src.png", "-quality 70 -interlace Plane ", 2, false},
    {"grey.jpg", "src.png", "-colorspace Gray -quality 90 ", 2, false},
    {"sub444.jpg", "src.png", "-sampling-factor 1x1 -quality 95 ", 2, false},
    {"grey1.png", "src.png", "-colorspace Gray -depth 1 -define png:color-type=0 -define png:bit-depth=1 ", 0, false},
    {"grey2.png", "src.png", "-colorspace Gray -depth 2 -define png:color-type=0 -define png:bit-depth=2 ", 0, false},
    {"grey4.png", "src.png", "-colorspace Gray -depth 4 -define png:color-type=0 -define png:bit-depth=4 ", 0, false},
    {"grey8.png", "src.png", "-colorspace Gray -define png:color-type=0 -define png:bit-depth=8 ", 0, false},
    {"grey16.png", "src.png", "-colorspace Gray -depth 16 -define png:color-type=0 -define png:bit-depth=16 ", 1, false},
    {"rgb8.png", "src.png", "PNG24:", 0, false},
    {"rgb16.png", "src.png", "-depth 16 PNG48:", 1, false},
    {"pal8.png", "src.png", "-colors 200 PNG8:", 0, false},
    {"pal4.png", "src.png", "-colors 12 -define png:bit-depth=4 -define png:color-type=3 ", 0, false},
    {"greya8.png", "alpha.png", "-colorspace Gray -define png:color-type=4 -define png:bit-depth=8 ", 0, true},
    {"greya16.png", "alpha.png", "-colorspace Gray -depth 16 -define png:color-type=4 -define png:bit-depth=16 ", 1, true},
    {"rgba8.png", "alpha.png", "PNG32:", 0, true},
    {"rgba16.png", "alpha.png", "-depth 16 PNG64:", 1, true},
    {"trns.png", "src.png", "-colors 50 -transparent-color white -fuzz 20% -transparent '#808080' PNG8:", 0, true},
};

TEST_F(Differential, DecodersAgreeWithImageMagick) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    std::string file = Path(c.file);
    Convert(Path(c.source) + " " + c.options + file);
    int w = 0, h = 0;
    std::vector<std::uint32_t> want = Reference(file, file, w, h);
    Bytes bytes = ReadFileBytes(file);
    ImageRef image(LoadImageFromData(nullptr, bytes.data(), bytes.size(), nullptr, 0));
    ASSERT_TRUE(image) << c.file << " not decoded";
    ASSERT_EQ(image->width(), w);
    ASSERT_EQ(image->height(), h);
    std::vector<std::uint32_t> got;
    ASSERT_TRUE(ImagePixels(*image, got)) << c.file;
    ASSERT_EQ(got.size(), want.size()) << c.file;
    int worst = 0;
    std::size_t where = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      // Fully transparent pixels carry no colour worth comparing.
      if (c.alpha && (want[i] >> 24) == 0) {
        worst = std::max(worst, static_cast<int>(got[i] >> 24));
        continue;
      }
      int d = MaxDifference(got[i], want[i], c.alpha);
      if (d > worst) worst = d, where = i;
    }
    EXPECT_LE(worst, c.tolerance) << "pixel " << where % w << "," << where / w << " ours " << std::hex
                                  << got[where] << " theirs " << want[where];
  }
}

TEST_F(Differential, GifFramesAgreeWithImageMagick) {
  // Three frames of different sizes and places, the second with a transparent colour.
  std::string file = Path("anim.gif");
  Convert("-size 40x30 xc:navy " + Path("f0.png"));
  Convert("-size 20x10 xc:red -fill yellow -draw 'rectangle 2,2 8,6' " + Path("f1.png"));
  Convert("-size 13x17 xc:lime -fill white -draw 'circle 6,8 6,3' " + Path("f2.png"));
  Convert("-delay 5 " + Path("f0.png") + " \\( " + Path("f1.png") + " -repage 40x30+10+5 \\) \\( " +
          Path("f2.png") + " -transparent white -repage 40x30+27+13 \\) -loop 2 " + file);
  Bytes bytes = ReadFileBytes(file);
  ImageRef image(LoadImageFromData(nullptr, bytes.data(), bytes.size(), nullptr, 0));
  ASSERT_TRUE(image);
  auto* gif = dynamic_cast<GifImage*>(image.get());
  ASSERT_NE(gif, nullptr);
  int n = 0;
  for (const GifRecord& rec : gif->records()) {
    if (!rec.is_frame) continue;
    SCOPED_TRACE(n);
    std::string frame = file + "[" + std::to_string(n) + "]";
    int w = 0, h = 0;
    std::vector<std::uint32_t> want =
        Reference("'" + frame + "' +repage", file + std::to_string(n), w, h);
    const GifFrame& f = rec.frame;
    ASSERT_EQ(f.frame_width, w);
    ASSERT_EQ(f.frame_height, h);
    std::vector<std::uint32_t> got = BufferPixels(*f.bitmap, false);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint32_t theirs = want[static_cast<std::size_t>(y) * w + x];
        if ((theirs >> 24) == 0) {
          EXPECT_EQ(f.bitmap->Row(f.top + y)[f.left + x], f.transparent_index);
          continue;
        }
        ASSERT_EQ(got[static_cast<std::size_t>(f.top + y) * gif->width() + f.left + x] & 0xFFFFFF,
                  theirs & 0xFFFFFF)
            << x << "," << y;
      }
    ++n;
  }
  EXPECT_EQ(n, 3);
}

}  // namespace
}  // namespace tsl::images::testing
