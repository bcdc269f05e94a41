// LIST on its TslList window over fixed items or a queue: columns from the format string
// (default columns when it is empty or invalid); headers of one or more lines with their
// colours and group headers; rows drawn through the columns' pictures with cell and row
// colours, borders in the grid colour, icons, tree lines and expanders, scrolling ("S")
// columns with a scroll bar each, and tips for cells too narrow for their text; selection
// by click and keys, choosing by double-click and Enter, the locator, expanders, the
// vertical scroll bar, the variable and the events (IMM lists also report scrolling).
// Win32.
#include "runtime/controls/win32/list_control.h"

#include "runtime/controls/edit_picture.h"
#include "runtime/controls/list_format.h"
#include "runtime/controls/list_hit.h"
#include "runtime/controls/list_layout.h"
#include "runtime/controls/list_queue.h"
#include "runtime/controls/shape_geometry.h"
#include "runtime/controls/value_binding.h"
#include "runtime/controls/win32/control_behaviour.h"
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/controls/win32/entry_control.h"
#include "runtime/controls/win32/subclass_state.h"
#include "runtime/controls/win32/tool_tips.h"
#include "runtime/core/type_codes.h"
#include "runtime/images/image_registry.h"
#include "runtime/images/win32/icon_image.h"
#include "runtime/window/control_creation.h"
#include "runtime/window/description.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_engine.h"
#include "runtime/window/window_errors.h"
#include "runtime/window/window_style.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace tsl::controls::win32 {
namespace {

using window::win32::ControlObject;

constexpr char kStateProperty[] = "TslListState";
constexpr std::uint8_t kListKind = static_cast<std::uint8_t>(window::Kind::kList);
constexpr std::uint32_t kFormatField = 25;
constexpr std::uint32_t kDropField = 77;
constexpr std::uint32_t kFromField = 84;
constexpr std::uint32_t kGridField = 105;
constexpr std::uint32_t kMarkField = 78;
constexpr std::uint8_t kFixedItemsType = static_cast<std::uint8_t>(core::TypeCode::kString);
constexpr std::uint8_t kRecordGroupType = 25;
constexpr std::uint8_t kQueueType = static_cast<std::uint8_t>(core::TypeCode::kQueue);
constexpr std::string_view kDetailMark = "CTLLUTIL";
constexpr COLORREF kDefaultGrid = 0x808080;
constexpr int kCellMargin = 2;
constexpr int kScrollLine = 8;        // pixels an "S" column moves per arrow click
constexpr int kWheelRows = 3;         // rows per wheel notch
constexpr DWORD kLocatorPause = 1000; // ms after which typing starts a new locator text
constexpr UINT kFirstScrollBarId = 100;
constexpr int kMostListIcons = 4096;  // icon places a program may set by name

PostCreateHook g_previous_hook = nullptr;

// Synchronous events go to the window's loop at once (CYCLE answers kOutcomeCycle).
int EngineNow(ControlObject& control, FieldEvent event) {
  return window::win32::FieldEvent(control, static_cast<std::uint32_t>(event),
                                   window::win32::FieldDelivery::kNow);
}
std::atomic<SyncEventDeliverer> g_now{&EngineNow};

class Sink : public controls::FieldEventSink {
 public:
  explicit Sink(ControlObject* c) : m_c(c) {}
  void Post(FieldEvent event, int parameter) override { PostFieldEvent(*m_c, event, parameter); }

 private:
  ControlObject* m_c;
};

struct ListState {
  ControlObject* control = nullptr;
  std::unique_ptr<ListRows> rows;
  FixedItemRows* fixed = nullptr;  // the rows, when they are fixed items
  QueueRows* queue = nullptr;      // the rows, when they are a queue
  std::unique_ptr<TypedVariable> variable;
  std::unique_ptr<controls::FieldEventSink> sink;
  std::unique_ptr<ListSelection> selection;
  bool takes_focus = true;  // false on a drop-down's popup, which leaves the focus alone
  ListFormat format;
  std::vector<PictureEditor> pictures;  // one per column
  int32_t grid = -1;
  int text_height = 0;
  int line_height = 0;  // one line of text in a cell
  int row_height = 0;   // a whole row: its lines ("/" starts another) times the line height
  HeaderBands bands;
  int header_height = 0;  // both bands
  // "S" columns: how far each column's text is scrolled (pixels) and its scroll bar, in
  // a band at the bottom of the list.
  std::vector<int> scroll;
  std::vector<HWND> scroll_bars;
  int scroll_band = 0;
  // Icon n of an icon field is icons[n - 1]. Those given by handle (SetListIcons) are
  // not the list's; those it loaded from a name (SetListIconName) are, in owned_icons at
  // the same place, with the name the program gave in icon_names.
  std::vector<HICON> icons;
  std::vector<HICON> owned_icons;
  std::vector<std::string> icon_names;
  HWND tip = nullptr;        // the tip window for cells
  std::string tip_text;      // what it shows for the cell under the mouse
  bool imm = false;          // reports its scrolling as events
  bool vscroll = false;      // has a vertical scroll bar
  bool hscroll = false;      // has a horizontal scroll bar over all the columns
  int x_offset = 0;          // how far the columns are scrolled to the left (pixels)
  std::string locator;
  DWORD locator_time = 0;
  // A drop-down's last search of its queue for the variable's value: the value, the
  // queue's change counter then, and the row found (-1 none); no row before the first.
  std::string sought;
  std::uint32_t sought_changes = 0;
  std::optional<int> sought_row;
  // A divider being dragged: its column, where the drag began and the width then.
  int drag_column = -1;
  int drag_start_x = 0;
  int drag_start_width = 0;
  WNDPROC previous = nullptr;
};

ListState* StateOf(HWND hwnd) { return AttachedState<ListState>(hwnd, kStateProperty); }

// The icons the list loaded itself are destroyed with it, or when the program replaces
// the whole set by handle.
void ReleaseOwnedIcons(ListState& s) {
  for (HICON& icon : s.owned_icons) {
    if (!icon) continue;
    for (HICON& shown : s.icons)
      if (shown == icon) shown = nullptr;
    DestroyIcon(icon);
    icon = nullptr;
  }
  s.owned_icons.clear();
  s.icon_names.clear();
}

// An icon the program names for an icon field: a number is a system icon's resource
// number (32512 application, 32515 exclamation, ...); other text names an icon as a
// button's icon is named (the program's resources first, then files). The list keeps
// its own copy; null when nothing can be loaded.
HICON LoadListIcon(std::string_view name) {
  const size_t begin = name.find_first_not_of(' ');
  if (begin == std::string_view::npos) return nullptr;
  name.remove_prefix(begin);
  name = name.substr(0, name.find_last_not_of(' ') + 1);
  if (name.find_first_not_of("0123456789") == std::string_view::npos) {
    const long n = name.size() <= 5 ? std::strtol(std::string(name).c_str(), nullptr, 10) : 0;
    if (n <= 0 || n > 0xFFFF) return nullptr;
    HICON shared = images::win32::LoadStockIcon(static_cast<int>(n), images::IconSize{0, 0});
    return shared ? CopyIcon(shared) : nullptr;
  }
  return images::win32::LoadOwnedIcon(name, images::kDoNotKeepData);
}

int RowsBottom(HWND hwnd, const ListState& s) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return static_cast<int>(r.bottom) - s.scroll_band;
}

