// Geometry and colours of the drawn shapes that need no window: bevel styles and their
// rings, edge colours from a fill, a LINE's end points and rectangle, a BOX's corner,
// and where a STRING places its text (decimal marks included). Portable.
#pragma once

#include "runtime/core/geometry.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tsl::controls {

struct Point {
  std::int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// A bevel: widths whose signs choose raised (positive) or lowered (negative), and a style
// word with one nibble per edge (left in bits 12-15, top 8-11, right 4-7, bottom 0-3);
// in a nibble bits 0-1 colour the outer ring and bits 2-3 the inner one.
struct Bevel {
  std::int32_t outer = 0;
  std::int32_t inner = 0;
  std::uint16_t style = 0;
};

enum class Edge : int { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };
// Edge colour indices: 0 nothing, 1 light, 2 dark, 3 the third colour.
inline constexpr int kEdgeNone = 0, kEdgeLight = 1, kEdgeDark = 2, kEdgeThird = 3;

// The style a bevel draws with: its own word, or when that is 0 the word the signs of
// the widths give. 0 when the outer width is 0 (no bevel).
std::uint16_t EffectiveBevelStyle(const Bevel& b);
// A PANEL whose bevel is all zero draws a raised 1 + 1 pixel bevel.
Bevel PanelBevel(const Bevel& b);

// One stripe of a ring.
struct BevelStripe {
  core::Rect rect;  // left, top, right, bottom
  int colour;       // kEdgeLight, kEdgeDark or kEdgeThird
};
// The stripes to paint, in painting order: the outer ring then the inner one; in each,
// right and bottom first so that left and top lie over them at the corners. `interior`
// receives what is left inside for the fill.
std::vector<BevelStripe> BevelStripes(const core::Rect& r, const Bevel& b, core::Rect* interior);

// 0x00BBGGRR colours of the edges drawn around a fill.
struct EdgeColours {
  std::uint32_t light, dark, third;
};
EdgeColours EdgeColoursFromFill(std::uint32_t fill_rgb);

// A LINE from its position and signed size in pixels. Without either size it runs 80
// pixels to the right.
struct LineGeometry {
  Point from, to;
  core::Rect bounds;  // the points' box, extended by the pen width to the right and bottom
};
LineGeometry LineFrom(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      bool width_given, bool height_given, std::int32_t line_width);

// The Round property: a non-zero corner is raised to at least the dialog base unit width.
std::int32_t RoundCorner(std::int32_t requested, std::int32_t base_unit_width);

// The decimal mark of a numeric picture: '.', ',' or ' ' (from ".", "`", "_"), or none
// for pictures of other types or without a mark after their first run of digits.
std::optional<char> DecimalMarkOf(std::string_view picture);

enum class Justify : int { kLeft, kRight, kCenter, kDecimal };
// The justification field of an attribute word (0 and unknown values are LEFT).
Justify JustifyOf(std::uint32_t attributes);
// The left edge of a text of `text_width` pixels in a box `box_width` wide. DECIMAL puts
// the mark (`before_mark` pixels into the text) `offset` pixels left of the right edge;
// a text without its mark aligns its end there.
std::int32_t TextLeft(Justify j, std::int32_t box_width, std::int32_t text_width, std::int32_t offset,
                      std::optional<std::int32_t> before_mark);

}  // namespace tsl::controls
