// The raster decoders: BMP validation and layouts, rotation, PCX, JPEG and PNG behaviour,
// and the malformed inputs that every decoder must refuse cleanly.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "runtime/images/bitmap_image.h"
#include "runtime/images/byte_reader.h"
#include "runtime/images/decoders.h"
#include "runtime/images/dib.h"
#include "runtime/images/image_error.h"
#include "runtime/images/icon_size.h"
#include "runtime/images/image_registry.h"
#include "runtime/images/metafile_header.h"
#include "runtime/images/png_image.h"
#include "runtime/images/tests/test_support.h"

namespace tsl::images::testing {
namespace {

const std::string kDir = TSL_IMAGES_TEST_DIR;

Bytes Fixture(const std::string& name) { return ReadFileBytes(kDir + "/data/" + name); }

// A w x h 24-bit BMP whose pixel (x, y) is 0x00XXYY00 + tag, so positions can be read back.
Bytes TaggedBmp(int w, int h, int bpp = 24) {
  Bytes dib = BuildDib(w, h, bpp);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = DibRow(dib, y);
    for (int x = 0; x < w; ++x) {
      std::uint32_t v = (static_cast<std::uint32_t>(x) << 16) | (static_cast<std::uint32_t>(y) << 8) | 0x5A;
      if (bpp == 24) row[3 * x] = v & 255, row[3 * x + 1] = (v >> 8) & 255, row[3 * x + 2] = v >> 16;
      else StoreU32(row + 4 * x, v);
    }
  }
  return dib;
}

TEST(Bmp, FiftyEightBytesAreRefusedAndEveryDepthLoads) {
  Bytes small = BuildDib(1, 1, 24);
  ASSERT_EQ(small.size(), 58u);
  EXPECT_EQ(Accepted(DecodeBmp(Borrow(small), {})), nullptr);
  for (int bpp : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(bpp);
    std::vector<std::uint32_t> table(bpp <= 8 ? 1u << bpp : 0, 0x123456);
    Bytes dib = BuildDib(7, 3, bpp, table);
    ImageRef image(Accepted(DecodeBmp(Borrow(dib), {})));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 7);
    EXPECT_EQ(image->height(), 3);
    EXPECT_STREQ(image->Extension(), ".bmp");
    EXPECT_TRUE(image->DrawsFromData());
  }
}

TEST(Bmp, KeepsItsBytesEvenWhenAskedNotTo) {
  Bytes dib = TaggedBmp(3, 2);
  ImageRef image(Accepted(DecodeBmp(Borrow(dib), {nullptr, kDoNotKeepData})));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->data().data, dib.data());
  EXPECT_FALSE(image->image_flags() & kDoNotKeepData);
}