int PageRows(HWND hwnd, const ListState& s) {
  return std::max(1, (RowsBottom(hwnd, s) - s.header_height) / std::max(1, s.row_height));
}

RECT RowRect(HWND hwnd, const ListState& s, int row) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const int y = s.header_height + (row - s.selection->first_visible()) * s.row_height;
  return RECT{0, y, client.right, y + s.row_height};
}

// Window units as pixels across; the format takes any 32-bit number, so units beyond a
// screen's width are held there first (no overflow converting them).
int PixelsX(const ListState& s, int32_t units) {
  constexpr int32_t kMostUnits = 32767;
  return s.control->window->ToPixelsX(std::clamp(units, -kMostUnits, kMostUnits));
}

int ColumnPixels(const ListState& s, size_t column) {
  return PixelsX(s, s.format.columns[column].width);
}

// Where each column lies in its row: its line and its left edge on that line.
std::vector<RowPlace> Places(const ListState& s) {
  std::vector<int> widths;
  for (size_t c = 0; c < s.format.columns.size(); ++c) widths.push_back(ColumnPixels(s, c));
  return LayoutRowLines(s.format, widths);
}

int ColumnLeft(const ListState& s, size_t column) {
  const std::vector<RowPlace> places = Places(s);
  return column < places.size() ? places[column].left : 0;
}
int ColumnLine(const ListState& s, size_t column) {
  const std::vector<RowPlace> places = Places(s);
  return column < places.size() ? places[column].line : 0;
}
int ColumnRight(const ListState& s, size_t column) { return ColumnLeft(s, column) + ColumnPixels(s, column); }

UINT AlignFormat(Align a) {
  switch (a) {
    case Align::kRight:
    case Align::kDecimal: return DT_RIGHT;
    case Align::kCentre: return DT_CENTER;
    default: return DT_LEFT;
  }
}

// A field of a row as text: a queue's field, or for fixed items (one field) the item's
// text.
std::string FieldText(const ListState& s, int row, int field) {
  if (field <= 0) return {};
  if (s.queue) return s.queue->FieldText(row, field);
  if (s.fixed && field == 1 && row >= 0 && row < s.rows->Count())
    return s.fixed->items()[static_cast<size_t>(row)].text;
  return {};
}

