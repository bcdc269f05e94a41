// LIST on its TslList window over fixed items: columns from the format string (default
// columns when it is empty or invalid), a header when a column has one, rows drawn
// through the columns' pictures with the grid colour, selection by click and keys,
// choosing by double-click and Enter, the variable and the events. Win32.
#include "runtime/controls/win32/list_control.h"

#include "runtime/controls/edit_picture.h"
#include "runtime/controls/list_format.h"
#include "runtime/controls/list_hit.h"
#include "runtime/controls/list_queue.h"
#include "runtime/controls/value_binding.h"
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/controls/win32/entry_control.h"
#include "runtime/controls/win32/subclass_state.h"
#include "runtime/core/type_codes.h"
#include "runtime/window/control_creation.h"
#include "runtime/window/description.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_engine.h"
#include "runtime/window/window_errors.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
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

PostCreateHook g_previous_hook = nullptr;

// Synchronous events go to the window's loop at once (CYCLE answers kOutcomeCycle).
int EngineNow(ControlObject& control, FieldEvent event) {
  return window::win32::FieldEvent(control, static_cast<std::uint32_t>(event),
                                   window::win32::FieldDelivery::kNow);
}
std::atomic<SyncEventDeliverer> g_now{&EngineNow};

class Sink : public FieldEventSink {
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
  std::unique_ptr<FieldEventSink> sink;
  std::unique_ptr<ListSelection> selection;
  bool takes_focus = true;  // false on a drop-down's popup, which leaves the focus alone
  ListFormat format;
  std::vector<PictureEditor> pictures;  // one per column
  int32_t grid = -1;
  int row_height = 0;
  int header_height = 0;
  // A divider being dragged: its column, where the drag began and the width then.
  int drag_column = -1;
  int drag_start_x = 0;
  int drag_start_width = 0;
  WNDPROC previous = nullptr;
};

ListState* StateOf(HWND hwnd) { return AttachedState<ListState>(hwnd, kStateProperty); }

int PageRows(HWND hwnd, const ListState& s) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return std::max(1, static_cast<int>(r.bottom - s.header_height) / std::max(1, s.row_height));
}

RECT RowRect(HWND hwnd, const ListState& s, int row) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const int y = s.header_height + (row - s.selection->first_visible()) * s.row_height;
  return RECT{0, y, client.right, y + s.row_height};
}

UINT AlignFormat(Align a) {
  switch (a) {
    case Align::kRight: return DT_RIGHT;
    case Align::kCentre: return DT_CENTER;
    default: return DT_LEFT;
  }
}

// The text of a cell through its column's picture: a queue's field, or for fixed items
// (one field) the item's text.
std::string CellText(const ListState& s, int row, size_t column) {
  const ListColumn& c = s.format.columns[column];
  std::string text;
  if (s.queue) {
    text = s.queue->FieldText(row, c.source_field);
  } else if (s.fixed && c.source_field == 1) {
    text = s.fixed->items()[static_cast<size_t>(row)].text;
  }
  const PictureEditor& p = s.pictures[column];
  return p.has_picture() ? p.Format(text) : text;
}

