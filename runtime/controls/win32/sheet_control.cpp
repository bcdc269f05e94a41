// SHEET and TAB on their native windows: the TabSheet selection protocol over the TAB
// windows (each covers the sheet and is clipped to the page), the strip laid out on its
// side with turned text, one row with scroll arrows or wrapped rows, drawn with the "TAB"
// theme class when visual styles apply and in system colours otherwise; clicks, hit tests
// and the keyboard, TabChanging delivered at once, the bound variable, wizard mode, the
// tab tips and the properties. Win32.
#include "runtime/controls/win32/sheet_control.h"

#include "runtime/controls/tab_strip.h"
#include "runtime/controls/tip_relay.h"
#include "runtime/controls/value_binding.h"
#include "runtime/controls/win32/control_behaviour.h"
#include "runtime/controls/win32/control_classes.h"
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/controls/win32/entry_control.h"
#include "runtime/controls/win32/subclass_state.h"
#include "runtime/controls/win32/tool_tips.h"
#include "runtime/core/type_codes.h"
#include "runtime/images/image_registry.h"
#include "runtime/images/win32/icon_image.h"
#include "runtime/window/description.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_engine.h"
#include "runtime/window/window_style.h"
#include "runtime/window/window_units.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tsl::controls::win32 {
namespace {

using window::win32::ControlObject;

constexpr char kStateProperty[] = "TslSheetState";
constexpr std::uint8_t kSheetKind = static_cast<std::uint8_t>(window::Kind::kSheet);
constexpr std::uint8_t kTabKind = static_cast<std::uint8_t>(window::Kind::kTab);
constexpr std::uint32_t kSheetTabSizeField = 92;
constexpr std::uint32_t kSheetFlagsField = 96;
constexpr std::uint32_t kTabFlagsField = 41;
constexpr std::uint32_t kDisabledAttribute = 0x40;  // a TAB the keyboard skips
constexpr std::uint32_t kTipStyle = 0x4000;         // the sheet answers tab tips
constexpr int kTabMargin = 6;
constexpr int kUnselectedInset = 2;  // tabs other than the current one stand back this far
constexpr int kPageFrame = 2;        // the page's frame, which the sheet draws around the TAB
constexpr std::uint32_t kEventTabChanging = 21;
constexpr std::uint32_t kEventNewSelection = 2;

// Parts and states of the "TAB" theme class.
constexpr int kThemeTabItem = 1;
constexpr int kThemePane = 9;
constexpr int kThemeNormal = 1, kThemeHot = 2, kThemeSelected = 3, kThemeDisabled = 4;

PostCreateHook g_previous_sheet_hook = nullptr;
PostCreateHook g_previous_tab_hook = nullptr;
ControlMessageHook g_previous_tab_messages = nullptr;

UINT SyncMessage() {
  static const UINT message = RegisterWindowMessageA("TslSheetSync");
  return message;
}

// Visual styles, when the system has them: uxtheme is loaded at run time so that the
// program starts where it is missing.
struct ThemeApi {
  using Open = HANDLE(WINAPI*)(HWND, LPCWSTR);
  using Close = HRESULT(WINAPI*)(HANDLE);
  using Draw = HRESULT(WINAPI*)(HANDLE, HDC, int, int, const RECT*, const RECT*);
  using Active = BOOL(WINAPI*)();
  Open open = nullptr;
  Close close = nullptr;
  Draw draw = nullptr;
  Active is_active = nullptr;
  Active is_app_themed = nullptr;
};

template <class F>
F Proc(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const ThemeApi& Theme() {
  static const ThemeApi api = [] {
    ThemeApi a;
    HMODULE m = LoadLibraryA("uxtheme.dll");
    if (!m) return a;
    a.open = Proc<ThemeApi::Open>(m, "OpenThemeData");
    a.close = Proc<ThemeApi::Close>(m, "CloseThemeData");
    a.draw = Proc<ThemeApi::Draw>(m, "DrawThemeBackground");
    a.is_active = Proc<ThemeApi::Active>(m, "IsThemeActive");
    a.is_app_themed = Proc<ThemeApi::Active>(m, "IsAppThemed");
    if (!a.open || !a.close || !a.draw) a = ThemeApi{};
    return a;
  }();
  return api;
}

bool IsTextType(std::uint8_t type) {
  const auto t = core::TypeCode(type);
  return t == core::TypeCode::kString || t == core::TypeCode::kCstring ||
         t == core::TypeCode::kPstring;
}

RECT ToRect(const StripRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

struct SheetState;

// What the selection protocol asks of the window.
class SheetHost : public TabSheetHost {
 public:
  explicit SheetHost(SheetState* s) : m_s(s) {}
  bool WindowClosing() override;
  bool TakeFocusFromTab(int tab) override;
  bool TabChanging() override;
  int FirstUnsatisfiedRequired(int tab) override;
  void Beep() override { MessageBeep(0xFFFFFFFF); }
  void FocusControl(int control) override;
  void RestoreFocus() override;
  void ShowPage(int old_tab, int new_tab) override;
  void PostNewSelection() override;
  void StoreVariable(const std::string& value) override;

 private:
  SheetState* m_s;
  HWND m_saved_focus = nullptr;
};

struct SheetState {
  ~SheetState() {
    if (theme) Theme().close(theme);
    if (button_theme) Theme().close(button_theme);
    if (turned_font) DeleteObject(turned_font);
    for (HICON icon : icons)
      if (icon) DestroyIcon(icon);
  }

  ControlObject* control = nullptr;
  std::vector<ControlObject*> tabs;
  std::vector<HICON> icons;  // per tab; null without one
  int icon_size = 0;         // a square as tall as the text
  std::unique_ptr<TypedVariable> variable;
  SheetHost host{this};
  std::unique_ptr<TabSheet> sheet;
  bool text_variable = false;
  std::uint8_t flags = 0;
  StripSide side = StripSide::kAbove;
  int angle = 0;
  int min_width = 0;  // pixels
  int broken = 0;
  int first_visible = 0;
  std::vector<int> row_order;  // row_order[place] = row; place 0 touches the page
  StripLayout layout;
  std::vector<RECT> tab_rects;  // per tab; empty when not in the strip
  RECT back{}, forward{};       // scroll arrows, when layout.arrows
  int row_thickness = 0;
  RECT page{};
  HFONT turned_font = nullptr;  // the sheet's font at `angle`
  HANDLE theme = nullptr;         // "TAB": tabs and page
  HANDLE button_theme = nullptr;  // "BUTTON": the scroll arrows
  int hot_tab = -1;  // under the mouse, for the tip and the themed hot look
  WNDPROC previous = nullptr;
};

SheetState* StateOf(HWND hwnd) { return AttachedState<SheetState>(hwnd, kStateProperty); }

bool OnTab(const ControlObject* c, const ControlObject* tab) {
  for (const ControlObject* k = c ? c->container : nullptr; k; k = k->container)
    if (k == tab) return true;
  return false;
}

bool OneRow(const SheetState& s) {
  return (s.flags & kSheetJoin) || (s.control->attributes & window::control_attr::kHScroll);
}
bool Wizard(const SheetState& s) { return (s.flags & kSheetWizard) != 0; }

HFONT SheetFont(const SheetState& s) {
  return s.control->font ? s.control->font->handle
                         : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void Layout(HWND hwnd, SheetState& s);

bool SheetHost::WindowClosing() {
  return m_s->control->window && m_s->control->window->closing;
}

bool SheetHost::TakeFocusFromTab(int tab) {
  m_saved_focus = GetFocus();
  const HWND tab_hwnd = m_s->tabs[static_cast<size_t>(tab)]->hwnd;
  if (!m_saved_focus || !IsChild(tab_hwnd, m_saved_focus)) return true;
  // The control losing the focus takes its value first (an entry checks and stores); an
  // entry that rejects its text keeps the page, so the text is not hidden unchecked.
  SetFocus(m_s->control->hwnd);
  const EditCore* core = EntryCoreOf(m_saved_focus);
  if (core && core->reject_code() != RejectCode::kNone && core->modified()) {
    SetFocus(m_saved_focus);
    return false;
  }
  return true;
}

bool SheetHost::TabChanging() {
  return window::win32::FieldEvent(*m_s->control, kEventTabChanging,
                                   window::win32::FieldDelivery::kNow) != window::kOutcomeCycle;
}

int SheetHost::FirstUnsatisfiedRequired(int tab) {
  const ControlObject* t = m_s->tabs[static_cast<size_t>(tab)];
  for (const auto& c : m_s->control->window->Controls()) {
    if (!OnTab(c.get(), t) || !c->hwnd) continue;
    const EditCore* core = EntryCoreOf(c->hwnd);
    if (core && (core->flags() & kEntryReq) && core->RequiredUnsatisfied()) return c->feq;
  }
  return 0;
}

void SheetHost::FocusControl(int control) {
  if (ControlObject* c = m_s->control->window->ControlByFeq(control)) SetFocus(c->hwnd);
}

void SheetHost::RestoreFocus() {
  if (m_saved_focus && IsWindow(m_saved_focus)) SetFocus(m_saved_focus);
}

void SheetHost::ShowPage(int old_tab, int new_tab) {
  if (old_tab >= 0) {
    const HWND h = m_s->tabs[static_cast<size_t>(old_tab)]->hwnd;
    ShowWindow(h, SW_HIDE);
    EnableWindow(h, FALSE);
  }
  if (new_tab >= 0) {
    const HWND h = m_s->tabs[static_cast<size_t>(new_tab)]->hwnd;
    EnableWindow(h, TRUE);
    ShowWindow(h, SW_SHOWNA);
  }
  // The new tab's row moves next to the page and the arrows follow.
  Layout(m_s->control->hwnd, *m_s);
  InvalidateRect(m_s->control->hwnd, nullptr, TRUE);
}

void SheetHost::PostNewSelection() {
  window::win32::FieldEvent(*m_s->control, kEventNewSelection, window::win32::FieldDelivery::kQueued);
}

void SheetHost::StoreVariable(const std::string& value) {
  if (m_s->variable) m_s->variable->Write(value);
}

void RefreshTheme(HWND hwnd, SheetState& s) {
  const ThemeApi& api = Theme();
  if (s.theme) api.close(s.theme);
  if (s.button_theme) api.close(s.button_theme);
  s.theme = s.button_theme = nullptr;
  const bool active = api.is_active && api.is_active() && (!api.is_app_themed || api.is_app_themed());
  if (!active) return;
  s.theme = api.open(hwnd, L"TAB");
  if (s.theme) s.button_theme = api.open(hwnd, L"BUTTON");
}

// The font the tab texts are drawn in: the sheet's own, turned by `angle`.
void MakeTurnedFont(SheetState& s) {
  if (s.turned_font) DeleteObject(s.turned_font);
  s.turned_font = nullptr;
  if (s.angle == 0) return;
  LOGFONTA lf{};
  if (!GetObjectA(SheetFont(s), sizeof lf, &lf)) return;
  lf.lfEscapement = lf.lfOrientation = s.angle;
  // Only outline fonts turn; a raster face would be drawn unturned.
  lf.lfOutPrecision = OUT_TT_PRECIS;
  s.turned_font = CreateFontIndirectA(&lf);
}

// Each tab's length along the strip: its icon, its text turned by the angle, and margins;
// `across` receives the thickest tab across the strip, `icon_size` the side of an icon's
// square (the text's height).
std::vector<int> MeasureTabs(HWND hwnd, const SheetState& s, int* across, int* icon_size = nullptr) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, SheetFont(s));
  SIZE size{};
  GetTextExtentPoint32A(dc, "Ag", 2, &size);
  const int icon = size.cy;
  int thickest = TextExtentOnStrip(0, size.cy, s.angle, s.side).across;
  std::vector<int> widths;
  const auto& tabs = s.sheet->tabs();
  for (size_t i = 0; i < tabs.size(); ++i) {
    const TabInfo& t = tabs[i];
    GetTextExtentPoint32A(dc, t.text.c_str(), static_cast<int>(t.text.size()), &size);
    const TabExtent e = TextExtentOnStrip(size.cx, size.cy, s.angle, s.side);
    // An icon goes before the text along the strip.
    const bool has_icon = i < s.icons.size() && s.icons[i];
    widths.push_back(e.along + 2 * kTabMargin + (has_icon ? icon + kTabMargin / 2 : 0));
    if (!t.hidden) thickest = std::max(thickest, has_icon ? std::max(e.across, icon) : e.across);
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  if (across) *across = thickest;
  if (icon_size) *icon_size = icon;
  return widths;
}

// The arrows are scroll-bar buttons, no thicker than a row.
int ArrowSize(const SheetState& s) {
  return std::min(GetSystemMetrics(SM_CXHSCROLL), std::max(s.row_thickness, 1));
}

RECT PageInterior(const SheetState& s) {
  RECT r = s.page;
  if (!(s.flags & kSheetNoSheet)) InflateRect(&r, -kPageFrame, -kPageFrame);
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// The strip on its side: tabs as long as their (turned) texts, wrapped into rows or in one
// row with arrows under JOIN or HScroll; each TAB window is clipped to the page.
void Layout(HWND hwnd, SheetState& s) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  const StripRect client{rc.left, rc.top, rc.right, rc.bottom};
  const auto& tabs = s.sheet->tabs();

  int across = 0;
  const std::vector<int> widths = MeasureTabs(hwnd, s, &across, &s.icon_size);
  s.row_thickness = across + kTabMargin;

  StripOptions o;
  o.length = StripLength(client, s.side);
  o.min_width = s.min_width;
  o.one_row = OneRow(s);
  o.spread = (s.flags & kSheetSpread) != 0;
  const int arrow = ArrowSize(s);
  o.arrow_space = 2 * arrow;
  o.first_visible = s.first_visible;
  s.layout = LayoutStrip(tabs, widths, o);
  s.first_visible = s.layout.first_visible;

  // Rows keep their order from one layout to the next; the current tab's row touches the
  // page, the rows between moving back one place.
  if (static_cast<int>(s.row_order.size()) != s.layout.rows) {
    s.row_order.clear();
    for (int r = 0; r < s.layout.rows; ++r) s.row_order.push_back(r);
  }
  const int current = s.sheet->current();
  if (current >= 0 && s.layout.slots[static_cast<size_t>(current)].shown)
    BringRowToPage(&s.row_order, s.layout.slots[static_cast<size_t>(current)].row);

  const bool wizard = Wizard(s);
  const int strip = wizard ? 0 : s.layout.rows * s.row_thickness;
  s.page = ToRect(PageRect(client, s.side, strip));
  s.tab_rects.assign(tabs.size(), RECT{});
  for (size_t i = 0; i < tabs.size(); ++i) {
    const TabSlot& slot = s.layout.slots[i];
    if (!slot.shown || wizard) continue;
    const int place = static_cast<int>(
        std::find(s.row_order.begin(), s.row_order.end(), slot.row) - s.row_order.begin());
    s.tab_rects[i] = ToRect(
        TabRect(client, s.side, s.row_thickness, s.layout.rows, place, slot.offset, slot.width));
  }
  s.back = s.forward = RECT{};
  if (s.layout.arrows && !wizard) {
    StripRect back, forward;
    ArrowRects(client, s.side, s.row_thickness, arrow, &back, &forward);
    s.back = ToRect(back);
    s.forward = ToRect(forward);
  }
  const RECT inside = PageInterior(s);
  for (ControlObject* t : s.tabs) {
    // The TAB covers the sheet; its region, the page inside its frame, leaves the strip and
    // the frame to the sheet.
    SetWindowRgn(t->hwnd, CreateRectRgn(inside.left, inside.top, inside.right, inside.bottom), TRUE);
  }
}

void Relayout(HWND hwnd, SheetState& s) {
  MakeTurnedFont(s);
  Layout(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
}

int TabAt(const SheetState& s, POINT p) {
  for (size_t i = 0; i < s.tab_rects.size(); ++i) {
    // The whole slot counts, also the strip a tab other than the current one stands back
    // from when drawn.
    if (!IsRectEmpty(&s.tab_rects[i]) && PtInRect(&s.tab_rects[i], p)) return static_cast<int>(i);
  }
  return -1;
}

// Which arrow `p` is on: -1 back, +1 forward, 0 none.
int ArrowAt(const SheetState& s, POINT p) {
  if (!s.layout.arrows || Wizard(s)) return 0;
  if (PtInRect(&s.back, p)) return -1;
  if (PtInRect(&s.forward, p)) return 1;
  return 0;
}

void ScrollIntoView(HWND hwnd, SheetState& s, int index) {
  if (!OneRow(s) || index < 0) return;
  const std::vector<int> widths = MeasureTabs(hwnd, s, nullptr);
  RECT rc{};
  GetClientRect(hwnd, &rc);
  StripOptions o;
  o.length = StripLength(StripRect{rc.left, rc.top, rc.right, rc.bottom}, s.side);
  o.min_width = s.min_width;
  o.one_row = true;
  o.arrow_space = 2 * ArrowSize(s);
  o.first_visible = s.first_visible;
  const int first = ScrollTabIntoView(s.sheet->tabs(), widths, o, index);
  if (first != s.first_visible) {
    s.first_visible = first;
    Layout(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
  }
}

// ---- drawing -----------------------------------------------------------------------------

// The edges of a tab's outline: all but the one facing the page.
UINT TabEdges(StripSide side) {
  switch (side) {
    case StripSide::kAbove: return BF_LEFT | BF_TOP | BF_RIGHT;
    case StripSide::kBelow: return BF_LEFT | BF_BOTTOM | BF_RIGHT;
    case StripSide::kLeft: return BF_LEFT | BF_TOP | BF_BOTTOM;
    case StripSide::kRight: return BF_RIGHT | BF_TOP | BF_BOTTOM;
  }
  return BF_RECT;
}

// A tab other than the current one stands back from the page's far side.
RECT InsetFromOuterEdge(RECT r, StripSide side, int by) {
  switch (side) {
    case StripSide::kAbove: r.top += by; break;
    case StripSide::kBelow: r.bottom -= by; break;
    case StripSide::kLeft: r.left += by; break;
    case StripSide::kRight: r.right -= by; break;
  }
  return r;
}

void DrawTabText(HDC dc, const SheetState& s, const RECT& r, const std::string& text) {
  if (s.angle == 0 || !s.turned_font) {
    RECT box = r;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &box,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    return;
  }
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  HGDIOBJ old = SelectObject(dc, s.turned_font);
  int x = 0, y = 0;
  RotatedTextOrigin((r.left + r.right) / 2, (r.top + r.bottom) / 2, size.cx, size.cy, s.angle, &x,
                    &y);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
  SelectObject(dc, old);
}

// BrokenTabs: each tab's outer corner at the end of the strip is cut off.
void DrawBrokenCorner(HDC dc, const RECT& r, StripSide side) {
  const int cut = std::min<int>(6, std::min(r.right - r.left, r.bottom - r.top) / 3);
  // The corner (p[2]) and the two points the cut runs between.
  POINT p[3];
  switch (side) {
    case StripSide::kAbove:
      p[0] = {r.right - cut, r.top}, p[1] = {r.right - 1, r.top + cut}, p[2] = {r.right - 1, r.top};
      break;
    case StripSide::kBelow:
      p[0] = {r.right - cut, r.bottom - 1}, p[1] = {r.right - 1, r.bottom - cut};
      p[2] = {r.right - 1, r.bottom - 1};
      break;
    case StripSide::kLeft:
      p[0] = {r.left, r.bottom - cut}, p[1] = {r.left + cut, r.bottom - 1}, p[2] = {r.left, r.bottom - 1};
      break;
    case StripSide::kRight:
      p[0] = {r.right - 1, r.bottom - cut}, p[1] = {r.right - cut, r.bottom - 1};
      p[2] = {r.right - 1, r.bottom - 1};
      break;
  }
  // Clear the corner, then draw the cut.
  HGDIOBJ old_brush = SelectObject(dc, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, p, 3);
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  SelectObject(dc, shadow);
  MoveToEx(dc, p[0].x, p[0].y, nullptr);
  LineTo(dc, p[1].x, p[1].y);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(shadow);
}

// A tab's icon at the start of its outline (along the strip), centred across it; returns
// the rest of the outline for the text.
RECT DrawTabIcon(HDC dc, const SheetState& s, const RECT& r, HICON icon) {
  const int size = s.icon_size;
  const bool horizontal = s.side == StripSide::kAbove || s.side == StripSide::kBelow;
  RECT rest = r;
  int x = 0, y = 0;
  if (horizontal) {
    x = r.left + kTabMargin;
    y = (r.top + r.bottom - size) / 2;
    rest.left = x + size;
  } else {
    x = (r.left + r.right - size) / 2;
    y = r.top + kTabMargin;
    rest.top = y + size;
  }
  DrawIconEx(dc, x, y, icon, size, size, 0, nullptr, DI_NORMAL);
  return rest;
}

// A push button of the "BUTTON" theme class with a triangle pointing left (0), up (1),
// right (2) or down (3), grey when the strip cannot move that way.
void DrawThemedArrow(HDC dc, const SheetState& s, const RECT& r, int direction, bool live) {
  constexpr int kPushButton = 1, kNormal = 1, kDisabled = 4;
  Theme().draw(s.button_theme, dc, kPushButton, live ? kNormal : kDisabled, &r, nullptr);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const int h = std::max<int>(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
  POINT p[3];
  switch (direction) {
    case 0: p[0] = {cx - h / 2, cy}; p[1] = {cx + h / 2, cy - h}; p[2] = {cx + h / 2, cy + h}; break;
    case 1: p[0] = {cx, cy - h / 2}; p[1] = {cx - h, cy + h / 2}; p[2] = {cx + h, cy + h / 2}; break;
    case 2: p[0] = {cx + h / 2, cy}; p[1] = {cx - h / 2, cy - h}; p[2] = {cx - h / 2, cy + h}; break;
    default: p[0] = {cx, cy + h / 2}; p[1] = {cx - h, cy - h / 2}; p[2] = {cx + h, cy - h / 2}; break;
  }
  HBRUSH brush = GetSysColorBrush(live ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(live ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  HGDIOBJ old_brush = SelectObject(dc, brush);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  Polygon(dc, p, 3);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(pen);
}

void DrawArrows(HDC dc, const SheetState& s) {
  if (!s.layout.arrows || Wizard(s)) return;
  const bool horizontal = s.side == StripSide::kAbove || s.side == StripSide::kBelow;
  const auto& tabs = s.sheet->tabs();
  const bool can_back = NextSelectableTab(tabs, s.layout.first_visible, -1, false) >= 0;
  const bool can_forward = NextSelectableTab(tabs, s.layout.last_visible, 1, false) >= 0;
  RECT back = s.back, forward = s.forward;
  if (s.button_theme) {
    DrawThemedArrow(dc, s, back, horizontal ? 0 : 1, can_back);
    DrawThemedArrow(dc, s, forward, horizontal ? 2 : 3, can_forward);
    return;
  }
  DrawFrameControl(dc, &back, DFC_SCROLL,
                   (horizontal ? DFCS_SCROLLLEFT : DFCS_SCROLLUP) | (can_back ? 0 : DFCS_INACTIVE));
  DrawFrameControl(dc, &forward, DFC_SCROLL,
                   (horizontal ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN) |
                       (can_forward ? 0 : DFCS_INACTIVE));
}

// `on_screen`: the current TAB shows over the page's interior, so the sheet leaves it to the
// TAB and the controls on it; a print of the sheet draws the page whole.
void Paint(HWND hwnd, SheetState& s, HDC dc, bool on_screen) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const int shown = s.sheet->current();
  if (on_screen && shown >= 0 && IsWindowVisible(s.tabs[static_cast<size_t>(shown)]->hwnd)) {
    const RECT inside = PageInterior(s);
    ExcludeClipRect(dc, inside.left, inside.top, inside.right, inside.bottom);
  }
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  const int current = s.sheet->current();
  // The page takes the current TAB's background when it has one.
  if (current >= 0 && s.tabs[static_cast<size_t>(current)]->background)
    FillRect(dc, &s.page, s.tabs[static_cast<size_t>(current)]->background);
  const ThemeApi& theme = Theme();
  if (!(s.flags & kSheetNoSheet)) {
    RECT page = s.page;
    if (s.theme)
      theme.draw(s.theme, dc, kThemePane, 0, &page, nullptr);
    else
      DrawEdge(dc, &page, EDGE_RAISED, BF_RECT);
  }
  HGDIOBJ old = SelectObject(dc, SheetFont(s));
  SetBkMode(dc, TRANSPARENT);
  const auto& tabs = s.sheet->tabs();
  // The current tab last, so that it overlaps the page border and its neighbours.
  std::vector<size_t> order;
  for (size_t i = 0; i < s.tab_rects.size(); ++i)
    if (!IsRectEmpty(&s.tab_rects[i]) && static_cast<int>(i) != current) order.push_back(i);
  if (current >= 0 && static_cast<size_t>(current) < s.tab_rects.size() &&
      !IsRectEmpty(&s.tab_rects[static_cast<size_t>(current)]))
    order.push_back(static_cast<size_t>(current));
  for (size_t i : order) {
    const bool selected = static_cast<int>(i) == current;
    RECT r = selected ? s.tab_rects[i] : InsetFromOuterEdge(s.tab_rects[i], s.side, kUnselectedInset);
    if (s.theme) {
      const int state = selected ? kThemeSelected
                        : tabs[i].disabled ? kThemeDisabled
                        : static_cast<int>(i) == s.hot_tab ? kThemeHot
                                                           : kThemeNormal;
      theme.draw(s.theme, dc, kThemeTabItem, state, &r, nullptr);
    } else {
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &r, EDGE_RAISED, TabEdges(s.side));
      if (s.broken) DrawBrokenCorner(dc, r, s.side);
    }
    SetTextColor(dc, GetSysColor(tabs[i].disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    RECT text_box = r;
    if (i < s.icons.size() && s.icons[i]) text_box = DrawTabIcon(dc, s, r, s.icons[i]);
    DrawTabText(dc, s, text_box, tabs[i].text);
    if (selected && GetFocus() == hwnd) {
      RECT focus = r;
      InflateRect(&focus, -3, -3);
      DrawFocusRect(dc, &focus);
    }
  }
  DrawArrows(dc, s);
  SelectObject(dc, old);
}

// ---- input -------------------------------------------------------------------------------

// After a keyboard step the focus must not stay on a page that is no longer shown: it goes
// to the first control of the current page that takes it, else to the sheet.
void FixFocus(SheetState& s) {
  const HWND focus = GetFocus();
  const int current = s.sheet->current();
  if (!focus || focus == s.control->hwnd || current < 0) return;
  const HWND page = s.tabs[static_cast<size_t>(current)]->hwnd;
  if (IsChild(page, focus)) return;
  bool inside = false;
  for (ControlObject* t : s.tabs) inside = inside || IsChild(t->hwnd, focus);
  if (!inside) return;
  const ControlObject* tab = s.tabs[static_cast<size_t>(current)];
  for (const auto& c : s.control->window->Controls()) {
    if (!OnTab(c.get(), tab) || !c->hwnd || c->holds_children) continue;
    if (c->attributes & window::control_attr::kSkip) continue;
    if (!IsWindowEnabled(c->hwnd) || !IsWindowVisible(c->hwnd)) continue;
    if (!(GetWindowLongA(c->hwnd, GWL_STYLE) & WS_TABSTOP)) continue;
    SetFocus(c->hwnd);
    return;
  }
  SetFocus(s.control->hwnd);
}

// HTCLIENT over a tab, an arrow and the page where no control lies; the rest of the strip
// lets the mouse through to what lies behind the sheet.
LRESULT HitTest(HWND hwnd, const SheetState& s, POINT p) {
  if (TabAt(s, p) >= 0 || ArrowAt(s, p) != 0) return HTCLIENT;
  if (!PtInRect(&s.page, p)) return HTTRANSPARENT;
  const int current = s.sheet->current();
  if (current < 0) return HTCLIENT;
  const HWND page = s.tabs[static_cast<size_t>(current)]->hwnd;
  POINT q = p;
  MapWindowPoints(hwnd, page, &q, 1);
  const HWND child = ChildWindowFromPointEx(page, q, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
  return child && child != page ? HTTRANSPARENT : HTCLIENT;
}

// The index TCM messages use: tabs that are not hidden, counted.
int NativeIndex(const SheetState& s, int index) {
  if (index < 0) return -1;
  int n = 0;
  for (int i = 0; i < index; ++i) n += s.sheet->tabs()[static_cast<size_t>(i)].hidden ? 0 : 1;
  return n;
}

std::string TabTipText(HWND hwnd) {
  SheetState* s = StateOf(hwnd);
  if (!s) return {};
  // The tab the last mouse move found; the cursor's position when none did yet.
  int tab = s->hot_tab;
  if (tab < 0) {
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(hwnd, &p);
    tab = TabAt(*s, p);
  }
  if (tab < 0) return {};
  const ControlObject* t = s->tabs[static_cast<size_t>(tab)];
  return std::string(TipTextOf(t->texts.tip, t->texts.msg));
}

void SetWizard(HWND hwnd, SheetState& s, bool on) {
  if (on == Wizard(s)) return;
  if (on) {
    s.flags |= kSheetWizard;
    // The tabs cannot be clicked; a sheet the program disabled stays disabled either way.
    if (!(s.control->attributes & window::control_attr::kDisable)) EnableWindow(hwnd, FALSE);
  } else {
    s.flags &= static_cast<std::uint8_t>(~kSheetWizard);
    if (!(s.control->attributes & window::control_attr::kDisable)) EnableWindow(hwnd, TRUE);
  }
  Relayout(hwnd, s);
  const int current = s.sheet->current();
  if (current >= 0) ShowWindow(s.tabs[static_cast<size_t>(current)]->hwnd, SW_SHOWNA);
}

LRESULT CALLBACK SheetProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) noexcept {
  SheetState* s = StateOf(hwnd);
  if (!s) return DefWindowProcA(hwnd, message, wp, lp);
  const WNDPROC previous = s->previous;
  if (message == SyncMessage()) {
    Relayout(hwnd, *s);
    s->sheet->SyncFromVariable(s->variable ? s->variable->Read() : std::string());
    return 0;
  }
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, *s, dc, true);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(hwnd, *s, reinterpret_cast<HDC>(wp), false);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      Layout(hwnd, *s);
      break;
    case WM_THEMECHANGED:
      RefreshTheme(hwnd, *s);
      InvalidateRect(hwnd, nullptr, TRUE);
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, FALSE);  // the focus mark
      break;
    case WM_LBUTTONDOWN: {
      const POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      if (const int direction = ArrowAt(*s, p)) {
        const int first = ScrollStrip(s->sheet->tabs(), s->layout, direction);
        if (first != s->first_visible) {
          s->first_visible = first;
          Layout(hwnd, *s);
          InvalidateRect(hwnd, nullptr, TRUE);
        }
        break;  // the tip relay still sees the click
      }
      const int tab = TabAt(*s, p);
      if (tab >= 0) {
        // The focus moves to the sheet only when the change went through: a refusal leaves
        // it where the protocol put it (a rejected or required entry, or back).
        const int before = s->sheet->current();
        if (s->sheet->SelectTab(tab, TabOrigin::kMouse, true) || tab == before) SetFocus(hwnd);
      }
      break;
    }
    case WM_MOUSEMOVE: {
      const POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      const int tab = TabAt(*s, p);
      if (tab != s->hot_tab) {
        s->hot_tab = tab;
        // A tip showing for another tab goes, so that the next one asks for its text.
        if (HWND tip = ThreadTipWindow()) SendMessageA(tip, TTM_POP, 0, 0);
        if (s->theme) InvalidateRect(hwnd, nullptr, FALSE);
        if (tab >= 0) {
          // The hot look goes when the mouse leaves the sheet.
          TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
          TrackMouseEvent(&track);
        }
      }
      break;
    }
    case WM_MOUSELEAVE:
      if (s->hot_tab >= 0) {
        s->hot_tab = -1;
        if (s->theme) InvalidateRect(hwnd, nullptr, FALSE);
      }
      break;
    case WM_NCHITTEST: {
      POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      ScreenToClient(hwnd, &p);
      return HitTest(hwnd, *s, p);
    }
    case WM_GETDLGCODE:
      return GetKeyState(VK_CONTROL) < 0 ? 131 : 129;
    // The native tab messages count the tabs that are not hidden.
    case TCM_GETCURSEL:
      return s->sheet->NativeCurrent();
    case TCM_SETCURSEL: {
      const int before = s->sheet->NativeCurrent();
      s->sheet->SetNativeCurrent(static_cast<int>(wp));
      if (lp) ScrollIntoView(hwnd, *s, s->sheet->current());
      return before;
    }
    case TCM_GETITEMCOUNT: {
      int shown = 0;
      for (const TabInfo& t : s->sheet->tabs()) shown += t.hidden ? 0 : 1;
      return shown;
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lp);
      if (!info) return -1;
      const int tab = TabAt(*s, info->pt);
      info->flags = tab >= 0 ? TCHT_ONITEM : TCHT_NOWHERE;
      return NativeIndex(*s, tab);
    }
    case WM_KEYDOWN: {
      int direction = 0;
      if (wp == VK_RIGHT) direction = 1;
      if (wp == VK_LEFT) direction = -1;
      if (wp == VK_TAB && GetKeyState(VK_CONTROL) < 0) direction = GetKeyState(VK_SHIFT) < 0 ? -1 : 1;
      if (!direction) break;
      if (s->sheet->Step(direction)) {
        ScrollIntoView(hwnd, *s, s->sheet->current());
        FixFocus(*s);
      }
      return 0;
    }
    case WM_DESTROY:
      if (GetWindowLongA(hwnd, GWL_STYLE) & kTipStyle) UnregisterTip(*s->control);
      break;
    case WM_NCDESTROY:
      return DetachState(hwnd, kStateProperty, s, message, wp, lp);
    default:
      break;
  }
  return CallWindowProcA(previous, hwnd, message, wp, lp);
}

void SheetPostCreate(ControlObject& c, const window::Description& d, std::uint32_t record) {
  if (g_previous_sheet_hook) g_previous_sheet_hook(c, d, record);
  if (!c.hwnd) return;
  auto s = std::make_unique<SheetState>();
  s->control = &c;
  s->flags = d.Byte(record + kSheetFlagsField);
  s->side = StripSideFromJustification(c.attributes);
  s->angle = TabTextAngle(s->flags);
  const std::int32_t tab_size = d.Long(record + kSheetTabSizeField);
  if (tab_size > 0 && tab_size != window::kNotGiven && c.window)
    s->min_width = c.window->ToPixelsX(tab_size);
  s->text_variable = c.binding.address && IsTextType(c.binding.descriptor.type);
  if (c.binding.address)
    s->variable = std::make_unique<TypedVariable>(c.binding.address, c.binding.descriptor.type,
                                                  c.binding.descriptor.size);
  s->sheet = std::make_unique<TabSheet>(std::vector<TabInfo>{}, &s->host,
                                        (c.attributes & window::control_attr::kImm) != 0,
                                        s->text_variable);
  SheetState* state = AttachState(c.hwnd, kStateProperty, std::move(s), &SheetProc);
  RefreshTheme(c.hwnd, *state);
  if (Wizard(*state) && !(c.attributes & window::control_attr::kDisable)) EnableWindow(c.hwnd, FALSE);
  if (GetWindowLongA(c.hwnd, GWL_STYLE) & kTipStyle) RegisterTipSource(c, &TabTipText);
  // The TABs are created after the sheet: the first selection waits until they exist.
  PostMessageA(c.hwnd, SyncMessage(), 0, 0);
}

void TabPostCreate(ControlObject& c, const window::Description& d, std::uint32_t record) {
  if (g_previous_tab_hook) g_previous_tab_hook(c, d, record);
  SheetState* s = c.container && c.container->hwnd ? StateOf(c.container->hwnd) : nullptr;
  if (!s || !c.hwnd) return;
  TabInfo info;
  info.text = c.text;
  info.hidden = (c.attributes & window::control_attr::kHide) != 0;
  info.disabled = (c.attributes & kDisabledAttribute) != 0;
  info.required = (d.Byte(record + kTabFlagsField) & kTabRequired) != 0;
  s->sheet->tabs().push_back(info);
  s->tabs.push_back(&c);
  s->icons.push_back(images::win32::LoadOwnedIcon(c.icon_name, images::kDoNotKeepData));
  // Pages are shown by selection only.
  ShowWindow(c.hwnd, SW_HIDE);
  EnableWindow(c.hwnd, FALSE);
}

// A TAB holds its page's controls: transparent entries on it take its background, and a
// TAB with a background colour fills its page with it.
bool TabMessage(ControlObject& c, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (msg == WM_ERASEBKGND) {
    const SheetState* s = c.container && c.container->hwnd ? StateOf(c.container->hwnd) : nullptr;
    const HDC dc = reinterpret_cast<HDC>(wp);
    RECT r{};
    GetClientRect(hwnd, &r);
    if (c.background) {
      FillRect(dc, &r, c.background);
    } else if (s && s->theme && !(s->flags & kSheetNoSheet)) {
      // The TAB lies exactly over its sheet: the sheet's page is the pane in its
      // coordinates too, of which the region shows the inside.
      RECT page = s->page;
      Theme().draw(s->theme, dc, kThemePane, 0, &page, nullptr);
    } else {
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    }
    result = 1;
    return true;
  }
  if ((msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORSTATIC) &&
      TransparentEditColour(reinterpret_cast<HWND>(lp), reinterpret_cast<HDC>(wp), &result))
    return true;
  return g_previous_tab_messages && g_previous_tab_messages(c, hwnd, msg, wp, lp, result);
}

SheetState* SheetStateOf(const ControlObject& c) {
  return c.kind == kSheetKind && c.hwnd ? StateOf(c.hwnd) : nullptr;
}

}  // namespace

void StartSheetControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_previous_sheet_hook = SetPostCreateHook(kSheetKind, &SheetPostCreate);
    g_previous_tab_hook = SetPostCreateHook(kTabKind, &TabPostCreate);
    g_previous_tab_messages = SetControlMessageHook(kTabKind, &TabMessage);
  });
}

