// Visual styles for the engine's own drawing of buttons and group boxes: the theme
// library is loaded at run time when present, and its drawing is used only while a theme
// is active for the program. Win32; the window's thread.
#pragma once

#include "runtime/controls/button_rules.h"
#include "runtime/core/win32/windows_api.h"

#include <optional>

namespace tsl::controls::win32 {

// Whether visual styles apply now: the theme library is present, a theme is active and
// the program is themed.
bool VisualStylesApply();

// A theme class's data for one window, opened when visual styles apply; empty otherwise.
class ThemeData {
 public:
  ThemeData(HWND hwnd, ThemeClass theme_class);
  ~ThemeData();
  ThemeData(const ThemeData&) = delete;
  ThemeData& operator=(const ThemeData&) = delete;
  explicit operator bool() const { return m_theme != nullptr; }

  // Draws the part in the state into `rect`; false when it could not.
  bool DrawBackground(HDC dc, int part, int state, const RECT& rect) const;
  // The part's text colour in the state, when the theme defines one.
  std::optional<COLORREF> TextColour(int part, int state) const;
  // The part's own size (a check box's or radio button's glyph), when the theme gives it.
  std::optional<SIZE> PartSize(HDC dc, int part, int state) const;

 private:
  void* m_theme = nullptr;
};

}  // namespace tsl::controls::win32
