// Bevel styles and rings, edge colours, lines, corners, decimal marks and text placement.
#include "runtime/controls/shape_geometry.h"

#include <gtest/gtest.h>

namespace tsl::controls {
namespace {

TEST(Bevel, StyleFromTheSignsOfTheWidths) {
  struct Case {
    std::int32_t outer, inner;
    std::uint16_t style, expected;
  };
  const Case cases[] = {
      {0, 3, 0, 0},           {0, 0, 0x1234, 0},       {6, 0, 0, 0x1122},
      {2, 1, 0, 0x55AA},      {2, -1, 0, 0x9966},      {-2, 0, 0, 0x2211},
      {-2, -1, 0, 0xAA55},    {-2, 1, 0, 0x6699},      {-1, 1, 9, 9},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EffectiveBevelStyle({c.outer, c.inner, c.style}), c.expected)
        << c.outer << "," << c.inner << "," << c.style;
  // A panel without bevel settings draws a raised 1 + 1 pixel bevel.
  const Bevel p = PanelBevel({});
  EXPECT_EQ(p.outer, 1);
  EXPECT_EQ(p.inner, 1);
  EXPECT_EQ(EffectiveBevelStyle(p), 0x55AA);
  EXPECT_EQ(PanelBevel({-2, 0, 0}).outer, -2);
}

TEST(Bevel, RingsOutsideInWithLeftAndTopOverTheCorners) {
  // A raised 6-pixel ring: light left and top, dark right and bottom.
  core::Rect inside;
  auto s = BevelStripes({0, 0, 100, 50}, {6, 0, 0}, &inside);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].rect, (core::Rect{94, 0, 100, 50}));
  EXPECT_EQ(s[0].colour, kEdgeDark);
  EXPECT_EQ(s[1].rect, (core::Rect{0, 44, 100, 50}));
  EXPECT_EQ(s[2].rect, (core::Rect{0, 0, 6, 50}));
  EXPECT_EQ(s[2].colour, kEdgeLight);
  EXPECT_EQ(s[3].rect, (core::Rect{0, 0, 100, 6}));
  EXPECT_EQ(inside, (core::Rect{6, 6, 94, 44}));

  // Outer -1, inner 1, style 9: only the bottom edge, light outside then dark inside.
  s = BevelStripes({10, 10, 60, 40}, {-1, 1, 9}, &inside);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].rect, (core::Rect{10, 39, 60, 40}));
  EXPECT_EQ(s[0].colour, kEdgeLight);
  EXPECT_EQ(s[1].rect, (core::Rect{11, 38, 59, 39}));
  EXPECT_EQ(s[1].colour, kEdgeDark);
  EXPECT_EQ(inside, (core::Rect{12, 12, 58, 38}));

  // Derived 6,6,9,9 (outer -2, inner 1): outer ring dark/light, inner ring light/dark.
  s = BevelStripes({0, 0, 20, 20}, {-2, 1, 0}, &inside);
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(s[2].colour, kEdgeDark);   // outer left
  EXPECT_EQ(s[0].colour, kEdgeLight);  // outer right
  EXPECT_EQ(s[6].colour, kEdgeLight);  // inner left
  EXPECT_EQ(s[6].rect, (core::Rect{2, 2, 3, 18}));
  EXPECT_EQ(s[4].colour, kEdgeDark);   // inner right

  // Rings wider than the box never turn the interior inside out.
  s = BevelStripes({0, 0, 4, 4}, {5, 5, 0}, &inside);
  EXPECT_GE(inside.Width(), 0);
  EXPECT_GE(inside.Height(), 0);
  for (const BevelStripe& b : s) {
    EXPECT_GT(b.rect.Width(), 0);
    EXPECT_GT(b.rect.Height(), 0);
  }
}