// RLE4: a run, an absolute run, a delta, and an end of line, then the end of the bitmap.
TEST(Bmp, Rle4RunsAbsoluteRunsAndDeltas) {
  std::vector<std::uint32_t> table(16);
  for (std::uint32_t i = 0; i < 16; ++i) table[i] = i * 0x111111u;
  Bytes dib = BuildDib(6, 3, 4, table);
  // Replace the pixel data with run-length codes and set compression 2.
  const std::uint8_t codes[] = {
      4, 0x12,              // bottom row: 1 2 1 2
      0, 0,                 // end of line
      0, 3, 0x34, 0x50,     // middle row: absolute 3 4 5 (padded to 16 bits)
      0, 2, 1, 1,           // delta: right 1, up 1 -> top row, x = 4
      2, 0xFF,              // top row x 4..5: 15 15
      0, 1};                // end of bitmap
  std::size_t off = LoadU32(&dib[10]);
  dib.resize(off);
  dib.insert(dib.end(), std::begin(codes), std::end(codes));
  StoreU32(&dib[kBmpFileHeaderSize + 16], 2);
  std::optional<DibView> v = ParseBmp(dib.data(), dib.size());
  ASSERT_TRUE(v);
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(ReadDibPixels(*v, px));
  auto at = [&](int x, int y) { return (px[static_cast<std::size_t>(y) * 6 + x] & 0xFF) / 0x11; };
  const int want[3][6] = {{0, 0, 0, 0, 15, 15}, {3, 4, 5, 0, 0, 0}, {1, 2, 1, 2, 0, 0}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(at(x, y), static_cast<std::uint32_t>(want[y][x])) << x << "," << y;
}

TEST(Bmp, RleCodesPastThePictureAreDropped) {
  std::vector<std::uint32_t> table(256, 0xFFFFFF);
  Bytes dib = BuildDib(2, 2, 8, table);
  const std::uint8_t codes[] = {255, 7, 0, 2, 255, 255, 200, 3, 0, 250, 1};  // runs and deltas far out
  std::size_t off = LoadU32(&dib[10]);
  dib.resize(off);
  dib.insert(dib.end(), std::begin(codes), std::end(codes));
  StoreU32(&dib[kBmpFileHeaderSize + 16], 1);
  std::optional<DibView> v = ParseBmp(dib.data(), dib.size());
  ASSERT_TRUE(v);
  std::vector<std::uint32_t> px;
  EXPECT_TRUE(ReadDibPixels(*v, px));
  EXPECT_EQ(px.size(), 4u);
}

// What the system is handed to draw: the image size of the header and where the pixel
// data start.
class HeaderSurface final : public DrawSurface {
 public:
  void StretchDib(const std::uint8_t* info, const std::uint8_t* bits, const Rect&) override {
    image_size = LoadU32(info + 20);
    this->bits = bits;
  }
  void StretchDibMasked(const std::uint8_t*, const std::uint8_t*, const PixelBuffer&, const Rect&) override {}
  void AlphaBlend(const PixelBuffer&, const Rect&) override {}
  std::uint32_t image_size = 0;
  const std::uint8_t* bits = nullptr;
};

class PackedDib final : public ClipboardTarget {
 public:
  bool PutDib(const std::uint8_t* packed, std::size_t size) override {
    bytes.assign(packed, packed + size);
    return true;
  }
  Bytes bytes;
};

// The system decodes run-length data as far as the header's image size says, so a header
// that claims more than the file holds must never reach it.
TEST(Bmp, RunLengthImageSizeIsBoundToTheBytesPresent) {
  std::vector<std::uint32_t> table(256);
  for (std::uint32_t i = 0; i < 256; ++i) table[i] = i * 0x010101u;
  // Runs of one pixel with no end of line or end of bitmap: the data just stop.
  const std::uint8_t codes[] = {1, 5, 1, 5, 1, 5, 1, 5, 1, 5, 1, 5};
  struct Row {
    std::uint32_t claimed;
    std::uint32_t drawn;  // the image size the system gets
    bool copied;          // drawn from a private copy instead of the kept bytes
  } const rows[] = {
      {0x7FFFFFF0u, sizeof codes, true},
      {sizeof codes + 1, sizeof codes, true},
      {0, sizeof codes, true},
      {sizeof codes, sizeof codes, false},
      {4, 4, false},  // less than there is: safe as it stands
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.claimed);
    Bytes dib = BuildDib(40, 30, 8, table);
    const std::size_t off = LoadU32(&dib[10]);
    dib.resize(off);
    dib.insert(dib.end(), std::begin(codes), std::end(codes));
    StoreU32(&dib[kBmpFileHeaderSize + 16], 1);
    StoreU32(&dib[kBmpFileHeaderSize + 20], r.claimed);
    ImageRef image(Accepted(DecodeBmp(Borrow(dib), {})));
    ASSERT_TRUE(image);
    auto* bmp = static_cast<BitmapImage*>(image.get());
    HeaderSurface surface;
    image->Draw(surface, {0, 0, 40, 30});
    EXPECT_EQ(surface.image_size, r.drawn);
    EXPECT_EQ(surface.bits == dib.data() + off, !r.copied);
    PackedDib clip;
    ASSERT_TRUE(image->CopyToClipboard(clip));
    EXPECT_EQ(LoadU32(&clip.bytes[20]), r.drawn);
    EXPECT_EQ(clip.bytes.size(), dib.size() - kBmpFileHeaderSize);
    // The kept bytes stay as the file had them; only the drawn header changes.
    EXPECT_EQ(image->data().data, dib.data());
    EXPECT_EQ(LoadU32(&dib[kBmpFileHeaderSize + 20]), r.claimed);
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(ImagePixels(*bmp, px));
    EXPECT_EQ(px[29 * 40 + 5] & 0xFFFFFF, 0x050505u);  // the bottom row's sixth run
    EXPECT_EQ(px[29 * 40 + 6] & 0xFFFFFF, 0u);         // where the data stopped
  }
}

