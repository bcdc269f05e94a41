// Hit testing of a list. Portable.
#include "runtime/controls/list_hit.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/controls/list_layout.h"

namespace tsl::controls {

ListHit HitTestList(const ListFormat& format, const ListGeometry& g, int x, int y) {
  ListHit hit;
  const size_t n = std::min(format.columns.size(), g.widths.size());
  // A resizable column's right edge, within three line widths, anywhere down the list.
  int right = 0;
  for (size_t c = 0; c < n; ++c) {
    right += g.widths[c];
    if ((format.columns[c].flags & kColumnResizable) && std::abs(x - right) <= 3 * g.line_width) {
      hit.part = ListArea::kDivider;
      hit.column = static_cast<int>(c);
      return hit;
    }
  }
  int column = -1, left = 0;
  for (size_t c = 0, edge = 0; c < n; ++c) {
    if (x >= static_cast<int>(edge) && x < static_cast<int>(edge) + g.widths[c]) {
      column = static_cast<int>(c);
      left = static_cast<int>(edge);
      break;
    }
    edge += static_cast<size_t>(g.widths[c]);
  }
  if (column < 0 || y < 0) return hit;  // outside the columns
  hit.column = column;
  if (y < g.header_height) {
    hit.part = ListArea::kHeader;
    return hit;
  }
  const int row = g.first_visible + (y - g.header_height) / (g.row_height > 0 ? g.row_height : 1);
  if (row >= g.row_count) {
    hit.column = -1;
    return hit;  // below the last row
  }
  hit.row = row;
  const ListColumn& c = format.columns[static_cast<size_t>(column)];
  TreeCell tree;
  if (c.flags & kColumnTree)
    tree = LayoutTreeCell(c.flags, row, g.total_rows >= 0 ? g.total_rows : g.row_count, g.level_of, 1);
  const CellParts parts = LayoutCell(c, left, g.row_height, (c.flags & kColumnTree) ? &tree : nullptr);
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
