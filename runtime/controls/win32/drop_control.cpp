// DROPLIST and COMBO: a field with a drop button and a popup list below it (above it near
// the screen's end). The popup carries the list behaviour (columns, source, variable,
// selection) and never takes the focus: the field keeps it and hands the navigation keys
// to the popup's list, and the popup holds the mouse capture while it is shown, so a
// click outside closes it. Win32.
#include "runtime/controls/win32/drop_control.h"

#include "runtime/controls/edit_core.h"
#include "runtime/controls/list_items.h"
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/controls/win32/entry_control.h"
#include "runtime/controls/win32/list_control.h"
#include "runtime/controls/win32/subclass_state.h"
#include "runtime/window/description.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/events.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_engine.h"
#include "runtime/window/window_style.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace tsl::controls::win32 {
namespace {

using window::win32::ControlObject;

constexpr char kStateProperty[] = "TslDropState";
constexpr char kPopupProperty[] = "TslDropPopup";
constexpr char kPopupClass[] = "TslDropList";
constexpr UINT kQueryNewSelection = 45073;
constexpr std::uint8_t kListKind = static_cast<std::uint8_t>(window::Kind::kList);
constexpr std::uint8_t kDropListKind = static_cast<std::uint8_t>(window::Kind::kDropList);
constexpr std::uint8_t kComboKind = static_cast<std::uint8_t>(window::Kind::kCombo);
// LIST, DROPLIST and COMBO record fields.
constexpr std::uint32_t kDropField = 77;        // rows the dropped list shows (0: default)
constexpr std::uint32_t kDropWidthField = 82;   // window units, 0: the field's width
constexpr std::uint32_t kComboPictureField = 110;
constexpr int kDefaultDropRows = 8;

PostCreateHook g_previous_list_hook = nullptr;
PostCreateHook g_previous_drop_hook = nullptr;
PostCreateHook g_previous_combo_hook = nullptr;
window::win32::RefreshControls g_previous_refresh = nullptr;

struct DropState {
  ControlObject* control = nullptr;
  HWND popup = nullptr;
  bool combo = false;
  bool dropped = false;
  int rows_shown = kDefaultDropRows;
  int drop_width = 0;  // window units
  WNDPROC previous = nullptr;
};

struct PopupState {
  HWND field = nullptr;
  bool tracking = false;  // the scroll bar's own loop holds the capture
  int hot_row = -1;       // the row under the mouse, framed; chosen only by a click
  WNDPROC previous = nullptr;
};

DropState* StateOf(HWND hwnd) { return AttachedState<DropState>(hwnd, kStateProperty); }
PopupState* PopupStateOf(HWND hwnd) { return AttachedState<PopupState>(hwnd, kPopupProperty); }

// The popup list's selection events: a new selection is reported to the field, which
// shows it and posts EVENT:NewSelection; the others go to the program as they are.
class DropSink : public controls::FieldEventSink {
 public:
  explicit DropSink(ControlObject* control) : m_control(control) {}
  void Post(FieldEvent event, int parameter) override {
    if (event == FieldEvent::kNewSelection && m_control->hwnd) {
      SendMessageA(m_control->hwnd, kQueryNewSelection, 0, 0);
      return;
    }
    PostFieldEvent(*m_control, event, parameter);
  }

