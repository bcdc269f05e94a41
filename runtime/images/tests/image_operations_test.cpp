// Operations of the image object beyond decoding and drawing: the undecoded bytes on the
// value stack, monochrome and palette adaptation, the clipboard's bitmap, and the name
// record sent to printers.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/core/decimal_stack.h"
#include "runtime/core/string_stack.h"
#include "runtime/images/bitmap_image.h"
#include "runtime/images/byte_reader.h"
#include "runtime/images/decoders.h"
#include "runtime/images/dib.h"
#include "runtime/images/png_image.h"
#include "runtime/images/tests/test_support.h"

namespace tsl::images::testing {
namespace {

const std::string kDir = TSL_IMAGES_TEST_DIR;
Bytes Fixture(const std::string& name) { return ReadFileBytes(kDir + "/data/" + name); }

std::string PoppedText() { return core::PopString(); }
std::uintptr_t PoppedAddress() {
  char buffer[64];
  std::size_t n = core::PopDecimalToText(buffer, sizeof buffer);
  return static_cast<std::uintptr_t>(std::stoull(std::string(buffer, n)));
}

// An image whose kept bytes are said to be a resource: the loaders mark them so.
class ResourceBytes : public ::testing::Test {
 protected:
  Bytes bmp = BuildDib(5, 4, 24);
  ImageRef Load(std::uint16_t flags) {
    ImageRef image(Accepted(DecodeBmp(Borrow(bmp), {nullptr, flags})));
    image->set_image_flags(static_cast<std::uint16_t>(image->image_flags() | kDataIsResource));
    return image;
  }
};

TEST_F(ResourceBytes, PushBytesGivesTheUndecodedBytesAsOneText) {
  ImageRef image = Load(0);
  const int depth = core::StringStackDepth();
  ASSERT_TRUE(image->PushBytes());
  ASSERT_EQ(core::StringStackDepth(), depth + 1);
  EXPECT_EQ(PoppedText(), std::string(bmp.begin(), bmp.end()));
}

TEST_F(ResourceBytes, PushBytesHandleCopiesResourceBytesFirst) {
  ImageRef image = Load(0);
  ASSERT_TRUE(image->PushBytesHandle());
  const std::uintptr_t address = PoppedAddress();
  // The image now keeps a private copy, and the number is its address.
  EXPECT_FALSE(image->image_flags() & kDataIsResource);
  EXPECT_NE(image->data().data, bmp.data());
  EXPECT_EQ(address, reinterpret_cast<std::uintptr_t>(image->data().data));
  EXPECT_EQ(std::memcmp(image->data().data, bmp.data(), bmp.size()), 0);
  // Asked again, the same copy is answered.
  ASSERT_TRUE(image->PushBytesHandle());
  EXPECT_EQ(PoppedAddress(), address);
  // The picture is still drawn from those bytes.
  std::vector<std::uint32_t> px;
  EXPECT_TRUE(ImagePixels(*image, px));
  EXPECT_EQ(px.size(), 20u);
}

TEST(PushBytes, LimitsAndDecodedPictures) {
  // A decoded picture without kept bytes pushes its bitmap when it is small enough.
  Bytes jpeg = Fixture("photo.jpg");
  ImageRef small(Accepted(DecodeJpeg(Borrow(jpeg), {nullptr, kDoNotKeepData})));
  ASSERT_TRUE(small);
  ASSERT_TRUE(small->data().empty());
  auto* bitmap = static_cast<BitmapImage*>(small.get());
  ASSERT_TRUE(small->PushBytes());
  std::string pushed = PoppedText();
  EXPECT_EQ(pushed.size(), bitmap->picture_size());
  EXPECT_EQ(pushed.substr(0, 2), "BM");
  ASSERT_TRUE(small->PushBytesHandle());
  EXPECT_EQ(PoppedAddress(), reinterpret_cast<std::uintptr_t>(bitmap->picture()));

  // 200 x 120 x 3 bytes is past the 65520 a decoded picture may push.
  Bytes big_bmp = BuildDib(200, 120, 24);
  ASSERT_GT(big_bmp.size(), kMaxPushedPicture);
  ImageRef big(new BitmapImage(big_bmp, ".bmp"));
  const int depth = core::StringStackDepth();
  EXPECT_FALSE(big->PushBytes());
  EXPECT_EQ(core::StringStackDepth(), depth);

  // Kept bytes are pushed up to 1048575 bytes, and not beyond.
  Bytes huge = BuildDib(512, 683, 24);  // 1049130 bytes
  ASSERT_GT(huge.size(), kMaxPushedBytes);
  ImageRef kept(Accepted(DecodeBmp(Borrow(huge), {})));
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->PushBytes());
  EXPECT_EQ(core::StringStackDepth(), depth);
  Bytes fits = BuildDib(512, 682, 24);
  ASSERT_LE(fits.size(), kMaxPushedBytes);
  ImageRef kept2(Accepted(DecodeBmp(Borrow(fits), {})));
  ASSERT_TRUE(kept2->PushBytes());
  EXPECT_EQ(core::PopTextLength(), fits.size());