const TabSheet* SheetOf(HWND hwnd) {
  SheetState* s = StateOf(hwnd);
  return s ? s->sheet.get() : nullptr;
}

bool SheetTabRect(HWND hwnd, int index, RECT* rect) {
  SheetState* s = StateOf(hwnd);
  if (!s || index < 0 || static_cast<size_t>(index) >= s->tab_rects.size() ||
      IsRectEmpty(&s->tab_rects[static_cast<size_t>(index)]))
    return false;
  *rect = s->tab_rects[static_cast<size_t>(index)];
  return true;
}

bool SheetArrowRects(HWND hwnd, RECT* back, RECT* forward) {
  SheetState* s = StateOf(hwnd);
  if (!s || !s->layout.arrows || Wizard(*s)) return false;
  *back = s->back;
  *forward = s->forward;
  return true;
}

bool SheetPageRect(HWND hwnd, RECT* rect) {
  SheetState* s = StateOf(hwnd);
  if (!s) return false;
  *rect = s->page;
  return true;
}

bool SelectSheetTab(HWND hwnd, int index) {
  SheetState* s = StateOf(hwnd);
  return s && s->sheet->SelectTab(index, TabOrigin::kProgram, false);
}

bool SheetGet(const ControlObject& c, SheetProperty p, std::int32_t* value) {
  SheetState* s = SheetStateOf(c);
  if (!s) return false;
  const int current = s->sheet->current();
  switch (p) {
    case SheetProperty::kUp: *value = s->angle == 900; return true;
    case SheetProperty::kDown: *value = s->angle == 2700; return true;
    case SheetProperty::kUpsideDown: *value = s->angle == 1800; return true;
    case SheetProperty::kAngle: *value = s->angle; return true;
    case SheetProperty::kAbove: *value = s->side == StripSide::kAbove; return true;
    case SheetProperty::kBelow: *value = s->side == StripSide::kBelow; return true;
    case SheetProperty::kLeft: *value = s->side == StripSide::kLeft; return true;
    case SheetProperty::kRight: *value = s->side == StripSide::kRight; return true;
    case SheetProperty::kBrokenTabs: *value = s->broken; return true;
    case SheetProperty::kHScroll: *value = (c.attributes & window::control_attr::kHScroll) != 0; return true;
    case SheetProperty::kJoin: *value = (s->flags & kSheetJoin) != 0; return true;
    case SheetProperty::kNoSheet: *value = (s->flags & kSheetNoSheet) != 0; return true;
    case SheetProperty::kSpread: *value = (s->flags & kSheetSpread) != 0; return true;
    case SheetProperty::kWizard: *value = Wizard(*s); return true;
    case SheetProperty::kMinWidth:
      *value = c.window ? c.window->FromPixelsX(s->min_width) : s->min_width;
      return true;
    case SheetProperty::kTabRows: *value = s->layout.rows; return true;
    case SheetProperty::kNumTabs: *value = s->sheet->NumTabs(); return true;
    case SheetProperty::kThemeActive: *value = s->theme != nullptr; return true;
    case SheetProperty::kSelected: *value = current + 1; return true;
    case SheetProperty::kChoiceFeq:
      *value = current >= 0 ? s->tabs[static_cast<size_t>(current)]->feq : 0;
      return true;
    case SheetProperty::kSelEnd: return false;
  }
  return false;
}

