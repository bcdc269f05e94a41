// Shape geometry, edge colours and text placement. Portable.
#include "runtime/controls/shape_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace tsl::controls {
namespace {

// Style words derived from the signs of the widths (outer, inner): left, top, right and
// bottom nibbles.
constexpr std::uint16_t Nibbles(int left, int top, int right, int bottom) {
  // Nibbles(1, 1, 2, 2) gives 0x1122: left and top draw light (1) and right and bottom draw dark
  // (2) in the outer ring, with no inner ring.
  return static_cast<std::uint16_t>((left << 12) | (top << 8) | (right << 4) | bottom);
}

int Sign(std::int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

struct DerivedStyle {
  int outer, inner;
  std::uint16_t style;
};
// Rows are keyed by the signs of the outer and inner widths. For {1, 1} the left nibble is 5
// (0b0101): the outer bits 0-1 are 1 and the inner bits 2-3 are 1, so both rings are light. The
// right nibble is 10, so both rings are dark there. Since outer is non-zero when the table is
// searched, every sign pair has a row.
constexpr DerivedStyle kDerived[] = {
    {1, 0, Nibbles(1, 1, 2, 2)},    // raised
    {1, 1, Nibbles(5, 5, 10, 10)},
    {1, -1, Nibbles(9, 9, 6, 6)},
    {-1, 0, Nibbles(2, 2, 1, 1)},   // lowered
    {-1, -1, Nibbles(10, 10, 5, 5)},
    {-1, 1, Nibbles(6, 6, 9, 9)},
};

int NibbleOf(std::uint16_t style, Edge e) {
  static constexpr int kShift[] = {12, 8, 4, 0};
  // kShift is indexed by the Edge value: left 0 maps to bits 12-15 and bottom 3 maps to bits 0-3.
  return (style >> kShift[static_cast<int>(e)]) & 0xF;
}

// Appends the four stripes of one ring `w` pixels wide inside `r` (right and bottom
// first) and shrinks `r` by the ring.
void Ring(core::Rect& r, std::int32_t w, std::uint16_t style, int shift,
          std::vector<BevelStripe>& out) {
  if (w <= 0) return;
  const core::Rect right{r.right - w, r.top, r.right, r.bottom};
  const core::Rect bottom{r.left, r.bottom - w, r.right, r.bottom};
  const core::Rect left{r.left, r.top, r.left + w, r.bottom};
  const core::Rect top{r.left, r.top, r.right, r.top + w};
  const struct {
    Edge edge;
    core::Rect rect;
  } order[] = {{Edge::kRight, right}, {Edge::kBottom, bottom}, {Edge::kLeft, left}, {Edge::kTop, top}};
  for (const auto& o : order) {
    // Shift 0 reads the outer ring's two bits and shift 2 reads the inner ring's.
    const int colour = (NibbleOf(style, o.edge) >> shift) & 0x3;
    if (colour != kEdgeNone && o.rect.Width() > 0 && o.rect.Height() > 0)
      out.push_back({o.rect, colour});
  }
  r.left += w;
  r.top += w;
  r.right -= w;
  r.bottom -= w;
  // A ring wider than the rectangle collapses it to zero size instead of inverting it, so the
  // inner ring and the interior come out empty.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
}

std::uint32_t Channel(std::uint32_t rgb, int shift) { return (rgb >> shift) & 0xFF; }
std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); }

}  // namespace

std::uint16_t EffectiveBevelStyle(const Bevel& b) {
  // An outer width of 0 means no bevel at all, whatever the inner width or style word holds.
  if (b.outer == 0) return 0;
  if (b.style) return b.style;
  for (const DerivedStyle& d : kDerived)
    if (d.outer == Sign(b.outer) && d.inner == Sign(b.inner)) return d.style;
  return 0;
}

Bevel PanelBevel(const Bevel& b) {
  if (b.outer == 0 && b.inner == 0 && b.style == 0) return Bevel{1, 1, 0};
  return b;
}

std::vector<BevelStripe> BevelStripes(const core::Rect& rect, const Bevel& b, core::Rect* interior) {
  std::vector<BevelStripe> out;
  core::Rect r = rect;
  const std::uint16_t style = EffectiveBevelStyle(b);
  if (style) {
    // Only the magnitudes are drawn here, because the signs were already used to pick the style.
    Ring(r, std::abs(b.outer), style, 0, out);
    Ring(r, std::abs(b.inner), style, 2, out);
  }
  if (interior) *interior = r;
  return out;
}

