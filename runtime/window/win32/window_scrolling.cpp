// Scroll bars of plain windows and MDI children. Win32.
#include "runtime/window/win32/window_scrolling.h"

#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/engine_internal.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/window_scroll.h"
#include "runtime/window/window_style.h"

#include <algorithm>

namespace tsl::window::win32 {
namespace {

bool HasBar(const Window& w, int bar) {
  // Frames never report a bar, even when their attributes ask for one.
  if (!ScrollsItsClient(w)) return false;
  return bar == SB_HORZ ? (w.attributes & window_attr::kHScroll) != 0
                        : (w.attributes & window_attr::kVScroll) != 0;
}

// The view: the window's client area above the status bar.
SIZE ViewSize(const Window& w) {
  RECT r{};
  GetClientRect(w.hwnd, &r);
  int status = 0;
  if (w.status_bar) {
    RECT s{};
    GetWindowRect(w.status_bar, &s);
    status = s.bottom - s.top;
  }
  // The height cannot go below 0 when the status bar is taller than the client area.
  return {r.right, std::max<LONG>(0, r.bottom - status)};
}

ScrollAxis AxisOf(const Window& w, int bar, SIZE view) {
  ScrollAxis a;
  // Without a font, the line step comes from a default FontMeasures. NextScrollPosition raises a
  // line below 1 to 1 pixel.
  const FontMeasures m = w.font ? w.font->measures : FontMeasures{};
  if (bar == SB_HORZ) {
    a = {w.scroll_extent.cx, view.cx, w.scroll_position.x, m.avg_width};
  } else {
    a = {w.scroll_extent.cy, view.cy, w.scroll_position.y, m.char_height};
  }
  return a;
}

// Ranges and positions of the bars; the bars stay (greyed) when everything fits, so the
// client area keeps the size the description gives it.
void UpdateBar(Window& w, int bar, SIZE view) {
  if (!HasBar(w, bar)) return;
  const ScrollAxis a = AxisOf(w, bar, view);
  LONG& position = bar == SB_HORZ ? w.scroll_position.x : w.scroll_position.y;
  // The stored position itself is clamped, so a shrinking extent or a growing view pulls it back.
  // For example, with extent 500 and view 300 the maximum is 200, so 250 becomes 200.
  position = ClampScrollPosition(a, a.position);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  si.nMin = 0;
  // With nMax at extent - 1 and nPage at view, the bar's largest position is nMax - nPage + 1 =
  // extent - view. For extent 500 and view 300, nMax is 499 and the largest position is 200, the
  // same as MaxScrollPosition.
  si.nMax = std::max(0, a.extent - 1);
  si.nPage = static_cast<UINT>(std::max(0, a.view));
  si.nPos = position;
  SetScrollInfo(w.hwnd, bar, &si, TRUE);
}

}  // namespace

bool ScrollsItsClient(const Window& w) {
  return !w.IsFrame() && (w.attributes & (window_attr::kHScroll | window_attr::kVScroll)) != 0;
}

void SetUpScrollBars(Window& w) {
  if (!ScrollsItsClient(w) || !w.hwnd) return;
  SIZE extent{0, 0};
  for (const auto& c : w.Controls()) {
    // Controls on a tab are placed within the tab, which is itself on the client.
    if (!c->hwnd || (c->container && c->container->child_parent != w.client_hwnd)) continue;
    // The extent is the furthest right and bottom control edge measured from the client origin.
    // With no qualifying controls it is 0 x 0.
    extent.cx = std::max(extent.cx, c->rect.right);
    extent.cy = std::max(extent.cy, c->rect.bottom);
  }
  w.scroll_extent = extent;
  RECT client{};
  GetClientRect(w.hwnd, &client);
  // The bars are refreshed by laying the window out again at its current client size.
  LayOutWindow(w, client.right, client.bottom);
}

RECT ScrolledClientRect(Window& w, int width, int height) {
  if (!ScrollsItsClient(w) || !w.hwnd) return {0, 0, width, height};
  const SIZE view{width, height};
  UpdateBar(w, SB_HORZ, view);
  UpdateBar(w, SB_VERT, view);
  const int x = HasBar(w, SB_HORZ) ? w.scroll_position.x : 0;
  const int y = HasBar(w, SB_VERT) ? w.scroll_position.y : 0;
  // The rectangle starts at minus the position and is at least as large as the view. For a width
  // of 300, extent 500 and x of 50, it runs from -50 to 450.
  return {-x, -y, -x + std::max<int>(width, w.scroll_extent.cx),
          -y + std::max<int>(height, w.scroll_extent.cy)};
}

void ScrollWindowTo(Window& w, int x, int y) {
  if (!ScrollsItsClient(w) || !w.hwnd) return;
  // The position is stored as given; UpdateBar clamps it the next time the bars are updated.
  if (HasBar(w, SB_HORZ)) w.scroll_position.x = x;
  if (HasBar(w, SB_VERT)) w.scroll_position.y = y;
  RECT client{};
  GetClientRect(w.hwnd, &client);
  LayOutWindow(w, client.right, client.bottom);
}

bool HandleScrollMessage(Window& w, UINT msg, WPARAM wp) {
  // Any message other than WM_HSCROLL is treated as the vertical bar.
  const int bar = msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
  if (!HasBar(w, bar)) return false;
  const ScrollAxis axis = AxisOf(w, bar, ViewSize(w));
  const int request = LOWORD(wp);
  int thumb = HIWORD(wp);
  // For requests that do not move the thumb, `thumb` is ignored by NextScrollPosition.
  if (axis.extent > 0xFFFF) {
    // wParam carries 16 bits of the thumb; the bar's own positions are not so limited.
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_TRACKPOS;
    if (GetScrollInfo(w.hwnd, bar, &si)) thumb = si.nTrackPos;
  }
  const int position = NextScrollPosition(axis, static_cast<ScrollRequest>(request), thumb);
  // Only the axis of the message's bar moves; the other keeps its current position.
  ScrollWindowTo(w, bar == SB_HORZ ? position : w.scroll_position.x,
                 bar == SB_VERT ? position : w.scroll_position.y);
  return true;
}

}  // namespace tsl::window::win32
