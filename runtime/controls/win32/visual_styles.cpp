// Visual styles through the theme library, loaded at run time. Win32.
#include "runtime/controls/win32/visual_styles.h"

#include <mutex>
#include <type_traits>

namespace tsl::controls::win32 {
namespace {

using Handle = void*;
// Holds the theme functions looked up by name; complete is true only when all seven were found,
// and each caller checks it before calling any pointer.
struct ThemeApi {
  BOOL(WINAPI* is_theme_active)() = nullptr;
  BOOL(WINAPI* is_app_themed)() = nullptr;
  Handle(WINAPI* open)(HWND, LPCWSTR) = nullptr;
  HRESULT(WINAPI* close)(Handle) = nullptr;
  HRESULT(WINAPI* draw_background)(Handle, HDC, int, int, const RECT*, const RECT*) = nullptr;
  HRESULT(WINAPI* get_colour)(Handle, int, int, int, COLORREF*) = nullptr;
  HRESULT(WINAPI* get_part_size)(Handle, HDC, int, int, const RECT*, int, SIZE*) = nullptr;
  bool complete = false;
};

// Each function the library exports, or none of them.
const ThemeApi& Api() {
  static ThemeApi api;
  static std::once_flag once;
  // The library is loaded and looked up once, even when threads race here. It is never freed, so
  // the pointers stay valid for the process.
  std::call_once(once, [] {
    HMODULE lib = LoadLibraryA("uxtheme.dll");
    if (!lib) return;
    // Casts the export, through void*, to the slot's own pointer type, deduced from the slot; true
    // when the export was found.
    auto get = [lib](auto& slot, const char* name) {
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(
          reinterpret_cast<void*>(GetProcAddress(lib, name)));
      return slot != nullptr;
    };
    // The && chain stops at the first missing export and leaves the later slots null, so complete
    // is false and no partial table is used.
    api.complete = get(api.is_theme_active, "IsThemeActive") && get(api.is_app_themed, "IsAppThemed") &&
                   get(api.open, "OpenThemeData") && get(api.close, "CloseThemeData") &&
                   get(api.draw_background, "DrawThemeBackground") && get(api.get_colour, "GetThemeColor") &&
                   get(api.get_part_size, "GetThemePartSize");
  });
  return api;
}

constexpr int kTextColourProperty = 3803;  // TMT_TEXTCOLOR
constexpr int kTrueSize = 1;               // TS_TRUE

}  // namespace

bool VisualStylesApply() {
  const ThemeApi& api = Api();
  // complete is tested first, so the two pointers are never called while null.
  return api.complete && api.is_theme_active() && api.is_app_themed();
}

ThemeData::ThemeData(HWND hwnd, ThemeClass theme_class) {
  // m_theme stays null when styles do not apply or the open fails; every method then gives false
  // or nullopt.
  if (VisualStylesApply()) m_theme = Api().open(hwnd, ThemeClassName(theme_class));
}

ThemeData::~ThemeData() {
  if (m_theme) Api().close(m_theme);
}

bool ThemeData::DrawBackground(HDC dc, int part, int state, const RECT& rect) const {
  // A null clip rectangle: nothing beyond the device context's own clipping.
  return m_theme && SUCCEEDED(Api().draw_background(m_theme, dc, part, state, &rect, nullptr));
}

std::optional<COLORREF> ThemeData::TextColour(int part, int state) const {
  COLORREF c = 0;
  if (!m_theme || FAILED(Api().get_colour(m_theme, part, state, kTextColourProperty, &c))) return std::nullopt;
  return c;
}

std::optional<SIZE> ThemeData::PartSize(HDC dc, int part, int state) const {
  SIZE s{0, 0};
  // A size that is not positive in both directions counts as no size, as a failed call does.
  if (!m_theme || FAILED(Api().get_part_size(m_theme, dc, part, state, nullptr, kTrueSize, &s)) || s.cx <= 0 ||
      s.cy <= 0)
    return std::nullopt;
  return s;
}

}  // namespace tsl::controls::win32