EdgeColours EdgeColoursFromFill(std::uint32_t fill) {
  const std::uint32_t r = Channel(fill, 0), g = Channel(fill, 8), b = Channel(fill, 16);
  EdgeColours e;
  // Light is halfway to white and dark is half the channel. For a channel of 100, light is 177,
  // dark 50 and third 25.
  e.light = Rgb(r + (255 - r) / 2, g + (255 - g) / 2, b + (255 - b) / 2);
  e.dark = Rgb(r / 2, g / 2, b / 2);
  e.third = Rgb(r / 4, g / 4, b / 4);
  return e;
}

LineGeometry LineFrom(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      bool width_given, bool height_given, std::int32_t line_width) {
  if (!width_given && !height_given) {
    width = 80;
    height = 0;
  }
  if (!width_given && height_given) width = 0;
  if (width_given && !height_given) height = 0;
  LineGeometry g;
  g.from = {x, y};
  g.to = {x + width, y + height};
  const std::int32_t pen = line_width > 0 ? line_width : 1;
  g.bounds.left = std::min(g.from.x, g.to.x);
  g.bounds.top = std::min(g.from.y, g.to.y);
  // For example, from (10, 20) with width -30, height 0 and pen 2, the line ends at (-20, 20) and
  // the bounds are (-20, 20, 12, 22).
  g.bounds.right = std::max(g.from.x, g.to.x) + pen;
  g.bounds.bottom = std::max(g.from.y, g.to.y) + pen;
  return g;
}

std::int32_t RoundCorner(std::int32_t requested, std::int32_t base_unit_width) {
  if (requested == 0) return 0;
  // With a base unit width of 8, a request of 2 becomes 8, a request of 12 stays 12, and 0 stays
  // 0.
  return requested < base_unit_width ? base_unit_width : requested;
}

std::optional<char> DecimalMarkOf(std::string_view p) {
  std::size_t i = 0;
  // An optional leading '@' may come before the 'N' or 'n' that marks a numeric picture.
  if (i < p.size() && p[i] == '@') ++i;
  if (i >= p.size() || (p[i] != 'N' && p[i] != 'n')) return std::nullopt;
  ++i;
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  auto is_mark = [](char c) { return c == '.' || c == '`' || c == '_'; };
  // Find the first run of digits, skipping literal text between tildes.
  while (i < p.size() && !is_digit(p[i])) {
    if (p[i] == '~') {
      const std::size_t close = p.find('~', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      // i moves to the closing tilde, and the ++i below steps past it. An unclosed tilde means no
      // mark.
      i = close;
    }
    ++i;
  }
  if (i >= p.size()) return std::nullopt;
  while (i < p.size() && is_digit(p[i])) ++i;
  if (i >= p.size() || !is_mark(p[i])) return std::nullopt;
  char mark = p[i];
  // A grouping character followed by another mark: the second one is the decimal mark.
  if (i + 1 < p.size() && is_mark(p[i + 1])) mark = p[i + 1];
  switch (mark) {
    case '.':
      return '.';
    case '`':
      return ',';
    default:
      // '_' stands for a space mark.
      return ' ';
  }
}

Justify JustifyOf(std::uint32_t attributes) {
  // Bits 2-4 hold the justification. The values 0x04, 0x14, 0x18 and 0x1c, like 0, fall to LEFT.
  switch (attributes & 0x1c) {
    case 0x08:
      return Justify::kRight;
    case 0x0c:
      return Justify::kDecimal;
    case 0x10:
      return Justify::kCenter;
    default:
      return Justify::kLeft;
  }
}

std::int32_t TextLeft(Justify j, std::int32_t box_width, std::int32_t text_width, std::int32_t offset,
                      std::optional<std::int32_t> before_mark) {
  switch (j) {
    case Justify::kLeft:
      return offset;
    case Justify::kRight:
      return box_width - offset - text_width;
    case Justify::kCenter:
      // For a box of 100, text of 40 and offset 0, the text starts at 30.
      return (box_width - text_width) / 2 + offset;
    case Justify::kDecimal:
      // For a box of 100, offset 10 and a mark 25 pixels into the text, the text starts at 65 and
      // the mark sits at 90.
      return box_width - offset - (before_mark ? *before_mark : text_width);
  }
  return offset;
}

}  // namespace tsl::controls
