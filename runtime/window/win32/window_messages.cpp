// What the engine's window procedures do beyond creation and closing: a window's own
// background colour (on the window, its client window and the frame's MDI client, and
// behind the controls that ask their parent for a colour), its scroll bars, its palette
// and the quit notification. Win32.
#include "runtime/window/font_description.h"
#include "runtime/window/win32/engine_internal.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_palette.h"
#include "runtime/window/win32/window_scrolling.h"

namespace tsl::window::win32 {
namespace {

std::uint32_t SystemColour(std::int32_t index) { return GetSysColor(index); }

}  // namespace

bool EraseWithBackground(Window* w, HWND hwnd, HDC dc) {
  if (!w || !w->background || !dc) return false;
  RECT r{};
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, w->background);
  return true;
}

void SetWindowColours(Window& w, const ColourBlock& colours) {
  if (!w.hwnd) return;  // a closed window takes its colours from its description again
  // The new brush is taken before the old one is given back, so an unchanged colour keeps
  // its brush instead of deleting and remaking it.
  HBRUSH brush = colours.background != -1 ? AcquireBrush(colours.background) : nullptr;
  if (w.background) ReleaseBrush(w.colours.background);
  w.background = brush;
  w.colours = colours;
  RedrawWindow(w.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

bool ColourForControl(Window* w, UINT msg, WPARAM wp, LRESULT* result) {
  if (!w || !w->background) return false;
  if (msg != WM_CTLCOLORSTATIC && msg != WM_CTLCOLORBTN && msg != WM_CTLCOLORDLG) return false;
  const auto rgb = ResolveColour(w->colours.background, Settings().colour_high_byte, SystemColour);
  if (!rgb) return false;
  // Texts drawn by static and button controls fill their cells with the background
  // colour; it must be the window's, not the system's button face.
  SetBkColor(reinterpret_cast<HDC>(wp), *rgb & 0x00FFFFFF);
  *result = reinterpret_cast<LRESULT>(w->background);
  return true;
}

bool HandleWindowFeatureMessage(Window* w, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                                LRESULT* result) {
  if (!w) return false;
  switch (msg) {
    case WM_ERASEBKGND:
      if (!EraseWithBackground(w, hwnd, reinterpret_cast<HDC>(wp))) return false;
      *result = 1;
      return true;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // Bars of controls send with their own handle in lParam; those are the controls'.
      if (lp != 0 || !HandleScrollMessage(*w, msg, wp)) return false;
      *result = 0;
      return true;
    case WM_QUERYNEWPALETTE:
      if (!w->palette) return false;
      *result = RealisePalette(*w, false) > 0;
      return true;
    case WM_PALETTECHANGED:
      if (!w->palette || reinterpret_cast<HWND>(wp) == hwnd) return false;
      RealisePalette(*w, true);
      *result = 0;
      return true;
    case kQueryQuit:
      // The window this one depends on has closed: this one quits too, on its own thread.
      CloseWindow(w);
      *result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace tsl::window::win32