  // Without any bytes nothing is pushed as text and the handle is 0.
  ImageRef none(new BitmapImage({}, ".bmp"));
  EXPECT_FALSE(none->PushBytes());
  EXPECT_EQ(core::StringStackDepth(), depth);
  EXPECT_FALSE(none->PushBytesHandle());
  EXPECT_EQ(PoppedAddress(), 0u);
}

TEST(Adapt, MonochromePicturesTakeTheTextAndBackgroundColours) {
  Bytes mono = BuildDib(9, 2, 1, {0x000000, 0xFFFFFF});
  DibRow(mono, 0)[0] = 0x80;  // pixel (0, 0) is bit 1
  const Bytes original = mono;
  ImageRef image(Accepted(DecodeBmp(Borrow(mono), {})));
  // Text colour blue, background red, as 0x00BBGGRR values.
  image->AdaptToColours(0x00FF0000, 0x000000FF);
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(ImagePixels(*image, px));
  EXPECT_EQ(px[0] & 0xFFFFFF, 0xFF0000u);  // bit 1: the background (red)
  EXPECT_EQ(px[1] & 0xFFFFFF, 0x0000FFu);  // bit 0: the text colour (blue)
  EXPECT_EQ(mono, original) << "the loaded bytes are not written to";

  // Other depths are left alone.
  Bytes eight = BuildDib(3, 3, 8, {0x112233, 0x445566});
  ImageRef e(Accepted(DecodeBmp(Borrow(eight), {})));
  e->AdaptToColours(0x00FF0000, 0x000000FF);
  ASSERT_TRUE(ImagePixels(*e, px));
  EXPECT_EQ(px[0] & 0xFFFFFF, 0x112233u);
}

TEST(Adapt, TrueColourPicturesAreConvertedToThePalette) {
  Bytes rgb = BuildDib(3, 1, 24);
  const std::uint32_t colours[3] = {0xF01010, 0x10F010, 0x202020};
  for (int x = 0; x < 3; ++x) {
    std::uint8_t* p = DibRow(rgb, 0) + 3 * x;
    p[0] = colours[x] & 255, p[1] = (colours[x] >> 8) & 255, p[2] = colours[x] >> 16;
  }
  const std::vector<std::uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0xFFFFFF};
  ImageRef image(Accepted(DecodeBmp(Borrow(rgb), {})));
  image->AdaptToPalette(palette);
  auto* bitmap = static_cast<BitmapImage*>(image.get());
  ASSERT_EQ(bitmap->View()->bits_per_pixel, 8);
  EXPECT_EQ(bitmap->palette(), palette);
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(ImagePixels(*image, px));
  EXPECT_EQ(px[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(px[1] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(px[2] & 0xFFFFFF, 0x000000u);

  // A picture with a colour table keeps its indices and takes the nearest colours.
  Bytes indexed = BuildDib(2, 1, 8, {0xEEEEEE, 0x0A0000});
  DibRow(indexed, 0)[1] = 1;
  ImageRef i(Accepted(DecodeBmp(Borrow(indexed), {})));
  i->AdaptToPalette(palette);
  ASSERT_EQ(static_cast<BitmapImage*>(i.get())->View()->bits_per_pixel, 8);
  ASSERT_TRUE(ImagePixels(*i, px));
  EXPECT_EQ(px[0] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(px[1] & 0xFFFFFF, 0x000000u);
}

class PaletteDisplay : public ImageContext {
 public:
  int DisplayColourBits() const override { return 8; }
  const std::vector<std::uint32_t>* Palette() const override { return &palette; }
  std::vector<std::uint32_t> palette = {0x000000, 0xFFFFFF};
};

TEST(Adapt, BmpPicturesLoadedForAPaletteDisplayAreAdapted) {
  Bytes rgb = BuildDib(4, 2, 24);
  std::memset(DibRow(rgb, 0), 0xE0, 12);  // top row light grey, bottom row black
  PaletteDisplay display;
  ImageRef image(Accepted(DecodeBmp(Borrow(rgb), {&display, 0})));
  ASSERT_TRUE(image);
  auto* bitmap = static_cast<BitmapImage*>(image.get());
  EXPECT_EQ(bitmap->View()->bits_per_pixel, 8);
  EXPECT_EQ(bitmap->palette(), display.palette);
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(ImagePixels(*image, px));
  EXPECT_EQ(px[0] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(px[4] & 0xFFFFFF, 0x000000u);
}

// Nearest colours are remembered per colour: two colours that share a cache slot
// must still each get their own nearest entry.
TEST(Adapt, QuantisingIsExactForColoursSharingACacheSlot) {
  const std::vector<std::uint32_t> palette = {0x000000, 0x070707};
  Bytes rgb = BuildDib(2, 1, 24);
  std::uint8_t* p = DibRow(rgb, 0);
  p[0] = p[1] = p[2] = 0x00;  // black
  p[3] = p[4] = p[5] = 0x06;  // near 0x070707, same 5-bit slot as black
  std::optional<DibView> v = ParseBmp(rgb.data(), rgb.size());
  Bytes q = QuantiseDibToPalette(*v, palette);
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(DibRow(q, 0)[0], 0);
  EXPECT_EQ(DibRow(q, 0)[1], 1);
}

struct RecordingClipboard : ClipboardTarget {
  bool PutDib(const std::uint8_t* packed, std::size_t size) override {
    dib.assign(packed, packed + size);
    return true;
  }
  Bytes dib;
};

TEST(Clipboard, BitmapsGoWithoutTheirFileHeaderAndPngAsThirtyTwoBits) {
  Bytes bmp = BuildDib(5, 3, 8, {0x102030});
  ImageRef image(Accepted(DecodeBmp(Borrow(bmp), {})));
  RecordingClipboard clip;
  ASSERT_TRUE(image->CopyToClipboard(clip));
  EXPECT_EQ(clip.dib, Bytes(bmp.begin() + kBmpFileHeaderSize, bmp.end()));

  Bytes png = Fixture("half.png");
  ImageRef p(Accepted(DecodePng(Borrow(png), {})));
  ASSERT_TRUE(p);
  RecordingClipboard pclip;
  ASSERT_TRUE(p->CopyToClipboard(pclip));
  ASSERT_GE(pclip.dib.size(), 40u);
  EXPECT_EQ(LoadU32(&pclip.dib[0]), 40u);
  EXPECT_EQ(LoadS32(&pclip.dib[4]), p->width());
  EXPECT_EQ(LoadU16(&pclip.dib[14]), 32);
  EXPECT_EQ(pclip.dib.size(), 40u + 4u * p->width() * p->height());

  ImageRef empty(Accepted(DecodeJpeg(Borrow(Fixture("photo.jpg")), {nullptr, kEmptyImage})));
  RecordingClipboard eclip;
  EXPECT_FALSE(empty->CopyToClipboard(eclip));
}

TEST(Printer, NameRecordLayout) {
  EXPECT_TRUE(PrinterNameRecord("").empty());
  Bytes r = PrinterNameRecord("LOGO.BMP");
  ASSERT_EQ(r.size(), 8u + 29u);
  EXPECT_EQ(LoadU16(&r[0]), 1319);
  EXPECT_EQ(LoadU16(&r[2]), 13);
  for (int i = 4; i < 24; ++i) EXPECT_EQ(r[i], 0) << i;
  EXPECT_EQ(LoadU16(&r[24]), 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[28])), "LOGO.BMP");
  EXPECT_EQ(r.back(), 0);
}

}  // namespace
}  // namespace tsl::images::testing
