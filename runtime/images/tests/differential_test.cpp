// Our decoders against ImageMagick: fixtures are made at test time by ImageMagick, decoded
// by both, and the pixels compared (exactly, JPEG within a small tolerance).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "runtime/images/byte_reader.h"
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
  // Decodes the file with ours and with ImageMagick and compares every pixel.
  static void Compare(const std::string& file, int tolerance, bool alpha);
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
    // PNG forms whose header kPngHeaders checks.
    {"pal1.png", "src.png", "-colors 2 -define png:bit-depth=1 -define png:color-type=3 PNG8:", 0, false},
    {"pal2.png", "src.png", "-colors 4 -define png:format=png8 -define png:bit-depth=2 ", 0, false},
    {"adam7_rgb.png", "src.png", "-interlace PNG PNG24:", 0, false},
    {"adam7_rgba.png", "alpha.png", "-interlace PNG PNG32:", 0, true},
    {"adam7_pal4.png", "src.png", "-interlace PNG -colors 12 -define png:bit-depth=4 -define png:color-type=3 ", 0,
     false},
    {"adam7_pal1.png", "src.png", "-interlace PNG -colors 2 -define png:bit-depth=1 -define png:color-type=3 PNG8:", 0,
     false},
    {"adam7_grey2.png", "src.png",
     "-interlace PNG -colorspace Gray -depth 2 -define png:color-type=0 -define png:bit-depth=2 ", 0, false},
};

// ImageMagick quietly writes another depth when it dislikes the options; these files must
// have this bit depth, colour type and interlace method.
struct PngHeader {
  const char* file;
  int depth, colour_type, interlace;
};
const PngHeader kPngHeaders[] = {
    {"pal1.png", 1, 3, 0},      {"pal2.png", 2, 3, 0},      {"adam7_rgb.png", 8, 2, 1},
    {"adam7_rgba.png", 8, 6, 1}, {"adam7_pal4.png", 4, 3, 1}, {"adam7_pal1.png", 1, 3, 1},
    {"adam7_grey2.png", 2, 0, 1},
};

TEST_F(Differential, DecodersAgreeWithImageMagick) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    std::string file = Path(c.file);
    Convert(Path(c.source) + " " + c.options + file);
    for (const PngHeader& png : kPngHeaders) {
      if (std::string(png.file) != c.file) continue;
      Bytes b = ReadFileBytes(file);
      ASSERT_GT(b.size(), 28u);
      EXPECT_EQ(b[24], png.depth);
      EXPECT_EQ(b[25], png.colour_type);
      EXPECT_EQ(b[28], png.interlace);
    }
    Compare(file, c.tolerance, c.alpha);
  }
}

// Run-length data as a writer produces it: runs of up to 63 bytes (a count byte of 192 or
// more and the value), bytes below 192 stored as they are.
void PutPcxRuns(Bytes& out, const Bytes& line) {
  for (std::size_t i = 0; i < line.size();) {
    std::size_t n = 1;
    while (i + n < line.size() && n < 63 && line[i + n] == line[i]) ++n;
    if (n > 1 || line[i] >= 192) out.push_back(static_cast<std::uint8_t>(0xC0 | n));
    out.push_back(line[i]);
    i += n;
  }
}

// A 4-bit, one-plane PCX of an odd width (so each row stores an odd byte count and half
// a byte of padding) with its 16 colours in the header.
Bytes FourBitPcx(int w, int h) {
  Bytes f(128, 0);
  f[0] = 10, f[1] = 5, f[2] = 1, f[3] = 4;
  StoreU16(&f[8], static_cast<std::uint32_t>(w - 1));
  StoreU16(&f[10], static_cast<std::uint32_t>(h - 1));
  StoreU16(&f[12], 75), StoreU16(&f[14], 75);
  for (int i = 0; i < 16; ++i) {
    f[16 + 3 * i] = static_cast<std::uint8_t>(i * 16 + 7);
    f[17 + 3 * i] = static_cast<std::uint8_t>(255 - i * 13);
    f[18 + 3 * i] = static_cast<std::uint8_t>((i * 89) & 255);
  }
  f[65] = 1;
  const int line = (w + 1) / 2;
  StoreU16(&f[66], static_cast<std::uint32_t>(line));
  StoreU16(&f[68], 1);
  for (int y = 0; y < h; ++y) {
    Bytes row(static_cast<std::size_t>(line), 0);
    for (int x = 0; x < w; ++x) {
      // Every fifth row is one colour, so long runs occur as well as short ones.
      const int index = y % 5 == 0 ? y % 16 : (x / 3 + y * 7) % 16;
      row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
    }
    if (w % 2) row.back() |= 0x0F;  // padding: no pixel
    PutPcxRuns(f, row);
  }
  return f;
}