void Paint(HWND hwnd, ListState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client{};
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ old_font = s.control->font ? SelectObject(dc, s.control->font->handle) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  const window::win32::Window* w = s.control->window;
  if (s.header_height) {
    int x = 0;
    for (const ListColumn& c : s.format.columns) {
      const int width = w->ToPixelsX(c.width);
      RECT r{x, 0, x + width, s.header_height};
      DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
      RECT t{r.left + kCellMargin, r.top, r.right - kCellMargin, r.bottom};
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      DrawTextA(dc, c.header.c_str(), static_cast<int>(c.header.size()), &t,
                AlignFormat(c.header_align()) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      x += width;
    }
  }
  HPEN grid = s.grid != -1 ? CreatePen(PS_SOLID, 1, static_cast<COLORREF>(s.grid)) : nullptr;
  HGDIOBJ old_pen = grid ? SelectObject(dc, grid) : nullptr;
  const int last = std::min(s.rows->Count(), s.selection->first_visible() + PageRows(hwnd, s) + 1);
  for (int row = s.selection->first_visible(); row < last; ++row) {
    const RECT r = RowRect(hwnd, s, row);
    const bool selected = row == s.selection->selected();
    if (selected) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    int x = 0;
    for (size_t c = 0; c < s.format.columns.size(); ++c) {
      const ListColumn& col = s.format.columns[c];
      const int width = w->ToPixelsX(col.width);
      RECT cell{x + kCellMargin + w->ToPixelsX(col.offset), r.top, x + width - kCellMargin, r.bottom};
      const std::string text = CellText(s, row, c);
      DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &cell,
                AlignFormat(col.align()) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      x += width;
      if (grid && (col.flags & kColumnRightBorder)) {
        MoveToEx(dc, x - 1, r.top, nullptr);
        LineTo(dc, x - 1, r.bottom);
      }
    }
    if (grid) {
      MoveToEx(dc, r.left, r.bottom - 1, nullptr);
      LineTo(dc, r.right, r.bottom - 1);
    }
  }
  if (old_pen) SelectObject(dc, old_pen);
  if (grid) DeleteObject(grid);
  if (old_font) SelectObject(dc, old_font);
  EndPaint(hwnd, &ps);
}

ListHit Hit(HWND hwnd, const ListState& s, LPARAM lp) {
  ListGeometry g;
  for (const ListColumn& c : s.format.columns) g.widths.push_back(s.control->window->ToPixelsX(c.width));
  g.header_height = s.header_height;
  g.row_height = s.row_height;
  g.first_visible = s.selection->first_visible();
  g.row_count = std::min(s.rows->Count(), s.selection->first_visible() + PageRows(hwnd, s) + 1);
  return HitTestList(s.format, g, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
}

// The variable's value selects the fixed item whose value it is, without an event. A
// queue is not searched: reading every record of a long queue at each open would cost
// more than the rows drawn, and its rows start unselected.
void SyncFromVariable(ListState& s) {
  if (!s.variable || !s.fixed) return;
  std::string value = s.variable->Read();
  while (!value.empty() && value.back() == ' ') value.pop_back();
  for (int row = 0; row < s.rows->Count(); ++row) {
    if (s.rows->ChosenValue(row) == value) {
      s.selection->SelectQuietly(row);
      return;
    }
  }
}

LRESULT CALLBACK ListProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) noexcept {
  ListState* s = StateOf(hwnd);
  if (!s) return DefWindowProcA(hwnd, message, wp, lp);
  const WNDPROC previous = s->previous;
  switch (message) {
    case WM_PAINT:
      Paint(hwnd, *s);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      s->selection->SetPageRows(PageRows(hwnd, *s));
      InvalidateRect(hwnd, nullptr, TRUE);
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
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
      }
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
            s->control->window->ToPixelsX(s->format.columns[static_cast<size_t>(hit.column)].width);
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
      if (s->selection->Select(row)) InvalidateRect(hwnd, nullptr, TRUE);
      if (message == WM_LBUTTONDBLCLK) s->selection->Choose();
      return 0;
    }
    case WM_KEYDOWN: {
      ListKey key;
      switch (wp) {
        case VK_UP: key = ListKey::kUp; break;
        case VK_DOWN: key = ListKey::kDown; break;
        case VK_PRIOR: key = ListKey::kPageUp; break;
        case VK_NEXT: key = ListKey::kPageDown; break;
        case VK_HOME: key = ListKey::kHome; break;
        case VK_END: key = ListKey::kEnd; break;
        case VK_RETURN:
          if (s->selection->selected() >= 0) s->selection->Choose();
          return 0;
        default:
          return CallWindowProcA(previous, hwnd, message, wp, lp);
      }
      if (s->selection->Key(key)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_NCDESTROY:
      return DetachState(hwnd, kStateProperty, s, message, wp, lp);
    default:
      break;
  }
  return CallWindowProcA(previous, hwnd, message, wp, lp);
}

void ListPostCreate(ControlObject& c, const window::Description& d, std::uint32_t record) {
  if (g_previous_hook) g_previous_hook(c, d, record);
  // The drop-down form attaches the list to its popup itself (drop_control.cpp).
  if (!c.hwnd || d.Byte(record + kDropField)) return;
  AttachListBehaviour(c, c.hwnd, d, record, nullptr, true);
}

}  // namespace

void AttachListBehaviour(ControlObject& c, HWND hwnd, const window::Description& d,
                         std::uint32_t record, std::unique_ptr<FieldEventSink> events,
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
  for (const ListColumn& col : s->format.columns) s->pictures.emplace_back(col.picture);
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
  s->row_height = tm.tmHeight + 2;
  int header_lines = 0;
  for (const ListColumn& col : s->format.columns) header_lines = std::max(header_lines, col.header_lines());
  s->header_height = header_lines ? header_lines * tm.tmHeight + 4 : 0;

  s->selection = std::make_unique<ListSelection>(s->rows.get(), s->variable.get(), s->sink.get());
  ListState* state = AttachState(hwnd, kStateProperty, std::move(s), &ListProc);
  state->selection->SetPageRows(PageRows(hwnd, *state));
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
  *x = 0;
  for (int c = 0; c <= column; ++c)
    *x += s->control->window->ToPixelsX(s->format.columns[static_cast<size_t>(c)].width);
  return true;
}

void RefreshList(HWND hwnd, bool all) {
  ListState* s = StateOf(hwnd);
  if (!s) return;
  if (s->queue && s->queue->Changed()) s->selection->SourceChanged();
  if (all || s->queue) InvalidateRect(hwnd, nullptr, TRUE);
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
  InvalidateRect(hwnd, nullptr, TRUE);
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
  if (!s || !s->fixed || !s->variable) return false;
  std::string value = s->variable->Read();
  while (!value.empty() && value.back() == ' ') value.pop_back();
  int row = -1;
  for (int r = 0; r < s->rows->Count() && row < 0; ++r)
    if (s->rows->ChosenValue(r) == value) row = r;
  if (row == s->selection->selected()) return false;
  s->selection->SelectQuietly(row);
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
  s->pictures.clear();
  for (const ListColumn& col : s->format.columns) s->pictures.emplace_back(col.picture);
  InvalidateRect(hwnd, nullptr, TRUE);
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
  InvalidateRect(hwnd, nullptr, TRUE);
}

bool ListRowRect(HWND hwnd, int row, RECT* rect) {
  ListState* s = StateOf(hwnd);
  if (!s || row < 0 || row >= s->rows->Count()) return false;
  *rect = RowRect(hwnd, *s, row);
  return true;
}

}  // namespace tsl::controls::win32
