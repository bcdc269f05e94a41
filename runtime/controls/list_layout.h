// Where a list draws each part of its rows and headers: the extra queue fields a column
// reads, the colours of a cell, the header's height and lines, the tree's indentation,
// expander and lines, the icon square, the text area, a scrolling column's offset and a
// cell's tip. Portable; pixels throughout. Drawing (win32/) and hit testing (list_hit)
// both place things through these functions, so a click lands where the drawing is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/controls/list_format.h"

namespace tsl::controls {

// The queue fields a column reads (1-based; 0 when it reads none): its text, then in this
// order the four row colours ("*"), the icon ("I"/"J"), the tree level ("T"), the cell
// style ("Y") and the cell tip ("P").
struct ColumnFields {
  int text = 0;
  int colours = 0;  // the first of four: text, background, selected text, selected background
  int icon = 0;
  int tree = 0;
  int style = 0;
  int tip = 0;
};
ColumnFields FieldsOfColumn(const ListColumn& column);

// A colour read from a queue field's text: a decimal or "...H" hexadecimal number;
// kNoColour for an empty or unreadable text.
int32_t ColourFromText(std::string_view text);

// The colours a cell is drawn in; kNoColour means the system's (window or highlight).
struct CellColours {
  int32_t text = kNoColour;
  int32_t background = kNoColour;
};
// A row's own colours ("*" fields; kNoColour where not given) win over the column's E(...)
// colours; a selected cell uses the selected pair of each.
CellColours ResolveCellColours(const ListColumn& column, const int32_t* row_colours,
                               bool selected);

// The header: the number of text lines of the column headers and of the group headers
// (0 when none has a header), and the heights of the two bands in pixels. A column's or
// group's H(h) (window units, converted by `to_pixels_y`) sets its band's height when it
// is taller than the lines need.
struct HeaderBands {
  int group_height = 0;   // the group headers' band, above the column headers
  int column_height = 0;  // the column headers' band
  int total() const { return group_height + column_height; }
};
HeaderBands LayoutHeader(const ListFormat& format, int text_height,
                         const std::function<int(int)>& to_pixels_y);
// The lines of a header text (split at line feeds; a carriage return before one dropped).
std::vector<std::string> HeaderLines(std::string_view header);

// A tree column's cell. A row's level comes from its tree field: its magnitude is the
// depth (1 the roots; with option "1" levels count from 0), and a negative level marks a
// contracted node (its children are not among the rows). A node has children when it is
// contracted or the next row is deeper. Options: "R" roots get no expander slot, "B" no
// expanders are drawn (clicks on them do nothing), "L" no lines, "I" the icon stays at
// the cell's left instead of following the indentation.
struct TreeCell {
  int depth = 1;
  bool contracted = false;
  bool has_children = false;
  int slots = 0;          // indentation slots before the icon and text, one row height each
  int expander_slot = -1; // the slot holding the expander, -1 when it draws none
  // Per slot, which line parts are drawn through it.
  enum : uint8_t { kLineUp = 1, kLineDown = 2, kLineRight = 4 };
  std::vector<uint8_t> lines;
};
// `level_of(row)` reads a row's level; rows are 0-based and `row_count` bounds the look
// ahead (which stops at `max_look_ahead` rows).
TreeCell LayoutTreeCell(uint32_t flags, int row, int row_count,
                        const std::function<int32_t(int)>& level_of, int max_look_ahead = 256);

// The pixel places of a cell's parts, from the cell's left edge and the row height.
struct CellParts {
  int tree_left = 0;      // the first indentation slot
  int slot_width = 0;     // one slot (the row height)
  int expander_left = -1, expander_right = -1;  // the expander's slot, -1 when none
  int icon_left = -1;     // the icon's square, -1 when the column has no icon
  int icon_side = 0;      // 5/4 of the row height
  int text_left = 0;      // where the text area starts (before the margin)
};
CellParts LayoutCell(const ListColumn& column, int cell_left, int row_height,
                     const TreeCell* tree);

// A scrolling ("S") column: the text is laid out over the scroll width and the column
// shows a window of it. The furthest offset is the scroll width less the column's width.
int MaxScrollOffset(int column_pixels, int scroll_pixels);
int ClampScrollOffset(int offset, int column_pixels, int scroll_pixels);

// Where a column lies within its row. A column marked "/" ends a line of the row: the
// next column starts a new line at the row's left. `line` is the row's line (0 first),
// `left` the column's left edge on it in pixels.
struct RowPlace {
  int line = 0;
  int left = 0;
};
std::vector<RowPlace> LayoutRowLines(const ListFormat& format, const std::vector<int>& widths);
// How many lines a row has (1 without "/"; a "/" on the last column adds none).
int RowLineCount(const std::vector<RowPlace>& places);

// The digits after the decimal mark of a numeric picture ("@n7.2" 2, "@N12`3" 3,
// "@n-9.~ kr~" 0); -1 for a picture of another type or without a mark.
int DecimalPlacesOf(std::string_view picture);

// The tip a cell shows: its "P" field's text, else the column's "Q" tip, else the full
// text when the text is wider than its area; empty for no tip.
std::string CellTip(const ListColumn& column, std::string_view cell_tip_field,
                    std::string_view text, int text_pixels, int area_pixels);

}  // namespace tsl::controls