int32_t FieldNumber(const ListState& s, int row, int field) {
  const std::string text = FieldText(s, row, field);
  return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// The text of a cell through its column's picture.
std::string CellText(const ListState& s, int row, size_t column) {
  const ListColumn& c = s.format.columns[column];
  const std::string text = FieldText(s, row, c.source_field);
  if (column >= s.pictures.size() || !s.pictures[column].has_picture()) return text;
  return s.pictures[column].Format(text);
}

std::function<int32_t(int)> LevelReader(const ListState& s, const ListColumn& c) {
  const int field = FieldsOfColumn(c).tree;
  return [&s, field](int row) { return FieldNumber(s, row, field); };
}

TreeCell TreeOf(const ListState& s, const ListColumn& c, int row) {
  return LayoutTreeCell(c.flags, row, s.rows->Count(), LevelReader(s, c));
}

// How far an "S" column's text is scrolled (0 for a column without its scroll state).
int ScrollOf(const ListState& s, size_t column) {
  return column < s.scroll.size() ? s.scroll[column] : 0;
}

// Where a cell's text goes: after its tree and icon, inside the margins, moved by the
// column's offset; an "S" column lays it out over its scroll width, moved by the scroll.
RECT TextRect(const ListState& s, size_t column, const CellParts& parts, int left, int top,
              int bottom) {
  const ListColumn& c = s.format.columns[column];
  // A decimal column's offset places its mark from the right (DrawDecimal).
  const int offset = c.align() == Align::kDecimal ? 0 : PixelsX(s, c.offset);
  RECT t{parts.text_left + kCellMargin + offset, top, left + ColumnPixels(s, column) - kCellMargin,
         bottom};
  if (c.flags & kColumnScroll) {
    const int area = PixelsX(s, c.scroll_width) - (parts.text_left - left) -
                     2 * kCellMargin;
    t.left -= ScrollOf(s, column);
    t.right = t.left + std::max(0, area);
  }
  return t;
}

COLORREF SystemOr(int32_t colour, int index) {
  if (colour != kNoColour)
    if (const auto c = ColourOf(colour)) return *c;
  return GetSysColor(index);
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// A header box: its background (HB, else the face colour), a raised edge, and its lines
// of text in the header's colour (HT), aligned and offset, centred as a block.
void DrawHeaderPart(HDC dc, const ListState& s, const ListPart& part, RECT r) {
  if (part.header_background_colour != kNoColour) {
    HBRUSH b = CreateSolidBrush(SystemOr(part.header_background_colour, COLOR_BTNFACE));
    FillRect(dc, &r, b);
    DeleteObject(b);
  } else {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  }
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
  if (!part.has_header) return;
  SetTextColor(dc, SystemOr(part.header_text_colour, COLOR_BTNTEXT));
  const std::vector<std::string> lines = HeaderLines(part.header);
  const int block = static_cast<int>(lines.size()) * s.text_height;
  int y = r.top + (r.bottom - r.top - block) / 2;
  const int offset = part.has_header_offset ? PixelsX(s, part.header_offset) : 0;
  for (const std::string& line : lines) {
    RECT t{r.left + kCellMargin + offset, y, r.right - kCellMargin, y + s.text_height};
    DrawTextA(dc, line.c_str(), static_cast<int>(line.size()), &t,
              AlignFormat(part.header_align()) | DT_SINGLELINE | DT_NOPREFIX);
    y += s.text_height;
  }
}

void DrawHeader(HDC dc, const ListState& s) {
  const int top_band = s.bands.group_height;
  for (const ListGroup& g : s.format.groups) {
    if (!g.has_header || g.column_count <= 0) continue;
    const int left = ColumnLeft(s, static_cast<size_t>(g.first_column));
    const int right = ColumnRight(s, static_cast<size_t>(g.first_column + g.column_count - 1));
    DrawHeaderPart(dc, s, g, RECT{left, 0, right, top_band});
  }
  for (size_t c = 0; c < s.format.columns.size(); ++c) {
    const ListColumn& col = s.format.columns[c];
    // The header lies over the first line of a row's columns.
    if (ColumnLine(s, c) > 0) continue;
    // A column under a group's header starts below it; any other spans both bands.
    const bool under = col.group >= 0 && s.format.groups[static_cast<size_t>(col.group)].has_header;
    const int left = ColumnLeft(s, c);
    DrawHeaderPart(dc, s, col, RECT{left, under ? top_band : 0, left + ColumnPixels(s, c),
                                    s.header_height});
  }
}

// The tree's lines (dotted) and the expander of a node with children: a box with a minus,
// or a plus when the node is contracted.
void DrawTree(HDC dc, const TreeCell& t, const CellParts& p, int top, int height) {
  HPEN dots = CreatePen(PS_DOT, 1, GetSysColor(COLOR_GRAYTEXT));
  HGDIOBJ old = SelectObject(dc, dots);
  const int middle = top + height / 2;
  for (int k = 0; k < t.slots; ++k) {
    const int cx = p.tree_left + k * p.slot_width + p.slot_width / 2;
    const uint8_t l = t.lines[static_cast<size_t>(k)];
    if (l & TreeCell::kLineUp) Line(dc, cx, top, cx, middle);
    if (l & TreeCell::kLineDown) Line(dc, cx, middle, cx, top + height);
    if (l & TreeCell::kLineRight) Line(dc, cx, middle, p.tree_left + (k + 1) * p.slot_width, middle);
  }
  SelectObject(dc, old);
  DeleteObject(dots);
  if (p.expander_left < 0) return;
  const int side = (std::max(5, p.slot_width / 2)) | 1;
  const int cx = p.expander_left + p.slot_width / 2;
  RECT box{cx - side / 2, middle - side / 2, cx + side / 2 + 1, middle + side / 2 + 1};
  FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
  FrameRect(dc, &box, GetSysColorBrush(COLOR_GRAYTEXT));
  HPEN sign = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
  old = SelectObject(dc, sign);
  Line(dc, box.left + 2, middle, box.right - 2, middle);
  if (t.contracted) Line(dc, cx, box.top + 2, cx, box.bottom - 2);
  SelectObject(dc, old);
  DeleteObject(sign);
}

int TextWidth(HDC dc, std::string_view text) {
  SIZE size{};
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
  return static_cast<int>(size.cx);
}

// A decimal ("D") cell: its decimal mark the column's offset left of the text area's
// right edge, or without an offset where the picture's decimals end at that edge; a text
// without its mark ends there. With neither, the text is right-aligned.
void DrawDecimal(HDC dc, const ListState& s, const ListColumn& col, const std::string& text,
                 const RECT& area) {
  const char mark = DecimalMarkOf(col.picture).value_or('.');
  int from_right = -1;
  if (col.has_offset) {
    from_right = PixelsX(s, col.offset);
  } else if (const int places = DecimalPlacesOf(col.picture); places >= 0) {
    from_right = TextWidth(dc, std::string(1, mark) + std::string(static_cast<size_t>(places), '0'));
  }
  RECT r = area;
  if (from_right < 0) {
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    return;
  }
  std::optional<int32_t> before;
  if (const size_t at = text.rfind(mark); at != std::string::npos)
    before = TextWidth(dc, std::string_view(text).substr(0, at));
  r.left = area.left + TextLeft(Justify::kDecimal, area.right - area.left, TextWidth(dc, text),
                                from_right, before);
  r.right = r.left + TextWidth(dc, text) + 1;
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void DrawCell(HDC dc, const ListState& s, int row, size_t column, const RECT& cell, bool selected,
              HPEN grid) {
  const ListColumn& col = s.format.columns[column];
  const ColumnFields fields = FieldsOfColumn(col);
  int32_t row_colours[4] = {kNoColour, kNoColour, kNoColour, kNoColour};
  if (fields.colours)
    for (int i = 0; i < 4; ++i) row_colours[i] = ColourFromText(FieldText(s, row, fields.colours + i));
  const CellColours colours = ResolveCellColours(col, fields.colours ? row_colours : nullptr, selected);
  if (colours.background != kNoColour) {
    HBRUSH b = CreateSolidBrush(SystemOr(colours.background, COLOR_WINDOW));
    FillRect(dc, &cell, b);
    DeleteObject(b);
  }
  // An underlined cell gives its last line to the line.
  const int bottom = static_cast<int>(cell.bottom) - ((col.flags & kColumnUnderline) ? 1 : 0);
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, cell.left, cell.top, cell.right, bottom);
  TreeCell tree;
  const bool is_tree = col.flags & kColumnTree;
  if (is_tree) tree = TreeOf(s, col, row);
  const CellParts parts = LayoutCell(col, cell.left, s.line_height, is_tree ? &tree : nullptr);
  if (is_tree) DrawTree(dc, tree, parts, cell.top, s.line_height);
  if (parts.icon_left >= 0) {
    const int n = FieldNumber(s, row, fields.icon);
    if (n >= 1 && static_cast<size_t>(n) <= s.icons.size() && s.icons[static_cast<size_t>(n - 1)]) {
      // The icon, one row high, centred in its square; "J" draws it through its mask.
      const int size = std::min(s.line_height, parts.icon_side);
      const UINT how = (col.flags & kColumnTransparent) ? DI_NORMAL : DI_IMAGE;
      DrawIconEx(dc, parts.icon_left + (parts.icon_side - size) / 2,
                 cell.top + (s.line_height - size) / 2, s.icons[static_cast<size_t>(n - 1)], size,
                 size, 0, nullptr, how);
    }
  }
  SetTextColor(dc, SystemOr(colours.text, selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const std::string text = CellText(s, row, column);
  RECT t = TextRect(s, column, parts, cell.left, cell.top, bottom);
  if (col.align() == Align::kDecimal)
    DrawDecimal(dc, s, col, text, t);
  else
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &t,
              AlignFormat(col.align()) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  RestoreDC(dc, saved);
  if (selected && col.has_bar_colour && col.bar_colour != kNoColour) {
    HBRUSH b = CreateSolidBrush(SystemOr(col.bar_colour, COLOR_HIGHLIGHT));
    FrameRect(dc, &cell, b);
    DeleteObject(b);
  }
  if (grid) {
    if (col.flags & kColumnUnderline) Line(dc, cell.left, bottom, cell.right, bottom);
    if (col.flags & kColumnRightBorder) Line(dc, cell.right - 1, cell.top, cell.right - 1, cell.bottom);
  }
}

void Draw(HWND hwnd, HDC dc, ListState& s) {
  RECT client{};
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ old_font = s.control->font ? SelectObject(dc, s.control->font->handle) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  // Headers and cells are drawn where the columns lie, moved by the horizontal scroll.
  POINT old_origin{};
  SetWindowOrgEx(dc, s.x_offset, 0, &old_origin);
  if (s.header_height) DrawHeader(dc, s);
  HPEN grid = s.grid != -1 ? CreatePen(PS_SOLID, 1, SystemOr(s.grid, COLOR_GRAYTEXT)) : nullptr;
  HGDIOBJ old_pen = grid ? SelectObject(dc, grid) : nullptr;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, s.x_offset, s.header_height, s.x_offset + client.right, RowsBottom(hwnd, s));
  const int last = std::min(s.rows->Count(), s.selection->first_visible() + PageRows(hwnd, s) + 1);
  for (int row = s.selection->first_visible(); row < last; ++row) {
    RECT r = RowRect(hwnd, s, row);
    r.right += s.x_offset;
    const bool selected = row == s.selection->selected();
    if (selected) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    const std::vector<RowPlace> places = Places(s);
    for (size_t c = 0; c < places.size(); ++c) {
      const int top = r.top + places[c].line * s.line_height;
      DrawCell(dc, s, row, c, RECT{places[c].left, top, places[c].left + ColumnPixels(s, c), top + s.line_height},
               selected, grid);
    }
  }
  RestoreDC(dc, saved);
  SetWindowOrgEx(dc, old_origin.x, old_origin.y, nullptr);
  if (old_pen) SelectObject(dc, old_pen);
  if (grid) DeleteObject(grid);
  if (old_font) SelectObject(dc, old_font);
}

void Paint(HWND hwnd, ListState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  Draw(hwnd, dc, s);
  EndPaint(hwnd, &ps);
}

ListHit Hit(HWND hwnd, const ListState& s, LPARAM lp) {
  ListGeometry g;
  for (size_t c = 0; c < s.format.columns.size(); ++c) g.widths.push_back(ColumnPixels(s, c));
  g.header_height = s.header_height;
  g.row_height = s.row_height;
  g.line_height = s.line_height;
  g.first_visible = s.selection->first_visible();
  g.row_count = std::min(s.rows->Count(), s.selection->first_visible() + PageRows(hwnd, s) + 1);
  g.total_rows = s.rows->Count();
  const int x = static_cast<short>(LOWORD(lp)) + s.x_offset;
  const int y = static_cast<short>(HIWORD(lp));
  if (y >= RowsBottom(hwnd, s)) return ListHit{};  // the scroll bars' band
  // In the columns' own coordinates; a tree column is asked again with its levels.
  const ListHit hit = HitTestList(s.format, g, x, y);
  if (hit.row < 0 || hit.column < 0 || !(s.format.columns[size_t(hit.column)].flags & kColumnTree)) return hit;
  g.level_of = LevelReader(s, s.format.columns[size_t(hit.column)]);
  return HitTestList(s.format, g, x, y);
}

// The tip for the cell under a point: its own ("P"), the column's ("Q"), or the whole
// text when the cell is too narrow for it.
std::string TipAt(HWND hwnd, const ListState& s, int x, int y) {
  const ListHit hit = Hit(hwnd, s, MAKELPARAM(x, y));
  if (hit.row < 0 || hit.column < 0 || (hit.part != ListArea::kCell && hit.part != ListArea::kIcon))
    return {};
  const size_t column = static_cast<size_t>(hit.column);
  const ListColumn& col = s.format.columns[column];
  const std::string text = CellText(s, hit.row, column);
  TreeCell tree;
  if (col.flags & kColumnTree) tree = TreeOf(s, col, hit.row);
  const int left = ColumnLeft(s, column);
  const CellParts parts = LayoutCell(col, left, s.line_height, (col.flags & kColumnTree) ? &tree : nullptr);
  RECT t = TextRect(s, column, parts, left, 0, s.line_height);
  // What shows of the text area: an "S" column shows only the column's width of it.
  const int visible = std::min<int>(t.right, left + ColumnPixels(s, column) - kCellMargin) -
                      std::max<int>(t.left, parts.text_left + kCellMargin);
  std::string shown = text;
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = s.control->font ? SelectObject(dc, s.control->font->handle) : nullptr;
  SIZE size{};
  GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  // A scrolled column's text is cut on the left by the scroll.
  const int text_pixels = static_cast<int>(size.cx) + ((col.flags & kColumnScroll) ? ScrollOf(s, column) : 0);
  return CellTip(col, FieldText(s, hit.row, FieldsOfColumn(col).tip), shown, text_pixels, visible);
}

void UpdateTip(HWND hwnd, ListState& s, int x, int y) {
  if (!s.tip) return;
  // The NoTips switches silence cell tips as they do the runtime's.
  std::string text = TipsAllowedFor(*s.control) ? TipAt(hwnd, s, x, y) : std::string();
  if (text == s.tip_text) return;
  s.tip_text = std::move(text);
  TOOLINFOA ti{};
  ti.cbSize = TTTOOLINFOA_V1_SIZE;
  ti.hwnd = hwnd;
  ti.uId = 1;
  ti.lpszText = const_cast<char*>(s.tip_text.c_str());
  SendMessageA(s.tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
  if (s.tip_text.empty()) SendMessageA(s.tip, TTM_POP, 0, 0);
}

int ColumnsWidth(const ListState& s) {
  int widest = 0;
  for (size_t c = 0; c < s.format.columns.size(); ++c) widest = std::max(widest, ColumnRight(s, c));
  return widest;
}

// The horizontal scroll bar over all the columns: their whole width, a client width a
// page; the offset kept within them.
void UpdateHScroll(HWND hwnd, ListState& s) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const int furthest = std::max(0, ColumnsWidth(s) - static_cast<int>(client.right));
  s.x_offset = s.hscroll ? std::clamp(s.x_offset, 0, furthest) : 0;
  if (!s.hscroll) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  si.nMin = 0;
  si.nMax = std::max(0, ColumnsWidth(s) - 1);
  si.nPage = static_cast<UINT>(std::max<LONG>(1, client.right));
  si.nPos = s.x_offset;
  SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
}

void UpdateVScroll(HWND hwnd, const ListState& s) {
  if (!s.vscroll) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  si.nMin = 0;
  si.nMax = std::max(0, s.rows->Count() - 1);
  si.nPage = static_cast<UINT>(s.selection->page_rows());
  si.nPos = s.selection->first_visible();
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

// The scroll bars of "S" columns, under their columns in the bottom band.
void LayoutScrollBars(HWND hwnd, ListState& s) {
  RECT client{};
  GetClientRect(hwnd, &client);
  for (size_t c = 0; c < s.scroll_bars.size() && c < s.format.columns.size(); ++c) {
    if (!s.scroll_bars[c]) continue;
    const int width = ColumnPixels(s, c);
    const int area = PixelsX(s, s.format.columns[c].scroll_width);
    s.scroll[c] = ClampScrollOffset(s.scroll[c], width, area);
    MoveWindow(s.scroll_bars[c], ColumnLeft(s, c) - s.x_offset, client.bottom - s.scroll_band, width,
               s.scroll_band,
               TRUE);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = std::max(0, area - 1);
    si.nPage = static_cast<UINT>(std::max(1, width));
    si.nPos = s.scroll[c];
    SetScrollInfo(s.scroll_bars[c], SB_CTL, &si, TRUE);
  }
}

void PostIfImm(ListState& s, FieldEvent event) {
  if (s.imm) PostFieldEvent(*s.control, event, 0);
}

void Changed(HWND hwnd, ListState& s) {
  UpdateVScroll(hwnd, s);
  UpdateHScroll(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// A scroll bar's request on an "S" column.
void ScrollColumn(HWND hwnd, ListState& s, HWND bar, WORD code) {
  for (size_t c = 0; c < s.scroll_bars.size() && c < s.format.columns.size(); ++c) {
    if (s.scroll_bars[c] != bar) continue;
    const int width = ColumnPixels(s, c);
    const int area = PixelsX(s, s.format.columns[c].scroll_width);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_TRACKPOS;
    GetScrollInfo(bar, SB_CTL, &si);
    int offset = s.scroll[c];
    switch (code) {
      case SB_LINELEFT: offset -= kScrollLine; break;
      case SB_LINERIGHT: offset += kScrollLine; break;
      case SB_PAGELEFT: offset -= width; break;
      case SB_PAGERIGHT: offset += width; break;
      case SB_LEFT: offset = 0; break;
      case SB_RIGHT: offset = area; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: offset = si.nTrackPos; break;
      default: return;
    }
    offset = ClampScrollOffset(offset, width, area);
    if (offset == s.scroll[c]) return;
    s.scroll[c] = offset;
    si.fMask = SIF_POS;
    si.nPos = offset;
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    InvalidateRect(hwnd, nullptr, TRUE);
    return;
  }
}

// The horizontal scroll bar moves all the columns.
void ScrollColumns(HWND hwnd, ListState& s, WORD code) {
  RECT client{};
  GetClientRect(hwnd, &client);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_TRACKPOS;
  GetScrollInfo(hwnd, SB_HORZ, &si);
  int to = s.x_offset;
  switch (code) {
    case SB_LINELEFT: to -= kScrollLine; break;
    case SB_LINERIGHT: to += kScrollLine; break;
    case SB_PAGELEFT: to -= client.right; break;
    case SB_PAGERIGHT: to += client.right; break;
    case SB_LEFT: to = 0; break;
    case SB_RIGHT: to = ColumnsWidth(s); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: to = si.nTrackPos; break;
    default: return;
  }
  const int before = s.x_offset;
  s.x_offset = to;
  UpdateHScroll(hwnd, s);
  if (s.x_offset == before) return;
  LayoutScrollBars(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// The vertical scroll bar moves the view; an IMM list reports each move.
void ScrollRows(HWND hwnd, ListState& s, WORD code) {
  const int first = s.selection->first_visible();
  const int page = s.selection->page_rows();
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_TRACKPOS;
  GetScrollInfo(hwnd, SB_VERT, &si);
  FieldEvent event;
  int to = first;
  switch (code) {
    case SB_LINEUP: to = first - 1; event = FieldEvent::kScrollUp; break;
    case SB_LINEDOWN: to = first + 1; event = FieldEvent::kScrollDown; break;
    case SB_PAGEUP: to = first - page; event = FieldEvent::kPageUp; break;
    case SB_PAGEDOWN: to = first + page; event = FieldEvent::kPageDown; break;
    case SB_TOP: to = 0; event = FieldEvent::kScrollTop; break;
    case SB_BOTTOM: to = s.rows->Count(); event = FieldEvent::kScrollBottom; break;
    case SB_THUMBTRACK: to = si.nTrackPos; event = FieldEvent::kScrollTrack; break;
    case SB_THUMBPOSITION: to = si.nTrackPos; event = FieldEvent::kScrollDrag; break;
    default: return;
  }
  if (s.selection->ScrollTo(to)) Changed(hwnd, s);
  PostIfImm(s, event);
}

bool Locate(HWND hwnd, ListState& s, char ch) {
  size_t column = s.format.columns.size();
  for (size_t c = 0; c < s.format.columns.size(); ++c)
    if (s.format.columns[c].flags & kColumnLocator) {
      column = c;
      break;
    }
  if (column == s.format.columns.size()) return false;  // no locator column
  const DWORD now = GetTickCount();
  if (now - s.locator_time > kLocatorPause) s.locator.clear();
  s.locator_time = now;
  s.locator += ch;
  // A first letter moves on from the selected row; a longer text may stay on it.
  const int selected = s.selection->selected();
  const int from = s.locator.size() == 1 ? selected + 1 : std::max(0, selected);
  const int row = FindLocatorRow(s.rows->Count(), std::max(0, from) % std::max(1, s.rows->Count()),
                                 s.locator, [&](int r) { return CellText(s, r, column); });
  if (row >= 0 && s.selection->Select(row)) Changed(hwnd, s);
  PostFieldEvent(*s.control, FieldEvent::kLocate, 0);
  return true;
}

// An expander clicked (or + and - on the selected row): the row is selected, then
// Expanding or Contracting is delivered at once (CYCLE refuses), then Expanded or
// Contracted posted. The program changes its rows.
void Expand(HWND hwnd, ListState& s, int row, size_t column, bool want_expand, bool toggle) {
  const ListColumn& col = s.format.columns[column];
  const TreeCell tree = TreeOf(s, col, row);
  if (!tree.has_children || (col.flags & kTreeNoButtons)) return;
  const bool expand = toggle ? tree.contracted : want_expand;
  if (expand != tree.contracted) return;  // already so
  if (s.selection->Select(row)) Changed(hwnd, s);
  const SyncEventDeliverer now = g_now.load();
  const int outcome = now ? now(*s.control, expand ? FieldEvent::kExpanding : FieldEvent::kContracting) : 0;
  if (outcome == 1) return;  // CYCLE
  PostFieldEvent(*s.control, expand ? FieldEvent::kExpanded : FieldEvent::kContracted, 0);
}

// The row holding the variable's value, -1 for none; nothing when the rows are not
// searched. Fixed items compare their values. A queue is searched only for a drop-down's
// list, whose closed field shows the variable's row: a plain list over a queue starts
// unselected, since reading every record of a long queue at each open would cost more
// than the rows drawn. A drop-down reads no further than the selected row when that row
// holds the value, and does not search again while neither the value nor the queue has
// changed since its last search.
std::optional<int> VariableRow(ListState& s) {
  if (!s.variable) return std::nullopt;
  std::string value = s.variable->Read();
  while (!value.empty() && value.back() == ' ') value.pop_back();
  int row = -1;
  if (s.fixed) {
    for (int r = 0; r < s.rows->Count() && row < 0; ++r)
      if (s.rows->ChosenValue(r) == value) row = r;
    return row;
  }
  if (!s.queue || s.takes_focus) return std::nullopt;
  const int field = s.queue->chosen_field();
  const int selected = s.selection->selected();
  if (selected >= 0 && s.queue->FieldText(selected, field) == value) return selected;
  const std::uint32_t changes = s.queue->ChangeCount();
  if (s.sought_row && s.sought == value && s.sought_changes == changes) return *s.sought_row;
  for (int r = 0; r < s.rows->Count() && row < 0; ++r)
    if (s.queue->FieldText(r, field) == value) row = r;
  s.sought = value;
  s.sought_changes = changes;
  s.sought_row = row;
  return row;
}

// The variable's value selects its row, without an event.
void SyncFromVariable(ListState& s) {
  if (const std::optional<int> row = VariableRow(s); row && *row >= 0) s.selection->SelectQuietly(*row);
}

LRESULT CALLBACK ListProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) noexcept {
  ListState* s = StateOf(hwnd);
  if (!s) return DefWindowProcA(hwnd, message, wp, lp);
  const WNDPROC previous = s->previous;
  switch (message) {
    case WM_PAINT:
      Paint(hwnd, *s);
      return 0;
    case WM_PRINTCLIENT:
      Draw(hwnd, reinterpret_cast<HDC>(wp), *s);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE: {
      s->selection->SetPageRows(PageRows(hwnd, *s));
      LayoutScrollBars(hwnd, *s);
      if (s->tip) {
        TOOLINFOA ti{};
        ti.cbSize = TTTOOLINFOA_V1_SIZE;
        ti.hwnd = hwnd;
        ti.uId = 1;
        GetClientRect(hwnd, &ti.rect);
        SendMessageA(s->tip, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&ti));
      }
      Changed(hwnd, *s);
      break;
    }
    case WM_HSCROLL:
      if (lp)
        ScrollColumn(hwnd, *s, reinterpret_cast<HWND>(lp), LOWORD(wp));
      else
        ScrollColumns(hwnd, *s, LOWORD(wp));
      return 0;
    case WM_VSCROLL:
      // A drop-down's popup scrolls itself (drop_control.cpp) and keeps its own bar.
      if (!lp && s->takes_focus) {
        ScrollRows(hwnd, *s, LOWORD(wp));
        return 0;
      }
      break;
    case WM_MOUSEWHEEL: {
      if (!s->takes_focus) break;
      const int notches = static_cast<short>(HIWORD(wp)) / WHEEL_DELTA;
      if (notches == 0) return 0;
      if (s->selection->ScrollTo(s->selection->first_visible() - notches * kWheelRows))
        Changed(hwnd, *s);
      PostIfImm(*s, notches > 0 ? FieldEvent::kScrollUp : FieldEvent::kScrollDown);
      return 0;
    }
    case WM_CHAR:
      // Letters go to the locator column; a list without one passes them on.
      if (wp >= 0x20 && wp < 0x100 && wp != 0x7F && Locate(hwnd, *s, static_cast<char>(wp)))
        return 0;
      break;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETCURSOR:
      if (LOWORD(lp) == HTCLIENT) {
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        if (Hit(hwnd, *s, MAKELPARAM(p.x, p.y)).part == ListArea::kDivider) {
          SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_SIZEWE)));
          return TRUE;
        }
      }
      break;
    case WM_MOUSEMOVE:
      if (s->drag_column >= 0) {
        const int x = static_cast<short>(LOWORD(lp));
        const int pixels = std::max(1, s->drag_start_width + x - s->drag_start_x);
        s->format.columns[static_cast<size_t>(s->drag_column)].width =
            s->control->window->FromPixelsX(pixels);
        UpdateHScroll(hwnd, *s);
        LayoutScrollBars(hwnd, *s);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
      }
      UpdateTip(hwnd, *s, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
      break;
    case WM_LBUTTONUP:
      if (s->drag_column >= 0) {
        s->drag_column = -1;
        ReleaseCapture();
        PostFieldEvent(*s->control, FieldEvent::kColumnResize, 0);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (s->takes_focus) SetFocus(hwnd);
      const ListHit hit = Hit(hwnd, *s, lp);
      if (hit.part == ListArea::kDivider) {
        s->drag_column = hit.column;
        s->drag_start_x = static_cast<short>(LOWORD(lp));
        s->drag_start_width =
            ColumnPixels(*s, static_cast<size_t>(hit.column));
        SetCapture(hwnd);
        return 0;
      }
      if (hit.part == ListArea::kHeader) {
        // Delivered at once: a CYCLE in the program cancels the press.
        if (SyncEventDeliverer now = g_now.load()) now(*s->control, FieldEvent::kHeaderPressed);
        return 0;
      }
      const int row = hit.row;
      if (row < 0) return 0;  // below the last row or outside the columns
      if (hit.part == ListArea::kExpander) {
        Expand(hwnd, *s, row, static_cast<size_t>(hit.column), false, true);
        return 0;
      }
      if (s->selection->Select(row)) Changed(hwnd, *s);
      if (message == WM_LBUTTONDBLCLK) s->selection->Choose();
      return 0;
    }
    case WM_KEYDOWN: {
      ListKey key;
      FieldEvent event;
      switch (wp) {
        case VK_UP: key = ListKey::kUp; event = FieldEvent::kScrollUp; break;
        case VK_DOWN: key = ListKey::kDown; event = FieldEvent::kScrollDown; break;
        case VK_PRIOR: key = ListKey::kPageUp; event = FieldEvent::kPageUp; break;
        case VK_NEXT: key = ListKey::kPageDown; event = FieldEvent::kPageDown; break;
        case VK_HOME: key = ListKey::kHome; event = FieldEvent::kScrollTop; break;
        case VK_END: key = ListKey::kEnd; event = FieldEvent::kScrollBottom; break;
        case VK_RETURN:
          if (s->selection->selected() >= 0) s->selection->Choose();
          return 0;
        case VK_LEFT:
        case VK_RIGHT:
          // Left and Right move the columns of a list with a horizontal scroll bar; any
          // other list leaves them to the base procedure (alert keys reach the loop there).
          if (!s->hscroll) return CallWindowProcA(previous, hwnd, message, wp, lp);
          ScrollColumns(hwnd, *s, wp == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT);
          return 0;
        case VK_ADD:
        case VK_SUBTRACT: {
          // + and - open and close the selected row's node in the first tree column; a
          // list without a tree passes them on.
          size_t tree = 0;
          while (tree < s->format.columns.size() && !(s->format.columns[tree].flags & kColumnTree))
            ++tree;
          if (tree == s->format.columns.size()) return CallWindowProcA(previous, hwnd, message, wp, lp);
          if (s->selection->selected() >= 0)
            Expand(hwnd, *s, s->selection->selected(), tree, wp == VK_ADD, false);
          return 0;
        }
        default:
          return CallWindowProcA(previous, hwnd, message, wp, lp);
      }
      if (s->selection->Key(key)) Changed(hwnd, *s);
      PostIfImm(*s, event);
      return 0;
    }
    case WM_NCDESTROY:
      if (s->tip) DestroyWindow(s->tip);
      ReleaseOwnedIcons(*s);
      return DetachState(hwnd, kStateProperty, s, message, wp, lp);
    default:
      break;
  }
  return CallWindowProcA(previous, hwnd, message, wp, lp);
}

// What follows from the columns, built again whenever the format changes: the pictures,
// the header's bands, the scroll bars of "S" columns (and the band they take), the rows
// a page shows and the vertical scroll bar.
void BuildColumns(HWND hwnd, ListState& s) {
  const size_t n = s.format.columns.size();
  s.pictures.clear();
  for (const ListColumn& col : s.format.columns) s.pictures.emplace_back(col.picture);
  const window::win32::Window* w = s.control->window;
  s.bands = LayoutHeader(s.format, s.text_height, [w](int units) { return w->ToPixelsY(units); });
  s.header_height = s.bands.total();
  s.row_height = s.line_height * RowLineCount(Places(s));
  for (HWND bar : s.scroll_bars)
    if (bar) DestroyWindow(bar);
  s.scroll.assign(n, 0);
  s.scroll_bars.assign(n, nullptr);
  s.scroll_band = 0;
  for (size_t col = 0; col < n; ++col) {
    if (!(s.format.columns[col].flags & kColumnScroll)) continue;
    s.scroll_band = GetSystemMetrics(SM_CYHSCROLL);
    s.scroll_bars[col] = CreateWindowExA(
        0, "SCROLLBAR", nullptr, WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 0, 0, 0, hwnd,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kFirstScrollBarId + col)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE)), nullptr);
  }
  s.selection->SetPageRows(PageRows(hwnd, s));
  LayoutScrollBars(hwnd, s);
  Changed(hwnd, s);
}

// The parts a list window gets once: IMM, the vertical scroll bar (attribute VScroll) and
// the tip window, one tool over the client area whose text follows the cell under the
// mouse.
void AttachParts(HWND hwnd, ListState& s) {
  const ControlObject& c = *s.control;
  s.imm = c.attributes & window::control_attr::kImm;
  // A drop-down's popup (which never takes the focus) manages its own vertical bar.
  s.vscroll = s.takes_focus && (c.attributes & window::control_attr::kVScroll);
  s.hscroll = s.takes_focus && (c.attributes & window::control_attr::kHScroll);
  if (s.vscroll || s.hscroll) {
    SetWindowLongA(hwnd, GWL_STYLE, GetWindowLongA(hwnd, GWL_STYLE) | (s.vscroll ? WS_VSCROLL : 0) |
                                        (s.hscroll ? WS_HSCROLL : 0));
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  s.tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                          WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, nullptr, nullptr);
  if (!s.tip) return;
  TOOLINFOA ti{};
  ti.cbSize = TTTOOLINFOA_V1_SIZE;
  ti.uFlags = TTF_SUBCLASS;
  ti.hwnd = hwnd;
  ti.uId = 1;
  GetClientRect(hwnd, &ti.rect);
  ti.lpszText = const_cast<char*>("");
  SendMessageA(s.tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  SendMessageA(s.tip, TTM_SETMAXTIPWIDTH, 0, 600);
}

void ListPostCreate(ControlObject& c, const window::Description& d, std::uint32_t record) {
  if (g_previous_hook) g_previous_hook(c, d, record);
  // The drop-down form attaches the list to its popup itself (drop_control.cpp).
  if (!c.hwnd || d.Byte(record + kDropField)) return;
  AttachListBehaviour(c, c.hwnd, d, record, nullptr, true);
}

}  // namespace

void AttachListBehaviour(ControlObject& c, HWND hwnd, const window::Description& d,
                         std::uint32_t record, std::unique_ptr<controls::FieldEventSink> events,
                         bool takes_focus) {
  auto s = std::make_unique<ListState>();
  s->control = &c;
  s->takes_focus = takes_focus;
  window::UseVariableList* uses = c.window ? c.window->UseVariables() : nullptr;
  // The MARK variable comes next in the use list; only a record group or a queue can be one.
  if (const std::uint32_t mark = d.ULong(record + kMarkField)) {
    const auto u = window::ReadUseDescriptor(d, mark);
    if (uses) window::NextUseVariable(*uses);
    if (u && u->type != kRecordGroupType && u->type != kQueueType)
      window::ReportWindowError(window::InternalError::kInternal501, kDetailMark);
  }
  std::vector<ListItem> items;
  core::Queue* queue = nullptr;
  if (const std::uint32_t from = d.ULong(record + kFromField)) {
    const auto u = window::ReadUseDescriptor(d, from);
    if (u && u->type == kFixedItemsType) items = SplitListItems(d.String(u->offset));
    // TODO: record groups and bound forms as sources.
    // A queue's use entry is the program's queue reference (a variable holding the queue),
    // read when the window opens; an empty reference gives an empty list.
    if (u && u->type == kQueueType && uses)
      if (void* entry = window::NextUseVariable(*uses)) queue = *static_cast<core::Queue**>(entry);
  }
  if (c.binding.address)
    s->variable = std::make_unique<TypedVariable>(c.binding.address, c.binding.descriptor.type,
                                                  c.binding.descriptor.size);
  s->sink = events ? std::move(events) : std::make_unique<Sink>(&c);
  const std::string format_text(d.String(d.ULong(record + kFormatField)));
  // An empty or invalid format gives one column per field: fixed items have one.
  if (format_text.empty() || !ParseListFormat(format_text, &s->format)) {
    RECT r{};
    GetClientRect(hwnd, &r);
    s->format = DefaultListFormat({c.window->FromPixelsX(r.right)});
  }
  if (queue) {
    // The use variable receives the first column's field.
    auto rows = std::make_unique<QueueRows>(
        queue, s->format.columns.empty() ? 1 : s->format.columns[0].source_field);
    s->queue = rows.get();
    s->rows = std::move(rows);
  } else {
    auto rows = std::make_unique<FixedItemRows>(std::move(items));
    s->fixed = rows.get();
    s->rows = std::move(rows);
  }
  const std::int32_t grid = d.Long(record + kGridField);
  s->grid = grid == 0 ? static_cast<std::int32_t>(kDefaultGrid) : grid;

  HDC dc = GetDC(hwnd);
  HGDIOBJ old = c.font ? SelectObject(dc, c.font->handle) : nullptr;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  s->text_height = tm.tmHeight;
  s->line_height = tm.tmHeight + 2;
  s->row_height = s->line_height;

  s->selection = std::make_unique<ListSelection>(s->rows.get(), s->variable.get(), s->sink.get());
  ListState* state = AttachState(hwnd, kStateProperty, std::move(s), &ListProc);
  AttachParts(hwnd, *state);
  BuildColumns(hwnd, *state);
  SyncFromVariable(*state);
}

namespace {

// A refresh notices a queue's added and deleted records through its change counter and
// finds the selection again.
window::win32::RefreshControls g_previous_refresh = nullptr;
void RefreshLists(window::win32::Window& w, std::int32_t first, std::int32_t last,
                  bool changed_only) {
  if (g_previous_refresh) g_previous_refresh(w, first, last, changed_only);
  const bool all = !changed_only;
  for (const auto& c : w.Controls()) {
    if ((first != 0 || last != 0) && (c->feq < first || c->feq > last)) continue;
    if (c->hwnd) RefreshList(c->hwnd, all);
  }
}

}  // namespace

void StartListControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_previous_hook = SetPostCreateHook(kListKind, &ListPostCreate);
    g_previous_refresh = window::win32::SetRefreshControls(&RefreshLists);
  });
}