TEST(Bmp, RotationTurnsCounterClockwiseAndNormalisesNegativeAngles) {
  struct Row {
    int angle;
    int width, height;
    // Where the source's top-left (0,0) and top-right (2,0) pixels end up.
    int tl_x, tl_y, tr_x, tr_y;
  } const rows[] = {
      {900, 2, 3, 0, 2, 0, 0},   // counter-clockwise: the top-right corner goes to the top left
      {1800, 3, 2, 2, 1, 0, 1},
      {2700, 2, 3, 1, 0, 1, 2},
      {-900, 2, 3, 1, 0, 1, 2},  // -900 is 2700
      {4500, 2, 3, 0, 2, 0, 0},  // 4500 is 900
  };
  for (int bpp : {24, 32}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(::testing::Message() << bpp << " bits, angle " << r.angle);
      Bytes src = TaggedBmp(3, 2, bpp);
      Image* image = Accepted(DecodeBmp(Borrow(src), {}));
      Image* rotated = image->Rotate(r.angle);
      ASSERT_NE(rotated, nullptr);
      ImageRef hold(rotated);
      EXPECT_EQ(rotated->width(), r.width);
      EXPECT_EQ(rotated->height(), r.height);
      EXPECT_EQ(rotated->Rotation(), NormaliseAngle(r.angle));
      std::vector<std::uint32_t> px;
      ASSERT_TRUE(ImagePixels(*rotated, px));
      EXPECT_EQ(px[static_cast<std::size_t>(r.tl_y) * r.width + r.tl_x] & 0xFFFFFF, 0x00005Au);
      EXPECT_EQ(px[static_cast<std::size_t>(r.tr_y) * r.width + r.tr_x] & 0xFFFFFF, 0x02005Au);
      // Rotating again to the same angle makes no new image.
      EXPECT_EQ(rotated->Rotate(r.angle), nullptr);
    }
  }
}

TEST(Bmp, RotationOfUnsupportedDepthsAndAnglesMakesNothing) {
  Bytes four = BuildDib(3, 2, 4, std::vector<std::uint32_t>(16));
  ImageRef a(Accepted(DecodeBmp(Borrow(four), {})));
  EXPECT_EQ(a->Rotate(900), nullptr);
  Bytes rgb = TaggedBmp(3, 2);
  ImageRef b(Accepted(DecodeBmp(Borrow(rgb), {})));
  EXPECT_EQ(b->Rotate(450), nullptr);
  EXPECT_EQ(b->Rotate(0), nullptr);
  EXPECT_EQ(b->Rotate(3600), nullptr);
}

TEST(Bmp, RotatesOneAndEightBitAndRlePictures) {
  std::vector<std::uint32_t> table(256);
  for (std::uint32_t i = 0; i < 256; ++i) table[i] = i;
  Bytes rle = BuildDib(3, 2, 8, table);
  const std::uint8_t codes[] = {3, 7, 0, 0, 1, 9, 2, 8, 0, 1};  // bottom: 7 7 7; top: 9 8 8
  std::size_t off = LoadU32(&rle[10]);
  rle.resize(off);
  rle.insert(rle.end(), std::begin(codes), std::end(codes));
  StoreU32(&rle[kBmpFileHeaderSize + 16], 1);
  ImageRef image(Accepted(DecodeBmp(Borrow(rle), {})));
  ASSERT_TRUE(image);
  Image* rotated = image->Rotate(900);
  image.release();
  ImageRef hold(rotated);
  ASSERT_TRUE(rotated);
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(ImagePixels(*rotated, px));
  // Counter-clockwise: the top row (9 8 8) becomes the left column read upwards.
  EXPECT_EQ(px[0] & 0xFF, 8u);
  EXPECT_EQ(px[4] & 0xFF, 9u);
  EXPECT_EQ(px[1] & 0xFF, 7u);

  Bytes mono = BuildDib(9, 1, 1, {0x000000, 0xFFFFFF});
  DibRow(mono, 0)[0] = 0x80;  // x = 0 white
  ImageRef m(Accepted(DecodeBmp(Borrow(mono), {})));
  Image* mr = m->Rotate(2700);
  m.release();
  ImageRef mh(mr);
  ASSERT_TRUE(ImagePixels(*mr, px));
  EXPECT_EQ(mr->width(), 1);
  EXPECT_EQ(px[0] & 0xFFFFFF, 0xFFFFFFu);  // clockwise: the left end goes to the top
  EXPECT_EQ(px[8] & 0xFFFFFF, 0u);
}

Bytes PcxHeader(int version, int bpp, int planes, int w, int h, int line, int palette) {
  Bytes p(128, 0);
  p[0] = 10, p[1] = static_cast<std::uint8_t>(version), p[2] = 1, p[3] = static_cast<std::uint8_t>(bpp);
  StoreU16(&p[8], static_cast<std::uint32_t>(w - 1));
  StoreU16(&p[10], static_cast<std::uint32_t>(h - 1));
  p[65] = static_cast<std::uint8_t>(planes);
  StoreU16(&p[66], static_cast<std::uint32_t>(line));
  StoreU16(&p[68], static_cast<std::uint32_t>(palette));
  return p;
}