bool SheetSet(ControlObject& c, SheetProperty p, std::int32_t value) {
  SheetState* s = SheetStateOf(c);
  if (!s) return false;
  const HWND hwnd = c.hwnd;
  auto set_flag = [&](std::uint8_t bit) {
    s->flags = value ? (s->flags | bit) : (s->flags & static_cast<std::uint8_t>(~bit));
  };
  switch (p) {
    case SheetProperty::kUp: s->angle = value ? 900 : 0; break;
    case SheetProperty::kDown: s->angle = value ? 2700 : 0; break;
    case SheetProperty::kUpsideDown: s->angle = value ? 1800 : 0; break;
    case SheetProperty::kAngle: s->angle = value; break;
    // The side is set whatever the value says.
    case SheetProperty::kAbove: s->side = StripSide::kAbove; break;
    case SheetProperty::kBelow: s->side = StripSide::kBelow; break;
    case SheetProperty::kLeft: s->side = StripSide::kLeft; break;
    case SheetProperty::kRight: s->side = StripSide::kRight; break;
    case SheetProperty::kBrokenTabs: s->broken = value; break;
    case SheetProperty::kHScroll:
      if (value)
        c.attributes |= window::control_attr::kHScroll;
      else
        c.attributes &= ~window::control_attr::kHScroll;
      break;
    case SheetProperty::kJoin: set_flag(kSheetJoin); break;
    case SheetProperty::kNoSheet: set_flag(kSheetNoSheet); break;
    case SheetProperty::kSpread: set_flag(kSheetSpread); break;
    case SheetProperty::kWizard:
      SetWizard(hwnd, *s, value != 0);
      return true;
    case SheetProperty::kMinWidth:
      s->min_width = std::max(0, c.window ? c.window->ToPixelsX(value) : value);
      break;
    case SheetProperty::kSelEnd:
      ScrollIntoView(hwnd, *s, s->sheet->current());
      return true;
    case SheetProperty::kSelected:
      // As an option group's choice: selected without events, the variable following.
      if (s->sheet->SelectTab(value - 1, TabOrigin::kProgram, false))
        s->host.StoreVariable(TabVariableValue(s->sheet->tabs(), s->sheet->current(), s->text_variable));
      return true;
    case SheetProperty::kTabRows:
    case SheetProperty::kNumTabs:
    case SheetProperty::kThemeActive:
    case SheetProperty::kChoiceFeq:
      return false;
  }
  // Back to the start of a one-row strip when its shape changes.
  if (!OneRow(*s)) s->first_visible = 0;
  Relayout(hwnd, *s);
  return true;
}

}  // namespace tsl::controls::win32