TEST(Bevel, EdgeColoursAreLighterAndDarkerThanTheFill) {
  const std::uint32_t fill = 0x00808080;
  const EdgeColours e = EdgeColoursFromFill(fill);
  for (int shift : {0, 8, 16}) {
    const auto ch = [&](std::uint32_t c) { return (c >> shift) & 0xFF; };
    EXPECT_GT(ch(e.light), ch(fill));
    EXPECT_LT(ch(e.dark), ch(fill));
    EXPECT_LT(ch(e.third), ch(e.dark));
  }
  EXPECT_EQ(EdgeColoursFromFill(0x00FFFFFF).light, 0x00FFFFFFu);
  EXPECT_EQ(EdgeColoursFromFill(0).dark, 0u);
}

TEST(Line, EndPointsAndBounds) {
  // Neither size: 80 pixels to the right.
  LineGeometry g = LineFrom(10, 20, 0, 0, false, false, 1);
  EXPECT_EQ(g.from, (Point{10, 20}));
  EXPECT_EQ(g.to, (Point{90, 20}));
  EXPECT_EQ(g.bounds, (core::Rect{10, 20, 91, 21}));
  // Width -50, height 0: 50 pixels to the left; the pen widens the box right and down.
  g = LineFrom(100, 5, -50, 0, true, true, 3);
  EXPECT_EQ(g.to, (Point{50, 5}));
  EXPECT_EQ(g.bounds, (core::Rect{50, 5, 103, 8}));
  // Only a height: straight down; width 0 is drawn as 1.
  g = LineFrom(0, 0, 0, 30, false, true, 0);
  EXPECT_EQ(g.to, (Point{0, 30}));
  EXPECT_EQ(g.bounds, (core::Rect{0, 0, 1, 31}));
}

TEST(Box, RoundCorner) {
  EXPECT_EQ(RoundCorner(0, 8), 0);
  EXPECT_EQ(RoundCorner(1, 8), 8);
  EXPECT_EQ(RoundCorner(20, 8), 20);
}

TEST(DecimalMark, FoundAfterTheFirstRunOfDigits) {
  struct Case {
    const char* picture;
    std::optional<char> mark;
  };
  const Case cases[] = {
      {"@N10.2", '.'},
      {"@n10`2", ','},
      {"@N10_`2", ','},    // grouping underscore, then the grave accent
      {"@N10`.2", '.'},
      {"@N10_2", ' '},
      {"N$10.2", '.'},     // without "@"
      {"@N~12.~10.2", '.'},  // the literal's digits do not count
      {"@N~x.~10`2", ','},
      {"@N10-", std::nullopt},
      {"@N10", std::nullopt},
      {"@N~12.", std::nullopt},  // unterminated literal
      {"@S10", std::nullopt},
      {"@D6.", std::nullopt},
      {"", std::nullopt},
      {"@", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DecimalMarkOf(c.picture), c.mark) << c.picture;
}

TEST(TextPlacement, ByJustification) {
  EXPECT_EQ(JustifyOf(0x00), Justify::kLeft);
  EXPECT_EQ(JustifyOf(0x04), Justify::kLeft);
  EXPECT_EQ(JustifyOf(0x08), Justify::kRight);
  EXPECT_EQ(JustifyOf(0x0C), Justify::kDecimal);
  EXPECT_EQ(JustifyOf(0x10), Justify::kCenter);
  EXPECT_EQ(TextLeft(Justify::kLeft, 100, 30, 4, std::nullopt), 4);
  EXPECT_EQ(TextLeft(Justify::kRight, 100, 30, 4, std::nullopt), 66);
  EXPECT_EQ(TextLeft(Justify::kCenter, 100, 30, 0, std::nullopt), 35);
  // Decimal: the mark sits `offset` pixels in from the right edge.
  EXPECT_EQ(TextLeft(Justify::kDecimal, 100, 30, 10, 18), 72);
  EXPECT_EQ(TextLeft(Justify::kDecimal, 100, 30, 10, std::nullopt), 60);
}

}  // namespace
}  // namespace tsl::controls