TEST(Pcx, FourBitPixelsAndRunsAcrossRows) {
  Bytes p = PcxHeader(5, 4, 1, 3, 2, 2, 1);
  for (int i = 0; i < 16; ++i) p[16 + 3 * i] = static_cast<std::uint8_t>(i * 16);  // red ramp
  // One run of 4 bytes covers both rows (2 bytes per row): pixels 1 2 1 in each row.
  const std::uint8_t runs[] = {0xC4, 0x12};
  p.insert(p.end(), std::begin(runs), std::end(runs));
  ImageRef image(Accepted(DecodePcx(Borrow(p), {})));
  ASSERT_TRUE(image);
  EXPECT_STREQ(image->Extension(), ".pcx");
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(ImagePixels(*image, px));
  const std::uint32_t want[3] = {0x100000, 0x200000, 0x100000};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(px[static_cast<std::size_t>(y) * 3 + x] & 0xFFFFFF, want[x]);
}

TEST(Pcx, EightBitWithoutPaletteWordIsGrey) {
  Bytes p = PcxHeader(5, 8, 1, 2, 1, 2, 2);
  const std::uint8_t runs[] = {0x40, 0xC1, 0xC8};  // 0x40, then one run of 0xC8
  p.insert(p.end(), std::begin(runs), std::end(runs));
  ImageRef image(Accepted(DecodePcx(Borrow(p), {})));
  ASSERT_TRUE(image);
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(ImagePixels(*image, px));
  EXPECT_EQ(px[0] & 0xFFFFFF, 0x404040u);
  EXPECT_EQ(px[1] & 0xFFFFFF, 0xC8C8C8u);
}

TEST(Jpeg, SmallTruncatedGreyAndCmykPicturesDecode) {
  struct Row {
    const char* file;
    int bpp;
  } const rows[] = {{"tiny.jpg", 24}, {"photo.jpg", 24}, {"truncated.jpg", 24}, {"cmyk.jpg", 24}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    Bytes b = Fixture(r.file);
    ASSERT_FALSE(b.empty());
    ImageRef image(LoadImageFromData(nullptr, b.data(), b.size(), nullptr, 0));
    ASSERT_TRUE(image);
    EXPECT_STREQ(image->Extension(), ".jpg");
    std::optional<DibView> v = static_cast<BitmapImage*>(image.get())->View();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->bits_per_pixel, r.bpp);
  }
  // The 1x1 picture keeps its colour.
  Bytes tiny = Fixture("tiny.jpg");
  ImageRef image(Accepted(DecodeJpeg(Borrow(tiny), {})));
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(ImagePixels(*image, px));
  EXPECT_NEAR(static_cast<int>((px[0] >> 16) & 255), 0xC0, 6);
  EXPECT_NEAR(static_cast<int>(px[0] & 255), 0x20, 6);
  // CMYK inks become their colours rather than a negative.
  Bytes photo = Fixture("photo.jpg"), cmyk = Fixture("cmyk.jpg");
  ImageRef a(Accepted(DecodeJpeg(Borrow(photo), {}))), b(Accepted(DecodeJpeg(Borrow(cmyk), {})));
  std::vector<std::uint32_t> pa, pb;
  ASSERT_TRUE(ImagePixels(*a, pa));
  ASSERT_TRUE(ImagePixels(*b, pb));
  int worst = 0;
  for (std::size_t i = 0; i < pa.size(); ++i)
    for (int s = 0; s < 24; s += 8)
      worst = std::max(worst, std::abs(static_cast<int>((pa[i] >> s) & 255) - static_cast<int>((pb[i] >> s) & 255)));
  EXPECT_LT(worst, 48);
}

class PaletteDisplay : public ImageContext {
 public:
  int DisplayColourBits() const override { return 8; }
};

TEST(Jpeg, PaletteDisplaysGetEightBitsAndSizeOnlyGivesAnEmptyImage) {
  Bytes b = Fixture("photo.jpg");
  PaletteDisplay display;
  ImageRef q(Accepted(DecodeJpeg(Borrow(b), {&display, 0})));
  ASSERT_TRUE(q);
  EXPECT_EQ(static_cast<BitmapImage*>(q.get())->View()->bits_per_pixel, 8);
  ImageRef size_only(Accepted(DecodeJpeg(Borrow(b), {nullptr, kEmptyImage})));
  ASSERT_TRUE(size_only);
  EXPECT_EQ(size_only->width(), 24);
  EXPECT_EQ(size_only->height(), 16);
  EXPECT_TRUE(size_only->is_empty());
  EXPECT_FALSE(size_only->CoversRectangle());
}