std::string ListCellText(HWND hwnd, int row, int column) {
  ListState* s = StateOf(hwnd);
  if (!s || row < 0 || row >= s->rows->Count() || column < 0 ||
      static_cast<size_t>(column) >= s->format.columns.size())
    return {};
  return CellText(*s, row, static_cast<size_t>(column));
}

const ListSelection* ListSelectionOf(HWND hwnd) {
  ListState* s = StateOf(hwnd);
  return s ? s->selection.get() : nullptr;
}

SyncEventDeliverer SetSyncEventDeliverer(SyncEventDeliverer deliverer) {
  return g_now.exchange(deliverer);
}

std::string ListFormatText(HWND hwnd) {
  ListState* s = StateOf(hwnd);
  return s ? PrintListFormat(s->format) : std::string();
}

bool ListColumnRight(HWND hwnd, int column, int* x) {
  ListState* s = StateOf(hwnd);
  if (!s || column < 0 || static_cast<size_t>(column) >= s->format.columns.size()) return false;
  *x = ColumnRight(*s, static_cast<size_t>(column)) - s->x_offset;
  return true;
}

void SetListIcons(HWND hwnd, std::vector<HICON> icons) {
  if (ListState* s = StateOf(hwnd)) {
    ReleaseOwnedIcons(*s);
    s->icons = std::move(icons);
    InvalidateRect(hwnd, nullptr, TRUE);
  }
}