 private:
  ControlObject* m_control;
};

// ---- The popup's scroll bar: shown when the list has more rows than the drop shows ----

int PopupPageRows(HWND popup) {
  int header = 0;
  const int row = std::max(1, ListRowHeight(popup, &header));
  RECT client{};
  GetClientRect(popup, &client);
  return std::max(1, static_cast<int>(client.bottom - header) / row);
}

void UpdatePopupScrollBar(HWND popup) {
  const ListSelection* selection = ListSelectionOf(popup);
  if (!selection || !(GetWindowLongA(popup, GWL_STYLE) & WS_VSCROLL)) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMax = std::max(0, ListRowCount(popup) - 1);
  si.nPage = static_cast<UINT>(PopupPageRows(popup));
  si.nPos = selection->first_visible();
  SetScrollInfo(popup, SB_VERT, &si, TRUE);
}

void ScrollPopup(HWND popup, int first) {
  if (ListScrollTo(popup, first)) UpdatePopupScrollBar(popup);
}

void ScrollPopupBy(HWND popup, int rows) {
  if (const ListSelection* selection = ListSelectionOf(popup))
    ScrollPopup(popup, selection->first_visible() + rows);
}

// Three rows per notch of the wheel, as the system's list boxes scroll.
int WheelRows(WPARAM wp) { return -3 * GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA; }

// A COMBO's button lies right of its client area, inside the border.
bool OnComboButton(HWND hwnd, POINT client_point) {
  const RECT area = EditButtonArea(hwnd);
  return PtInRect(&area, client_point) != FALSE;
}

void RedrawField(HWND hwnd, const DropState& s) {
  if (s.combo) RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  else InvalidateRect(hwnd, nullptr, TRUE);
}

void Close(HWND hwnd, DropState& s) {
  if (!s.dropped) return;
  s.dropped = false;  // before the capture goes: its loss comes back here
  if (GetCapture() == s.popup) ReleaseCapture();
  ShowWindow(s.popup, SW_HIDE);
  RedrawField(hwnd, s);
}

// Before the list moves or drops, the selection is found again from the variable, which
// the program or the COMBO's entry may have changed since. Text typed into a COMBO is
// accepted first, as when the entry is left; false when it is rejected (the text stays
// for correction and nothing moves).
bool TakeFieldValue(HWND hwnd, DropState& s) {
  if (s.combo) {
    EditCore* core = EntryCoreOf(hwnd);
    if (core && core->modified()) {
      if (core->Accept() != RejectCode::kNone) return false;
      DisplayEntry(hwnd);
    }
  }
  ListSyncFromVariable(s.popup);
  return true;
}

void Drop(HWND hwnd, DropState& s) {
  if (s.dropped || !IsWindowEnabled(hwnd) || !TakeFieldValue(hwnd, s)) return;
  PostFieldEvent(*s.control, FieldEvent::kDroppingDown, 0);
  RECT field{};
  GetWindowRect(hwnd, &field);
  int header = 0;
  const int row = ListRowHeight(s.popup, &header);
  const int rows = std::clamp(ListRowCount(s.popup), 1, std::max(1, s.rows_shown));
  const int width = s.drop_width > 0 ? s.control->window->ToPixelsX(s.drop_width)
                                     : static_cast<int>(field.right - field.left);
  const int height = header + rows * row + 2 * GetSystemMetrics(SM_CYBORDER);
  const LONG style = GetWindowLongA(s.popup, GWL_STYLE);
  const bool scrolls = ListRowCount(s.popup) > rows;
  SetWindowLongA(s.popup, GWL_STYLE, scrolls ? style | WS_VSCROLL : style & ~WS_VSCROLL);
  // Below the field, or above it when the screen's work area ends first.
  int top = field.bottom;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoA(MonitorFromRect(&field, MONITOR_DEFAULTTONEAREST), &monitor) &&
      top + height > monitor.rcWork.bottom && field.top - height >= monitor.rcWork.top)
    top = field.top - height;
  SetWindowPos(s.popup, HWND_TOP, field.left, top, width, height,
               SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  UpdatePopupScrollBar(s.popup);
  s.dropped = true;
  SetCapture(s.popup);
  RedrawField(hwnd, s);
  PostFieldEvent(*s.control, FieldEvent::kDroppedDown, 0);
}

void Toggle(HWND hwnd, DropState& s) {
  if (s.dropped) Close(hwnd, s);
  else Drop(hwnd, s);
}

// The closed DROPLIST: the selected row's cells in a sunken field, highlighted while it
// has the focus, and the drop button at the right.
void PaintField(HWND hwnd, const DropState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r{};
  GetClientRect(hwnd, &r);
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  RECT button = r;
  button.left = std::max(r.left, r.right - EditButtonWidth());
  const bool enabled = IsWindowEnabled(hwnd) != FALSE;
  DrawFrameControl(dc, &button, DFC_SCROLL,
                   DFCS_SCROLLCOMBOBOX | (s.dropped ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
  RECT text = r;
  text.right = button.left;
  const bool focused = GetFocus() == hwnd && !s.dropped;
  if (focused) FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
  HGDIOBJ old_font = s.control->font ? SelectObject(dc, s.control->font->handle) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT
                                        : focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const ListSelection* selection = ListSelectionOf(s.popup);
  if (selection && selection->selected() >= 0) {
    int left = 0, right = 0;
    for (int column = 0; ListColumnRight(s.popup, column, &right); ++column) {
      RECT cell{text.left + left + 2, text.top, std::min<LONG>(text.left + right - 2, text.right),
                text.bottom};
      const std::string cell_text = ListCellText(s.popup, selection->selected(), column);
      DrawTextA(dc, cell_text.c_str(), static_cast<int>(cell_text.size()), &cell,
                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
      left = right;
    }
  }
  if (old_font) SelectObject(dc, old_font);
  if (focused) DrawFocusRect(dc, &text);
  EndPaint(hwnd, &ps);
}

void PaintComboButton(HWND hwnd, const DropState& s) {
  RECT area = EditButtonArea(hwnd);
  RECT window{};
  GetWindowRect(hwnd, &window);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  OffsetRect(&area, origin.x - window.left, origin.y - window.top);
  HDC dc = GetWindowDC(hwnd);
  DrawFrameControl(dc, &area, DFC_SCROLL,
                   DFCS_SCROLLCOMBOBOX | (s.dropped ? DFCS_PUSHED : 0) |
                       (IsWindowEnabled(hwnd) ? 0 : DFCS_INACTIVE));
  ReleaseDC(hwnd, dc);
}

// A character typed into a DROPLIST selects the next row (after the selected one, wrapping)
// whose first cell begins with it, compared in upper case, as the system's drop-down
// lists do.
void FindByCharacter(DropState& s, char ch) {
  const int count = ListRowCount(s.popup);
  const ListSelection* selection = ListSelectionOf(s.popup);
  if (count == 0 || !selection) return;
  const int want = std::toupper(static_cast<unsigned char>(ch));
  const int start = selection->selected();
  for (int i = 1; i <= count; ++i) {
    const int row = (start + i + count) % count;
    const std::string text = ListCellText(s.popup, row, 0);
    const size_t first = text.find_first_not_of(' ');
    if (first != std::string::npos && std::toupper(static_cast<unsigned char>(text[first])) == want) {
      ListSelectRow(s.popup, row);
      UpdatePopupScrollBar(s.popup);
      return;
    }
  }
}

// What a closed DROPLIST shows, as its window text: the selected row's first cell.
std::string ShownText(const DropState& s) {
  const ListSelection* selection = ListSelectionOf(s.popup);
  return selection && selection->selected() >= 0 ? ListCellText(s.popup, selection->selected(), 0)
                                                 : std::string();
}

bool NavigationKey(WPARAM vk, bool combo) {
  switch (vk) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
      return true;
    case VK_HOME:
    case VK_END:
      return !combo;  // in a COMBO they move the caret
    default:
      return false;
  }
}

LRESULT CALLBACK DropProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) noexcept {
  DropState* s = StateOf(hwnd);
  if (!s) return DefWindowProcA(hwnd, message, wp, lp);
  const WNDPROC previous = s->previous;
  if (message == kQueryNewSelection) {
    // The popup's list chose a row: it is in the variable now.
    if (s->combo) DisplayEntry(hwnd);
    RedrawField(hwnd, *s);
    PostFieldEvent(*s->control, FieldEvent::kNewSelection, 0);
    return 0;
  }
  switch (message) {
    case WM_NCCALCSIZE:
      if (s->combo) {
        const LRESULT r = CallWindowProcA(previous, hwnd, message, wp, lp);
        NarrowClientForEditButtons(lp);
        return r;
      }
      break;
    case WM_NCPAINT:
      if (s->combo) {
        const LRESULT r = CallWindowProcA(previous, hwnd, message, wp, lp);
        PaintComboButton(hwnd, *s);
        return r;
      }
      break;
    case WM_NCHITTEST:
      if (s->combo) {
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ScreenToClient(hwnd, &p);
        if (OnComboButton(hwnd, p)) return HTCLIENT;
      }
      break;
    case WM_SETCURSOR:
      if (s->combo && LOWORD(lp) == HTCLIENT) {
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        if (OnComboButton(hwnd, p)) {
          SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
          return TRUE;
        }
      }
      break;
    case WM_PAINT:
      if (!s->combo) {
        PaintField(hwnd, *s);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      if (!s->combo) return 1;
      break;
    // Other programs (and accessibility tools) read a DROPLIST's text as what it shows.
    case WM_GETTEXTLENGTH:
      if (!s->combo) return static_cast<LRESULT>(ShownText(*s).size());
      break;
    case WM_GETTEXT:
      if (!s->combo) {
        const std::string text = ShownText(*s);
        if (wp == 0 || !lp) return 0;
        const size_t n = std::min(text.size(), static_cast<size_t>(wp) - 1);
        std::memcpy(reinterpret_cast<char*>(lp), text.data(), n);
        reinterpret_cast<char*>(lp)[n] = '\0';
        return static_cast<LRESULT>(n);
      }
      break;
    case WM_GETDLGCODE: {
      // While dropped, Enter and Escape close the list instead of reaching the dialog (a
      // default button); Tab still moves on, and the focus leaving closes the list.
      const LRESULT base = s->combo ? CallWindowProcA(previous, hwnd, message, wp, lp) : 0;
      const MSG* m = reinterpret_cast<const MSG*>(lp);
      const bool closing_key = s->dropped && m && m->message == WM_KEYDOWN &&
                               (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE);
      return base | DLGC_WANTARROWS | DLGC_WANTCHARS | (closing_key ? DLGC_WANTMESSAGE : 0);
    }
    case WM_SETFOCUS:
    case WM_ENABLE:
      RedrawField(hwnd, *s);
      break;
    case WM_KILLFOCUS:
      Close(hwnd, *s);
      RedrawField(hwnd, *s);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A DROPLIST drops from anywhere in its field, a COMBO from its button.
      const POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      if (s->combo && !OnComboButton(hwnd, p)) break;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // An entry that keeps the focus (its text was rejected) wins.
      if (GetFocus() == hwnd && !EntryRefocusPending()) Toggle(hwnd, *s);
      return 0;
    }
    case WM_SYSKEYDOWN:
      if (wp == VK_DOWN || wp == VK_UP) {  // Alt+Down, Alt+Up
        Toggle(hwnd, *s);
        return 0;
      }
      break;
    case WM_KEYDOWN:
      if (wp == VK_F4) {
        Toggle(hwnd, *s);
        return 0;
      }
      if (s->dropped && (wp == VK_RETURN || wp == VK_ESCAPE)) {
        Close(hwnd, *s);
        return 0;
      }
      if (NavigationKey(wp, s->combo)) {
        // A dropped list already shows the selection the keys move.
        if (s->dropped || TakeFieldValue(hwnd, *s)) SendMessageA(s->popup, WM_KEYDOWN, wp, lp);
        UpdatePopupScrollBar(s->popup);
        return 0;
      }
      break;
    case WM_MOUSEWHEEL: {
      // The wheel goes to the focus: a dropped list scrolls; a closed field moves its
      // selection a row per notch, as Up and Down would.
      if (s->dropped) {
        ScrollPopupBy(s->popup, WheelRows(wp));
        return 0;
      }
      const int notches = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
      if (notches != 0 && TakeFieldValue(hwnd, *s))
        for (int n = 0; n < (notches > 0 ? notches : -notches); ++n)
          SendMessageA(s->popup, WM_KEYDOWN, notches > 0 ? VK_UP : VK_DOWN, 1);
      return 0;
    }
    case WM_CHAR:
      // The dialog keys were answered on WM_KEYDOWN while dropped.
      if (s->dropped && (wp == '\r' || wp == 27)) return 0;
      if (!s->combo && wp >= ' ') {
        if (s->dropped || TakeFieldValue(hwnd, *s)) FindByCharacter(*s, static_cast<char>(wp));
        return 0;
      }
      break;
    case WM_DESTROY:
      Close(hwnd, *s);
      if (IsWindow(s->popup)) DestroyWindow(s->popup);
      s->popup = nullptr;
      break;
    case WM_NCDESTROY:
      return DetachState(hwnd, kStateProperty, s, message, wp, lp);
    default:
      break;
  }
  return CallWindowProcA(previous, hwnd, message, wp, lp);
}

// The row under the mouse gets a frame over the list's own drawing, so the user sees what
// a click would choose; the selection (and the variable) change only on the click.
void SetHotRow(HWND popup, PopupState& p, int row) {
  if (row == p.hot_row) return;
  RECT r{};
  if (p.hot_row >= 0 && ListRowRect(popup, p.hot_row, &r)) InvalidateRect(popup, &r, FALSE);
  p.hot_row = row;
  if (row >= 0 && ListRowRect(popup, row, &r)) InvalidateRect(popup, &r, FALSE);
}

void PaintHotRow(HWND popup, const PopupState& p) {
  RECT r{};
  if (p.hot_row < 0 || !ListRowRect(popup, p.hot_row, &r)) return;
  HDC dc = GetDC(popup);
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  ReleaseDC(popup, dc);
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) noexcept {
  PopupState* p = PopupStateOf(hwnd);
  if (!p) return DefWindowProcA(hwnd, message, wp, lp);
  const WNDPROC previous = p->previous;
  switch (message) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
      SetHotRow(hwnd, *p, ListRowAt(hwnd, POINT{static_cast<short>(LOWORD(lp)),
                                                static_cast<short>(HIWORD(lp))}));
      break;
    case WM_PAINT: {
      const LRESULT r = CallWindowProcA(previous, hwnd, message, wp, lp);
      PaintHotRow(hwnd, *p);
      return r;
    }
    case WM_SHOWWINDOW:
      if (!wp) p->hot_row = -1;
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT point{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      RECT client{};
      GetClientRect(hwnd, &client);
      if (!PtInRect(&client, point)) {
        // Captured clicks arrive as client messages: the scroll bar is found by its hit
        // test and runs its own tracking loop, which takes the capture for a while.
        POINT screen = point;
        ClientToScreen(hwnd, &screen);
        const LPARAM at = MAKELPARAM(screen.x, screen.y);
        if (SendMessageA(hwnd, WM_NCHITTEST, 0, at) == HTVSCROLL) {
          p->tracking = true;
          DefWindowProcA(hwnd, WM_NCLBUTTONDOWN, HTVSCROLL, at);
          p->tracking = false;
          if (IsDroppedDown(p->field)) SetCapture(hwnd);
          return 0;
        }
        // Elsewhere (the field's button included): the list closes, the click goes no further.
        CloseDropDown(p->field);
        return 0;
      }
      const int row = ListRowAt(hwnd, point);
      if (row < 0) return 0;
      ListSelectRow(hwnd, row);
      CloseDropDown(p->field);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lp) != hwnd && !p->tracking) CloseDropDown(p->field);
      break;
    case WM_MOUSEWHEEL:
      ScrollPopupBy(hwnd, WheelRows(wp));
      return 0;
    case WM_VSCROLL: {
      const ListSelection* selection = ListSelectionOf(hwnd);
      if (!selection) return 0;
      const int first = selection->first_visible();
      const int page = PopupPageRows(hwnd);
      switch (LOWORD(wp)) {
        case SB_LINEUP: ScrollPopup(hwnd, first - 1); break;
        case SB_LINEDOWN: ScrollPopup(hwnd, first + 1); break;
        case SB_PAGEUP: ScrollPopup(hwnd, first - page); break;
        case SB_PAGEDOWN: ScrollPopup(hwnd, first + page); break;
        case SB_TOP: ScrollPopup(hwnd, 0); break;
        case SB_BOTTOM: ScrollPopup(hwnd, ListRowCount(hwnd)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          SCROLLINFO si{};
          si.cbSize = sizeof si;
          si.fMask = SIF_TRACKPOS;
          GetScrollInfo(hwnd, SB_VERT, &si);
          ScrollPopup(hwnd, si.nTrackPos);
          break;
        }
        default: break;
      }
      return 0;
    }
    case WM_NCDESTROY:
      return DetachState(hwnd, kPopupProperty, p, message, wp, lp);
    default:
      break;
  }
  return CallWindowProcA(previous, hwnd, message, wp, lp);
}

