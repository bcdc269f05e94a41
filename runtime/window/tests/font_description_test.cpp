// Tests of font blocks, logical font fields, character sets and colours.
#include "runtime/window/font_description.h"

#include "runtime/window/tests/test_bytes.h"

#include <gtest/gtest.h>

namespace tsl::window {
namespace {

using testing::BufferBuilder;

// One font block as written into the description. An empty face means the block names no typeface.
struct Block {
  std::string face;
  std::uint8_t size, charset;
  std::int32_t colour, style;
};

// A description holding one font block per entry; returns their offsets.
std::vector<std::uint32_t> Blocks(BufferBuilder& b, const std::vector<Block>& blocks) {
  std::vector<std::uint32_t> at;
  for (const Block& f : blocks) {
    // An empty face is written as offset 0, which ReadFontBlock treats as "take the fallback's
    // typeface".
    const std::uint32_t face = f.face.empty() ? 0 : b.String(f.face);
    // The 16-byte record holds the face offset at 0, size at 4, charset at 5, colour at 8 and
    // style at 12.
    const std::uint32_t r = b.Record(0, 16);
    b.Put32(r, face);
    b.Put8(r + 4, f.size);
    b.Put8(r + 5, f.charset);
    b.Put32(r + 8, static_cast<std::uint32_t>(f.colour));
    b.Put32(r + 12, static_cast<std::uint32_t>(f.style));
    at.push_back(r);
  }
  return at;
}

// Each block is read over a fallback. An empty face, size 0, colour -1 and a style of 0 or -1 all
// take the fallback's value. Charset 0 and an explicit colour are kept as given.
TEST(FontBlock, InheritsWhatTheBlockLeavesOpen) {
  BufferBuilder b;
  const auto at = Blocks(b, {{"Tahoma", 8, 1, -1, 400},
                             {"", 10, 1, -1, 0},
                             {"Courier New", 0, 0, 0x0000FF, -1},
                             {"", 0, 1, -1, 700 | 0x1000}});
  b.Window("W");
  const auto d = Description::FromResource(b.Resource("M"));
  ASSERT_TRUE(d);

  // The window's block uses the system font spec as its fallback, and later blocks fall back to
  // the window's result.
  const FontDescription window = ReadFontBlock(*d, at[0], SystemFontSpec());
  EXPECT_EQ(window.typeface, "Tahoma");
  EXPECT_EQ(window.size, 8);
  EXPECT_EQ(window.charset, 1);
  EXPECT_EQ(window.style, 400);

  const FontDescription bigger = ReadFontBlock(*d, at[1], window);
  EXPECT_EQ(bigger.typeface, "Tahoma");
  EXPECT_EQ(bigger.size, 10);
  EXPECT_EQ(bigger.style, 400);

  const FontDescription courier = ReadFontBlock(*d, at[2], window);
  EXPECT_EQ(courier.typeface, "Courier New");
  EXPECT_EQ(courier.size, 8);
  EXPECT_EQ(courier.charset, 0);  // ANSI asked for explicitly
  EXPECT_EQ(courier.colour, 0xFF);
  EXPECT_EQ(courier.style, 400);

  const FontDescription bold = ReadFontBlock(*d, at[3], window);
  EXPECT_EQ(bold.style, 700 | 0x1000);
  // Offset 0 means no block, and returns the fallback unchanged.
  EXPECT_EQ(ReadFontBlock(*d, 0, window), window);
}

// The height is the negated point size scaled by dpi/72 and rounded. For example, 8 × 96 / 72 =
// 10.67 gives -11, and 10 × 120 / 72 = 16.67 gives -17. An empty face becomes "System", and size 0
// gives the 8-point height.
TEST(LogFont, HeightWeightStyleBitsAndQuality) {
  struct Case {
    FontDescription font;
    std::int32_t dpi;
    std::int32_t height, weight;
    std::uint8_t italic, underline, strike, pitch;
    const char* face;
  } cases[] = {
      {{"Tahoma", 8, 1, -1, 400, 0}, 96, -11, 400, 0, 0, 0, 0, "Tahoma"},
      {{"Tahoma", 10, 1, -1, 400, 0}, 96, -13, 400, 0, 0, 0, 0, "Tahoma"},
      {{"Tahoma", 10, 1, -1, 400, 0}, 120, -17, 400, 0, 0, 0, 0, "Tahoma"},
      {{"", 0, 1, -1, 400, 0}, 96, -11, 400, 0, 0, 0, 0, "System"},
      {{"Arial", 12, 1, -1, 700 | 0x800 | 0x1000 | 0x2000 | 0x4000, 0}, 96, -16, 700, 1, 1, 1, 1,
       "Arial"},
      // Bits above the style's 15 are not the font's business.
      {{"Arial", 9, 1, -1, 0x7FFF0190, 0}, 96, -12, 400, 0, 0, 0, 0, "Arial"},
  };
  // Only the low 15 bits of style matter. Its low part gives the weight, as with 0x0190 giving
  // 400, and the 0x800 to 0x4000 bits set the italic, underline, strike and pitch bytes.
  for (const Case& c : cases) {
    const LogFontFields lf = MakeLogFont(c.font, c.dpi, 0, {});
    EXPECT_EQ(lf.height, c.height) << c.font.typeface << " " << int(c.font.size);
    EXPECT_EQ(lf.width, 0);
    EXPECT_EQ(lf.weight, c.weight);
    EXPECT_EQ(lf.italic, c.italic);
    EXPECT_EQ(lf.underline, c.underline);
    EXPECT_EQ(lf.strike_out, c.strike);
    EXPECT_EQ(lf.pitch_and_family, c.pitch);
    EXPECT_EQ(lf.quality, 0) << "the system's smoothing must apply";
    EXPECT_EQ(lf.out_precision, 0);
    EXPECT_EQ(lf.clip_precision, 0);
    EXPECT_EQ(lf.face, c.face);
  }
  // The sixth field, 900, is written to both escapement and orientation.
  FontDescription turned{"Arial", 8, 1, -1, 400, 900};
  const LogFontFields lf = MakeLogFont(turned, 96, 0, {});
  EXPECT_EQ(lf.escapement, 900);
  EXPECT_EQ(lf.orientation, 900);
  FontDescription long_face{std::string(40, 'F'), 8, 1, -1, 400, 0};
  // A 40-character face is cut to 31 characters.
  EXPECT_EQ(MakeLogFont(long_face, 96, 0, {}).face.size(), 31u);
}

// The width is dpi_x / cpi, rounded to the nearest pixel. For example, 96 / 17 = 5.65 gives 6, and
// 120 / 10 = 12. A dpi_x of 0 falls back to the vertical dpi (120 / 15 = 8). The result is at
// least 1, so 96 / 1000 gives 1. A cpi of 0 leaves width 0.
TEST(LogFont, CharactersPerInchAskForTheirAverageWidth) {
  struct Case {
    std::uint16_t cpi;
    std::int32_t dpi_x, dpi_y;
    std::int32_t width;
  } cases[] = {
      {0, 96, 96, 0},      // the typeface's own width
      {12, 96, 96, 8},     // 96 / 12
      {10, 120, 96, 12},   // the horizontal resolution, not the vertical
      {17, 96, 96, 6},     // rounded to the nearest pixel
      {15, 0, 120, 8},     // no horizontal resolution: square pixels
      {1000, 96, 96, 1},   // never a zero width, which would mean "natural"
  };
  for (const Case& c : cases) {
    FontDescription font{"Courier New", 10, 1, -1, 400, 0, c.cpi};
    EXPECT_EQ(MakeLogFont(font, c.dpi_y, 0, {}, c.dpi_x).width, c.width) << c.cpi << " at " << c.dpi_x;
  }
  // The inverse gives dpi / width rounded: 96 / 7 = 13.7 gives 14. A width of 0 gives 0 rather
  // than dividing.
  EXPECT_EQ(CharsPerInch(8, 96), 12);
  EXPECT_EQ(CharsPerInch(7, 96), 14);
  EXPECT_EQ(CharsPerInch(0, 96), 0);
}

// Requested charset 1 is replaced by the runtime's. Other requests are kept unless the face is
// known and its own set is symbol (2), OEM (255) or raster, when the face's set wins. Asking
// symbol of a text face gives the face's 0.
TEST(LogFont, CharacterSetResolution) {
  struct Case {
    const char* name;
    std::uint8_t requested, runtime;
    TypefaceFacts face;
    std::uint8_t expected;
  } cases[] = {
      {"default takes the runtime's", 1, 238, {true, 0, false}, 238},
      {"explicit set kept", 204, 0, {true, 0, false}, 204},
      {"unknown face: as asked", 1, 0, {false, 2, false}, 0},
      {"symbol face keeps its set", 0, 0, {true, 2, false}, 2},
      {"OEM face keeps its set", 1, 0, {true, 255, false}, 255},
      {"raster face keeps its set", 1, 0, {true, 161, true}, 161},
      {"symbol asked of a text face", 2, 0, {true, 0, false}, 0},
      {"OEM asked of an OEM face", 255, 0, {true, 255, false}, 255},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveCharset(c.requested, c.runtime, c.face), c.expected) << c.name;
}

// Adds the index to a fixed high value, so the result shows which index ResolveColour passed in.
std::uint32_t FakeSystemColour(std::int32_t index) { return 0x00AB0000u + static_cast<std::uint32_t>(index); }

// -1 means no colour. With bit 31 set, only the low index bits go to the system lookup, and the
// second argument is ignored. Otherwise the RGB low 24 bits are kept, and the high byte comes from
// the second argument rather than the input.
TEST(Colour, NoneSystemAndRgb) {
  EXPECT_FALSE(ResolveColour(-1, 0, FakeSystemColour));
  EXPECT_EQ(ResolveColour(static_cast<std::int32_t>(0x80000008u), 0, FakeSystemColour),
            0x00AB0008u);
  // A system colour ignores the bits between its index and bit 31 and the high byte.
  EXPECT_EQ(ResolveColour(static_cast<std::int32_t>(0x80FF0005u), 0x02, FakeSystemColour),
            0x00AB0005u);
  EXPECT_EQ(ResolveColour(0x00336699, 0, FakeSystemColour), 0x00336699u);
  EXPECT_EQ(ResolveColour(0x7F336699, 0, FakeSystemColour), 0x00336699u);
  EXPECT_EQ(ResolveColour(0x00336699, 0x02, FakeSystemColour), 0x02336699u);
  EXPECT_EQ(ResolveColour(0, 0, FakeSystemColour), 0u);
}

}  // namespace
}  // namespace tsl::window