bool SetListIconName(HWND hwnd, int index, std::string_view name) {
  ListState* s = StateOf(hwnd);
  if (!s || index < 0 || index >= kMostListIcons) return false;
  const size_t i = static_cast<size_t>(index);
  if (s->icons.size() <= i) s->icons.resize(i + 1);
  if (s->owned_icons.size() < s->icons.size()) s->owned_icons.resize(s->icons.size());
  if (s->icon_names.size() < s->icons.size()) s->icon_names.resize(s->icons.size());
  if (s->owned_icons[i]) DestroyIcon(s->owned_icons[i]);
  s->owned_icons[i] = LoadListIcon(name);
  s->icons[i] = s->owned_icons[i];
  s->icon_names[i] = std::string(name);
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

std::string ListIconName(HWND hwnd, int index) {
  ListState* s = StateOf(hwnd);
  if (!s || index < 0 || static_cast<size_t>(index) >= s->icon_names.size()) return {};
  return s->icon_names[static_cast<size_t>(index)];
}

std::string ListTipAt(HWND hwnd, int x, int y) {
  ListState* s = StateOf(hwnd);
  return s ? TipAt(hwnd, *s, x, y) : std::string();
}

HWND ListTipWindow(HWND hwnd) {
  ListState* s = StateOf(hwnd);
  return s ? s->tip : nullptr;
}

HWND ListScrollBar(HWND hwnd, int column) {
  ListState* s = StateOf(hwnd);
  if (!s || column < 0 || static_cast<size_t>(column) >= s->scroll_bars.size()) return nullptr;
  return s->scroll_bars[static_cast<size_t>(column)];
}

int ListColumnScroll(HWND hwnd, int column) {
  ListState* s = StateOf(hwnd);
  if (!s || column < 0 || static_cast<size_t>(column) >= s->scroll.size()) return 0;
  return s->scroll[static_cast<size_t>(column)];
}

int ListHeaderHeight(HWND hwnd) {
  ListState* s = StateOf(hwnd);
  return s ? s->header_height : 0;
}

void RefreshList(HWND hwnd, bool all) {
  ListState* s = StateOf(hwnd);
  if (!s) return;
  if (s->queue && s->queue->Changed()) s->selection->SourceChanged();
  if (all || s->queue) Changed(hwnd, *s);
}

int ListRowAt(HWND hwnd, POINT client) {
  ListState* s = StateOf(hwnd);
  if (!s) return -1;
  const ListHit hit = Hit(hwnd, *s, MAKELPARAM(client.x, client.y));
  return hit.part == ListArea::kCell ? hit.row : -1;
}

bool ListSelectRow(HWND hwnd, int row) {
  ListState* s = StateOf(hwnd);
  if (!s || !s->selection->Select(row)) return false;
  Changed(hwnd, *s);
  return true;
}

int ListRowCount(HWND hwnd) {
  ListState* s = StateOf(hwnd);
  return s ? s->rows->Count() : 0;
}

int ListRowHeight(HWND hwnd, int* header_height) {
  ListState* s = StateOf(hwnd);
  if (!s) return 0;
  if (header_height) *header_height = s->header_height;
  return s->row_height;
}

bool ListSyncFromVariable(HWND hwnd) {
  ListState* s = StateOf(hwnd);
  if (!s) return false;
  const std::optional<int> row = VariableRow(*s);
  if (!row || *row == s->selection->selected()) return false;
  s->selection->SelectQuietly(*row);
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

bool ListScrollTo(HWND hwnd, int first) {
  ListState* s = StateOf(hwnd);
  if (!s || !s->selection->ScrollTo(first)) return false;
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

bool SetListFormatText(HWND hwnd, std::string_view text) {
  ListState* s = StateOf(hwnd);
  ListFormat format;
  if (!s || !ParseListFormat(std::string(text), &format)) return false;
  s->format = std::move(format);
  BuildColumns(hwnd, *s);
  return true;
}

std::string ListItemsText(HWND hwnd) {
  ListState* s = StateOf(hwnd);
  return s && s->fixed ? JoinListItems(s->fixed->items()) : std::string();
}

void SetListItemsText(HWND hwnd, std::string_view text) {
  ListState* s = StateOf(hwnd);
  if (!s) return;
  auto rows = std::make_unique<FixedItemRows>(SplitListItems(text));
  FixedItemRows* fixed = rows.get();
  // The selection keeps pointing at the rows object it reads: swap the rows under it.
  s->selection = std::make_unique<ListSelection>(rows.get(), s->variable.get(), s->sink.get());
  s->rows = std::move(rows);
  s->fixed = fixed;
  s->queue = nullptr;
  s->selection->SetPageRows(PageRows(hwnd, *s));
  SyncFromVariable(*s);
  Changed(hwnd, *s);
}

bool ListRowRect(HWND hwnd, int row, RECT* rect) {
  ListState* s = StateOf(hwnd);
  if (!s || row < 0 || row >= s->rows->Count()) return false;
  *rect = RowRect(hwnd, *s, row);
  return true;
}

}  // namespace tsl::controls::win32