TEST(Png, TransparentPicturesBlendAndOpaqueOnesCover) {
  struct Row {
    const char* file;
    bool covers;
    RecordingSurface::Call::Kind drawn;
  } const rows[] = {
      {"opaque.png", true, RecordingSurface::Call::kDib},
      {"half.png", false, RecordingSurface::Call::kBlend},
      // Every pixel fully transparent: still blended, so nothing shows.
      {"clear.png", false, RecordingSurface::Call::kBlend},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    Bytes b = Fixture(r.file);
    ImageRef image(Accepted(DecodePng(Borrow(b), {})));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->CoversRectangle(), r.covers);
    RecordingSurface surface;
    image->Draw(surface, {0, 0, 10, 10});
    ASSERT_EQ(surface.calls.size(), 1u);
    EXPECT_EQ(surface.calls[0].kind, r.drawn);
  }
  Bytes half = Fixture("half.png");
  ImageRef image(Accepted(DecodePng(Borrow(half), {})));
  RecordingSurface surface;
  image->Draw(surface, {0, 0, 6, 5});
  auto* png = static_cast<PngImage*>(image.get());
  // Premultiplied once: red 255 at alpha 128 becomes 128.
  EXPECT_EQ(png->pixels()->pixel_flags() & kPremultiplied, kPremultiplied);
  EXPECT_NEAR(png->pixels()->Row(0)[2], 128, 1);
}

template <FromDataDecoder decoder>
bool Decodes(const Bytes& b) {
  ImageRef image(Accepted(decoder(Borrow(b), {})));
  return static_cast<bool>(image);
}

// Each malformed file is refused by the check of its own kind, chosen by its extension:
// a raster decoder, or the icon directory and metafile header checks. A file of a kind no
// check covers fails the test, and every kind has files.
TEST(Malformed, EachKindsCheckRefusesItsMalformedFiles) {
  using Check = bool (*)(const Bytes&);
  struct Kind {
    const char* extension;
    Check accepts;
    int files = 0;
  } kinds[] = {
      {".bmp", Decodes<DecodeBmp>},
      {".pcx", Decodes<DecodePcx>},
      {".gif", Decodes<DecodeGif>},
      {".jpg", Decodes<DecodeJpeg>},
      {".png", Decodes<DecodePng>},
      {".ico", [](const Bytes& b) { return ParseIconDirectory(b.data(), b.size(), false).has_value(); }},
      {".emf", [](const Bytes& b) { return ParseEmfHeader(b.data(), b.size()).has_value(); }},
      {".wmf", [](const Bytes& b) { return ParsePlaceableHeader(b.data(), b.size()).has_value(); }},
  };
  for (const auto& entry : std::filesystem::directory_iterator(kDir + "/malformed")) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    Kind* kind = nullptr;
    for (Kind& k : kinds)
      if (entry.path().extension() == k.extension) kind = &k;
    ASSERT_NE(kind, nullptr) << "no check for this kind of file";
    EXPECT_FALSE(kind->accepts(ReadFileBytes(entry.path().string())));
    ++kind->files;
  }
  for (const Kind& k : kinds) EXPECT_NE(k.files, 0) << "no malformed " << k.extension << " files";
}

// No malformed file, of whatever kind, is taken by any raster decoder or by the data
// loader, nor is any prefix of it mistaken for something that crashes.
TEST(Malformed, EveryDecoderRefusesEveryMalformedInput) {
  const FromDataDecoder decoders[] = {DecodeBmp, DecodePcx, DecodeJpeg, DecodePng, DecodeGif};
  for (const auto& entry : std::filesystem::directory_iterator(kDir + "/malformed")) {
    SCOPED_TRACE(entry.path().filename().string());
    Bytes b = ReadFileBytes(entry.path().string());
    for (FromDataDecoder d : decoders) {
      Image* image = Accepted(d(Borrow(b), {}));  // refused quietly, no error number
      EXPECT_EQ(image, nullptr);
      if (image) image->Release();
    }
    EXPECT_EQ(LoadImageFromData(nullptr, b.data(), b.size(), nullptr, 0), nullptr);
    // Every prefix of the file is refused too (or decodes, for formats that tolerate it).
    for (std::size_t n = 0; n < b.size(); n += 7) {
      ImageRef partial(LoadImageFromData(nullptr, b.data(), n, nullptr, 0));
    }
  }
}

}  // namespace
}  // namespace tsl::images::testing