bool RegisterPopupClass() {
  static const ATOM atom = [] {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = kPopupClass;
    return RegisterClassA(&wc);
  }();
  return atom != 0;
}

void AttachDrop(ControlObject& c, const window::Description& d, std::uint32_t record,
                bool combo) {
  if (!c.hwnd || StateOf(c.hwnd) || !RegisterPopupClass()) return;
  if (combo) {
    EditOptions options;
    options.mask = c.window && (c.window->style & window::style_word::kMask) != 0;
    AttachEditCore(c, d.String(d.ULong(record + kComboPictureField)), options);
  }
  auto s = std::make_unique<DropState>();
  s->control = &c;
  s->combo = combo;
  if (const std::uint8_t rows = d.Byte(record + kDropField)) s->rows_shown = rows;
  s->drop_width = d.UShort(record + kDropWidthField);
  RECT field{};
  GetWindowRect(c.hwnd, &field);
  const int width = s->drop_width > 0 && c.window ? c.window->ToPixelsX(s->drop_width)
                                                  : static_cast<int>(field.right - field.left);
  // Hidden until dropped, and topmost while shown. It has no owner: the field's top-level
  // window may belong to another thread (an MDI frame), and owning across threads would
  // join the two threads' input. The field destroys it.
  s->popup = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPopupClass, "",
                             WS_POPUP | WS_BORDER, 0, 0, width, 100, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
  if (!s->popup) return;
  AttachListBehaviour(c, s->popup, d, record, std::make_unique<DropSink>(&c), false);
  auto popup = std::make_unique<PopupState>();
  popup->field = c.hwnd;
  AttachState(s->popup, kPopupProperty, std::move(popup), &PopupProc);
  AttachState(c.hwnd, kStateProperty, std::move(s), &DropProc);
  // A COMBO's button takes its room from the entry's client area.
  if (combo) {
    SetWindowPos(c.hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    DisplayEntry(c.hwnd);
  }
}

void ListHook(ControlObject& c, const window::Description& d, std::uint32_t record) {
  if (g_previous_list_hook) g_previous_list_hook(c, d, record);
  if (d.Byte(record + kDropField)) AttachDrop(c, d, record, false);
}
void DropListHook(ControlObject& c, const window::Description& d, std::uint32_t record) {
  if (g_previous_drop_hook) g_previous_drop_hook(c, d, record);
  AttachDrop(c, d, record, false);
}
void ComboHook(ControlObject& c, const window::Description& d, std::uint32_t record) {
  if (g_previous_combo_hook) g_previous_combo_hook(c, d, record);
  AttachDrop(c, d, record, true);
}

// A refresh notices a queue's changes in the popup's list and a variable the program
// changed, and shows the field again.
void RefreshDrops(window::win32::Window& w, std::int32_t first, std::int32_t last,
                  bool changed_only) {
  if (g_previous_refresh) g_previous_refresh(w, first, last, changed_only);
  for (const auto& c : w.Controls()) {
    if ((first != 0 || last != 0) && (c->feq < first || c->feq > last)) continue;
    DropState* s = c->hwnd ? StateOf(c->hwnd) : nullptr;
    if (!s) continue;
    RefreshList(s->popup, !changed_only);
    // A closed field shows the item the variable holds now (the program may have set it).
    const bool moved = !s->dropped && ListSyncFromVariable(s->popup);
    if (moved || !changed_only) RedrawField(c->hwnd, *s);
  }
}

}  // namespace

void StartDropControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_previous_list_hook = SetPostCreateHook(kListKind, &ListHook);
    g_previous_drop_hook = SetPostCreateHook(kDropListKind, &DropListHook);
    g_previous_combo_hook = SetPostCreateHook(kComboKind, &ComboHook);
    g_previous_refresh = window::win32::SetRefreshControls(&RefreshDrops);
  });
}

HWND DropListOf(HWND field) {
  const DropState* s = StateOf(field);
  return s ? s->popup : nullptr;
}

bool IsDroppedDown(HWND field) {
  const DropState* s = StateOf(field);
  return s && s->dropped;
}

void DropDown(HWND field) {
  if (DropState* s = StateOf(field)) Drop(field, *s);
}

void CloseDropDown(HWND field) {
  if (DropState* s = StateOf(field)) Close(field, *s);
}

int DropHotRow(HWND field) {
  const DropState* s = StateOf(field);
  const PopupState* p = s && s->dropped ? PopupStateOf(s->popup) : nullptr;
  return p ? p->hot_row : -1;
}

int DropRows(HWND field) {
  const DropState* s = StateOf(field);
  return s ? s->rows_shown : 0;
}

void SetDropRows(HWND field, int rows) {
  if (DropState* s = StateOf(field)) s->rows_shown = std::max(1, rows);
}

}  // namespace tsl::controls::win32