// A 4-bit run-length BMP: runs, absolute runs of odd and even length, a delta, ends of
// line and the end of the bitmap.
Bytes Rle4Bmp() {
  std::vector<std::uint32_t> table;
  for (std::uint32_t i = 0; i < 16; ++i) table.push_back((i * 0x10) << 16 | (255 - i * 0x0F) << 8 | (i * 37 & 255));
  Bytes dib = BuildDib(13, 5, 4, table);
  const std::uint8_t codes[] = {
      13, 0x1E, 0, 0,                        // bottom row: 1 E 1 E ...
      0, 5, 0x23, 0x45, 0x60, 0, 8, 0x7A, 0, 0,  // absolute 2 3 4 5 6, then a run of eight 7 A
      4, 0x99, 0, 2, 3, 1, 6, 0xBC, 0, 0,    // 9 9 9 9, a delta right 3 and up 1, B C B C B C
      0, 4, 0xDE, 0xF0, 9, 0x3C,             // top row: absolute D E F 0, a run of nine 3 C
      0, 1};                                 // end of bitmap; pixels skipped by the delta stay 0
  dib.resize(LoadU32(&dib[10]));
  dib.insert(dib.end(), std::begin(codes), std::end(codes));
  StoreU32(&dib[kBmpFileHeaderSize + 16], 2);
  StoreU32(&dib[kBmpFileHeaderSize + 20], sizeof codes);
  StoreU32(&dib[2], static_cast<std::uint32_t>(dib.size()));
  return dib;
}

// Forms ImageMagick reads but does not write: the files are made here, decoded by both.
TEST_F(Differential, HandWrittenFilesAgreeWithImageMagick) {
  struct Written {
    const char* file;
    Bytes bytes;
  } const files[] = {{"pal4.pcx", FourBitPcx(37, 23)}, {"rle4.bmp", Rle4Bmp()}};
  for (const Written& f : files) {
    SCOPED_TRACE(f.file);
    WriteFileBytes(Path(f.file), f.bytes);
    Compare(Path(f.file), 0, false);
  }
}

void Differential::Compare(const std::string& file, int tolerance, bool alpha) {
  int w = 0, h = 0;
  std::vector<std::uint32_t> want = Reference(file, file, w, h);
  Bytes bytes = ReadFileBytes(file);
  ImageRef image(LoadImageFromData(nullptr, bytes.data(), bytes.size(), nullptr, 0));
  ASSERT_TRUE(image) << file << " not decoded";
  ASSERT_EQ(image->width(), w);
  ASSERT_EQ(image->height(), h);
  std::vector<std::uint32_t> got;
  ASSERT_TRUE(ImagePixels(*image, got)) << file;
  ASSERT_EQ(got.size(), want.size()) << file;
  int worst = 0;
  std::size_t where = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    // Fully transparent pixels carry no colour worth comparing.
    if (alpha && (want[i] >> 24) == 0) {
      worst = std::max(worst, static_cast<int>(got[i] >> 24));
      continue;
    }
    int d = MaxDifference(got[i], want[i], alpha);
    if (d > worst) worst = d, where = i;
  }
  EXPECT_LE(worst, tolerance) << "pixel " << where % w << "," << where / w << " ours " << std::hex << got[where]
                              << " theirs " << want[where];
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
