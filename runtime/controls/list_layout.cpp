// Where a list draws the parts of its rows and headers. Portable.
#include "runtime/controls/list_layout.h"

#include <algorithm>
#include <cstdlib>

namespace tsl::controls {

// The extra fields are numbered one after another from the text field, in a fixed order; for
// example, source_field 3 with row colours and an icon gives colours at 4 to 7 and the icon at 8.
ColumnFields FieldsOfColumn(const ListColumn& c) {
  ColumnFields f;
  f.text = c.source_field;
  int next = c.source_field + 1;
  if (c.flags & kColumnRowColours) {
    f.colours = next;
    next += 4;
  }
  if (c.flags & kColumnIcon) f.icon = next++;
  if (c.flags & kColumnTree) f.tree = next++;
  if (c.flags & kColumnCellStyle) f.style = next++;
  if (c.flags & kColumnCellTip) f.tip = next++;
  return f;
}

int32_t ColourFromText(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Leading and trailing spaces are already trimmed here, so a text of spaces alone gives
  // kNoColour.
  if (text.empty()) return kNoColour;
  bool negative = false;
  if (text.front() == '-' || text.front() == '+') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const bool hex = !text.empty() && (text.back() == 'H' || text.back() == 'h');
  if (hex) text.remove_suffix(1);
  // At most ten digits keeps `v` far inside 64 bits, whether decimal or hexadecimal, so the loop
  // cannot overflow before the 32-bit check below.
  if (text.empty() || text.size() > 10) return kNoColour;
  uint64_t v = 0;
  for (char ch : text) {
    int digit;
    if (ch >= '0' && ch <= '9') digit = ch - '0';
    else if (hex && ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
    else if (hex && ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
    else return kNoColour;
    v = v * (hex ? 16 : 10) + uint64_t(digit);
  }
  if (v > 0xFFFFFFFFull) return kNoColour;
  const uint32_t bits = uint32_t(v);
  // A minus sign negates in 32-bit unsigned arithmetic, so "-1" gives the bits 0xFFFFFFFF, read
  // back as -1.
  return negative ? int32_t(0u - bits) : int32_t(bits);
}

CellColours ResolveCellColours(const ListColumn& column, const int32_t* row_colours,
                               bool selected) {
  // Both the row's four colours and the column's four are ordered text, background, selected text,
  // selected background, so a selected cell starts at index 2.
  const int first = selected ? 2 : 0;
  CellColours out;
  const int32_t own_text = row_colours ? row_colours[first] : kNoColour;
  const int32_t own_back = row_colours ? row_colours[first + 1] : kNoColour;
  out.text = own_text != kNoColour ? own_text : column.colours[first];
  out.background = own_back != kNoColour ? own_back : column.colours[first + 1];
  return out;
}

// A trailing line feed yields a final empty line, and an empty header yields one empty line; for
// example, "A\r\nB\n" gives "A", "B" and "".
std::vector<std::string> HeaderLines(std::string_view header) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t lf = header.find('\n', start);
    std::string_view line = header.substr(start, lf == std::string_view::npos ? header.npos : lf - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return lines;
}

namespace {

constexpr int32_t kMaxHeaderUnits = 4096;

int BandHeight(const ListPart& part, int text_height, const std::function<int(int)>& to_y) {
  // Each line takes one text height, plus 4 pixels; for example, two lines at 16 pixels give 36. A
  // present but empty header still counts one line.
  int h = part.has_header ? int(HeaderLines(part.header).size()) * text_height + 4 : 0;
  // Heights beyond a screen's are taken as one (no overflow converting them).
  if ((part.flags & kColumnHeaderHeight) && to_y)
    h = std::max(h, to_y(std::clamp(part.header_height, 0, kMaxHeaderUnits)));
  return h;
}

}  // namespace

HeaderBands LayoutHeader(const ListFormat& format, int text_height,
                         const std::function<int(int)>& to_pixels_y) {
  HeaderBands b;
  // Columns and groups are measured separately; with no groups, the group band stays 0.
  for (const ListColumn& c : format.columns)
    b.column_height = std::max(b.column_height, BandHeight(c, text_height, to_pixels_y));
  for (const ListGroup& g : format.groups)
    b.group_height = std::max(b.group_height, BandHeight(g, text_height, to_pixels_y));
  return b;
}

TreeCell LayoutTreeCell(uint32_t flags, int row, int row_count,
                        const std::function<int32_t(int)>& level_of, int max_look_ahead) {
  const bool from_zero = flags & kTreeOffset1;
  auto depth_of = [&](int32_t level) {
    // With option "1", level 0 becomes depth 1; without it, level 0 is clamped up to depth 1 as
    // well.
    const int64_t magnitude = std::llabs(int64_t(level)) + (from_zero ? 1 : 0);
    return int(std::clamp<int64_t>(magnitude, 1, 1000));
  };
  TreeCell t;
  const int32_t level = level_of ? level_of(row) : 1;
  t.depth = depth_of(level);
  t.contracted = level < 0;
  const int root_slot = (flags & kTreeNoRoot) ? 0 : 1;
  // The number of slots is the indentation before the text; for example, depth 3 gives 3 slots
  // with the root slot and 2 under "R".
  t.slots = t.depth - 1 + root_slot;
  t.lines.assign(size_t(t.slots), 0);

  // One look ahead: which depths up to this row's still have a row to come before a
  // shallower one, and whether the next row is deeper (children shown).
  std::vector<bool> follows(size_t(t.depth) + 1, false);
  // `lowest` is the shallowest depth seen so far. A row sets follows[e] only when no shallower row
  // came between, so the line of that depth continues downward. The scan stops at depth 1, since
  // nothing can be shallower.
  int lowest = t.depth + 1;
  // Hit testing passes a look ahead of 1, which reads only the next row and is enough to learn
  // `has_children`.
  const int last = std::min(row_count, row + 1 + std::max(0, max_look_ahead));
  for (int r = row + 1; r < last && lowest > 1; ++r) {
    const int e = level_of ? depth_of(level_of(r)) : 1;
    // Example: at depth 3, following depths 4, 3 and 2 set has_children, then follows[3], then
    // follows[2].
    if (r == row + 1 && e > t.depth) t.has_children = true;
    if (e <= t.depth && e <= lowest) follows[size_t(e)] = true;
    lowest = std::min(lowest, e);
  }
  if (t.contracted) t.has_children = true;

  const int own = t.slots - 1;  // the slot of this row's own depth; -1 for a root under "R"
  if (own >= 0 && t.has_children && !(flags & kTreeNoButtons)) t.expander_slot = own;
  if (!(flags & kTreeNoLines)) {
    for (int k = 0; k < t.slots; ++k) {
      // With a root slot, slot 0 carries the depth-1 line; under "R" it carries depth 2.
      const int depth = k + 2 - root_slot;  // the depth whose line runs through slot k
      uint8_t& l = t.lines[size_t(k)];
      if (k == own) {
        l = TreeCell::kLineRight;
        // Row 0 has no row above it, so its connector never runs up.
        if (row > 0) l |= TreeCell::kLineUp;
        if (follows[size_t(t.depth)]) l |= TreeCell::kLineDown;
      } else if (depth >= 1 && depth < t.depth && follows[size_t(depth)]) {
        l = TreeCell::kLineUp | TreeCell::kLineDown;
      }
    }
  }
  return t;
}

CellParts LayoutCell(const ListColumn& column, int cell_left, int row_height, const TreeCell* tree) {
  CellParts p;
  p.slot_width = std::max(1, row_height);
  const bool icon = column.flags & kColumnIcon;
  p.icon_side = icon ? row_height * 5 / 4 : 0;
  int x = cell_left;
  // The icon goes first only for a tree cell with option "I"; otherwise it follows the
  // indentation.
  const bool icon_first = icon && tree && (column.flags & kTreeIndent);
  if (icon_first) {
    p.icon_left = x;
    x += p.icon_side;
  }
  p.tree_left = x;
  if (tree) {
    if (tree->expander_slot >= 0) {
      p.expander_left = x + tree->expander_slot * p.slot_width;
      p.expander_right = p.expander_left + p.slot_width;
    }
    // Example: at cell_left 100 with row height 16, two slots and the expander in slot 1, the
    // expander spans 116 to 132, the icon starts at 132 with side 20, and the text starts at 152.
    x += tree->slots * p.slot_width;
  }
  if (icon && !icon_first) {
    p.icon_left = x;
    x += p.icon_side;
  }
  p.text_left = x;
  return p;
}

int MaxScrollOffset(int column_pixels, int scroll_pixels) {
  // When the scroll width is no wider than the column, the offset can only be 0.
  return std::max(0, scroll_pixels - column_pixels);
}

int ClampScrollOffset(int offset, int column_pixels, int scroll_pixels) {
  return std::clamp(offset, 0, MaxScrollOffset(column_pixels, scroll_pixels));
}

// Example: "@n7.2" skips "@n", reads the digit "7", finds the mark ".", then reads "2", giving 2.
int DecimalPlacesOf(std::string_view p) {
  size_t i = 0;
  if (i < p.size() && p[i] == '@') ++i;
  if (i >= p.size() || (p[i] != 'N' && p[i] != 'n')) return -1;
  auto digit = [&](size_t k) { return k < p.size() && p[k] >= '0' && p[k] <= '9'; };
  auto mark = [&](size_t k) { return k < p.size() && (p[k] == '.' || p[k] == '`' || p[k] == '_'); };
  // The first run of digits (literal text between tildes skipped), then the mark (a
  // grouping character may stand before it), then the decimals.
  while (i < p.size() && !digit(i)) {
    if (p[i] == '~') {
      const size_t close = p.find('~', i + 1);
      // An unclosed tilde makes the picture unreadable.
      if (close == std::string_view::npos) return -1;
      i = close;
    }
    ++i;
  }
  while (digit(i)) ++i;
  if (!mark(i)) return -1;
  ++i;
  if (mark(i)) ++i;
  int places = 0;
  while (digit(i) && places < 100) places = places * 10 + (p[i++] - '0');
  return places;
}

std::string CellTip(const ListColumn& column, std::string_view cell_tip_field,
                    std::string_view text, int text_pixels, int area_pixels) {
  std::string_view tip = cell_tip_field;
  while (!tip.empty() && tip.back() == ' ') tip.remove_suffix(1);
  if ((column.flags & kColumnCellTip) && !tip.empty()) return std::string(tip);
  if ((column.flags & kColumnTip) && !column.tip.empty()) return column.tip;
  if (text_pixels > area_pixels && !text.empty()) return std::string(text);
  return {};
}

std::vector<RowPlace> LayoutRowLines(const ListFormat& format, const std::vector<int>& widths) {
  std::vector<RowPlace> places;
  const size_t n = std::min(format.columns.size(), widths.size());
  places.reserve(n);
  RowPlace at;
  for (size_t c = 0; c < n; ++c) {
    // Each column gets its place before the position advances; for example, widths 50, 60 and 70
    // with "/" on the second give (0,0), (0,50) and (1,0).
    places.push_back(at);
    // All the bits of kColumnNewLine must be set to end a line.
    if ((format.columns[c].flags & kColumnNewLine) == kColumnNewLine) {
      ++at.line;
      at.left = 0;
    } else {
      at.left += widths[c];
    }
  }
  return places;
}

int RowLineCount(const std::vector<RowPlace>& places) {
  // No columns still means one line.
  return places.empty() ? 1 : places.back().line + 1;
}

}  // namespace tsl::controls
