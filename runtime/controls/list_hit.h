// Hit testing of a list: which part of the list a point is over (a column divider, the
// header, a tree expander, an icon, a cell, or nothing). Portable; pixels throughout.
// Parts of a cell are placed as the drawing places them (list_layout.h).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/controls/list_format.h"

namespace tsl::controls {

enum class ListArea { kNothing, kDivider, kHeader, kExpander, kIcon, kCell };

struct ListHit {
  ListArea part = ListArea::kNothing;
  int column = -1;  // the column (for a divider: the one whose right edge it is)
  int row = -1;     // 0-based row of the source
};

struct ListGeometry {
  std::vector<int> widths;  // pixels, one per column of the format
  int header_height = 0;
  int row_height = 1;
  int line_height = 0;  // one line of a row whose columns take several ("/"); 0: the row's
  int first_visible = 0;
  int row_count = 0;
  int line_width = 1;  // the divider catches points within three line widths
  // All the rows of the source (the tree's look ahead); -1 when `row_count` is all of them.
  int total_rows = -1;
  // A tree column's level of a row (see list_layout.h); null: every row is a root.
  std::function<int32_t(int row)> level_of;
};

ListHit HitTestList(const ListFormat& format, const ListGeometry& geometry, int x, int y);

}  // namespace tsl::controls
