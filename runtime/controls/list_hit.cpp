// Hit testing of a list. Portable.
#include "runtime/controls/list_hit.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/controls/list_layout.h"

namespace tsl::controls {

ListHit HitTestList(const ListFormat& format, const ListGeometry& g, int x, int y) {
  ListHit hit;
  const size_t n = std::min(format.columns.size(), g.widths.size());
  const std::vector<RowPlace> places = LayoutRowLines(format, g.widths);
  const int row_height = g.row_height > 0 ? g.row_height : 1;
  const int line_height = g.line_height > 0 ? std::min(g.line_height, row_height) : row_height;
  // The line of its row the point is on; the header lies over the first line's columns.
  const int line = y >= g.header_height ? ((y - g.header_height) % row_height) / line_height : 0;
  // A resizable column's right edge, within three line widths, anywhere down the list.
  for (size_t c = 0; c < n; ++c) {
    const int right = places[c].left + g.widths[c];
    if (places[c].line == line && (format.columns[c].flags & kColumnResizable) &&
        std::abs(x - right) <= 3 * g.line_width) {
      hit.part = ListArea::kDivider;
      hit.column = static_cast<int>(c);
      return hit;
    }
  }
  int column = -1, left = 0;
  for (size_t c = 0; c < n; ++c) {
    if (places[c].line == line && x >= places[c].left && x < places[c].left + g.widths[c]) {
      column = static_cast<int>(c);
      left = places[c].left;
      break;
    }
  }
  if (column < 0 || y < 0) return hit;  // outside the columns
  hit.column = column;
  if (y < g.header_height) {
    hit.part = ListArea::kHeader;
    return hit;
  }
  const int row = g.first_visible + (y - g.header_height) / row_height;
  if (row >= g.row_count) {
    hit.column = -1;
    return hit;  // below the last row
  }
  hit.row = row;
  const ListColumn& c = format.columns[static_cast<size_t>(column)];
  TreeCell tree;
  if (c.flags & kColumnTree)
    tree = LayoutTreeCell(c.flags, row, g.total_rows >= 0 ? g.total_rows : g.row_count, g.level_of, 1);
  const CellParts parts = LayoutCell(c, left, line_height, (c.flags & kColumnTree) ? &tree : nullptr);
  if (parts.expander_left >= 0 && x >= parts.expander_left && x < parts.expander_right) {
    hit.part = ListArea::kExpander;
  } else if (parts.icon_left >= 0 && x >= parts.icon_left && x < parts.icon_left + parts.icon_side) {
    hit.part = ListArea::kIcon;  // the icon's square is 5/4 of the row height
  } else {
    hit.part = ListArea::kCell;
  }
  return hit;
}

}  // namespace tsl::controls
