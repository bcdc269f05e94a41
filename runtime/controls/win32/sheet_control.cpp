// SHEET and TAB on their native windows: the TabSheet selection protocol over the TAB
// windows (each covers the sheet and is clipped to the page), the strip laid out and drawn
// plainly, clicks and the keyboard, TabChanging delivered at once, the bound variable.
// Win32.
#include "runtime/controls/win32/sheet_control.h"

#include "runtime/controls/tab_strip.h"
#include "runtime/controls/value_binding.h"
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/controls/win32/entry_control.h"
#include "runtime/controls/win32/subclass_state.h"
#include "runtime/core/type_codes.h"
#include "runtime/window/description.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_engine.h"
#include "runtime/window/window_style.h"

#include <commctrl.h>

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
constexpr std::uint32_t kSheetFlagsField = 96;
constexpr std::uint32_t kTabFlagsField = 41;
constexpr std::uint32_t kDisabledAttribute = 0x40;  // a TAB the keyboard skips
constexpr int kTabMargin = 6;
constexpr std::uint32_t kEventTabChanging = 21;
constexpr std::uint32_t kEventNewSelection = 2;

PostCreateHook g_previous_sheet_hook = nullptr;
PostCreateHook g_previous_tab_hook = nullptr;

UINT SyncMessage() {
  static const UINT message = RegisterWindowMessageA("TslSheetSync");
  return message;
}

bool IsTextType(std::uint8_t type) {
  const auto t = core::TypeCode(type);
  return t == core::TypeCode::kString || t == core::TypeCode::kCstring ||
         t == core::TypeCode::kPstring;
}

struct SheetState;

// What the selection protocol asks of the window.
class SheetHost : public TabSheetHost {
 public:
  explicit SheetHost(SheetState* s) : m_s(s) {}
  bool WindowClosing() override { return false; }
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
  ControlObject* control = nullptr;
  std::vector<ControlObject*> tabs;
  std::unique_ptr<TypedVariable> variable;
  SheetHost host{this};
  std::unique_ptr<TabSheet> sheet;
  std::uint8_t flags = 0;
  StripLayout layout;
  int row_height = 0;
  RECT page{};
  WNDPROC previous = nullptr;
};

SheetState* StateOf(HWND hwnd) { return AttachedState<SheetState>(hwnd, kStateProperty); }

bool OnTab(const ControlObject* c, const ControlObject* tab) {
  for (const ControlObject* k = c ? c->container : nullptr; k; k = k->container)
    if (k == tab) return true;
  return false;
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
  InvalidateRect(m_s->control->hwnd, nullptr, TRUE);
}

void SheetHost::PostNewSelection() {
  window::win32::FieldEvent(*m_s->control, kEventNewSelection, window::win32::FieldDelivery::kQueued);
}

void SheetHost::StoreVariable(const std::string& value) {
  if (m_s->variable) m_s->variable->Write(value);
}

// The strip above the page: tabs as wide as their texts, wrapped into rows (one row with
// arrows under JOIN or HScroll); each TAB window is clipped to the page.
void Layout(HWND hwnd, SheetState& s) {
  RECT client{};
  GetClientRect(hwnd, &client);
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = s.control->font ? SelectObject(dc, s.control->font->handle) : nullptr;
  std::vector<int> widths;
  SIZE size{};
  GetTextExtentPoint32A(dc, "Ag", 2, &size);
  s.row_height = size.cy + kTabMargin;
  for (const TabInfo& t : s.sheet->tabs()) {
    GetTextExtentPoint32A(dc, t.text.c_str(), static_cast<int>(t.text.size()), &size);
    widths.push_back(size.cx + 2 * kTabMargin);
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  StripOptions o;
  o.length = client.right;
  o.one_row = (s.flags & kSheetJoin) || (s.control->attributes & 0x1);
  o.spread = (s.flags & kSheetSpread) != 0;
  o.arrow_space = 2 * GetSystemMetrics(SM_CXHSCROLL);
  o.first_visible = s.layout.first_visible;
  s.layout = LayoutStrip(s.sheet->tabs(), widths, o);
  const int strip = (s.flags & kSheetWizard) ? 0 : s.layout.rows * s.row_height;
  s.page = RECT{0, strip, client.right, client.bottom};
  for (ControlObject* t : s.tabs) {
    // The TAB covers the sheet; its region leaves the strip to the sheet's clicks.
    SetWindowRgn(t->hwnd, CreateRectRgn(s.page.left, s.page.top, s.page.right, s.page.bottom),
                 TRUE);
  }
}

RECT SlotRect(const SheetState& s, size_t i) {
  const TabSlot& slot = s.layout.slots[i];
  return RECT{slot.offset, slot.row * s.row_height, slot.offset + slot.width,
              (slot.row + 1) * s.row_height};
}

int TabAt(const SheetState& s, POINT p) {
  for (size_t i = 0; i < s.layout.slots.size(); ++i) {
    if (!s.layout.slots[i].shown) continue;
    const RECT r = SlotRect(s, i);
    if (PtInRect(&r, p)) return static_cast<int>(i);
  }
  return -1;
}

void Paint(HWND hwnd, SheetState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client{};
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old = s.control->font ? SelectObject(dc, s.control->font->handle) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  if (!(s.flags & kSheetWizard)) {
    for (size_t i = 0; i < s.layout.slots.size(); ++i) {
      if (!s.layout.slots[i].shown) continue;
      RECT r = SlotRect(s, i);
      const bool current = static_cast<int>(i) == s.sheet->current();
      if (!current) InflateRect(&r, 0, -1);
      DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
      const std::string& text = s.sheet->tabs()[i].text;
      DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
  }
  if (!(s.flags & kSheetNoSheet)) {
    RECT page = s.page;
    DrawEdge(dc, &page, EDGE_RAISED, BF_RECT);
  }
  if (old) SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

// After a keyboard step the focus must not stay on a page that is no longer shown.
void FixFocus(SheetState& s) {
  const HWND focus = GetFocus();
  const int current = s.sheet->current();
  if (!focus || focus == s.control->hwnd || current < 0) return;
  const HWND page = s.tabs[static_cast<size_t>(current)]->hwnd;
  if (IsChild(page, focus)) return;
  for (ControlObject* t : s.tabs)
    if (IsChild(t->hwnd, focus)) {
      SetFocus(s.control->hwnd);
      return;
    }
}

LRESULT CALLBACK SheetProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) noexcept {
  SheetState* s = StateOf(hwnd);
  if (!s) return DefWindowProcA(hwnd, message, wp, lp);
  const WNDPROC previous = s->previous;
  if (message == SyncMessage()) {
    Layout(hwnd, *s);
    s->sheet->SyncFromVariable(s->variable ? s->variable->Read() : std::string());
    return 0;
  }
  switch (message) {
    case WM_PAINT:
      Paint(hwnd, *s);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      Layout(hwnd, *s);
      break;
    case WM_LBUTTONDOWN: {
      const POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      const int tab = TabAt(*s, p);
      if (tab >= 0) {
        // The focus moves to the sheet only when the change went through: a refusal leaves
        // it where the protocol put it (a rejected or required entry, or back).
        const int before = s->sheet->current();
        if (s->sheet->SelectTab(tab, TabOrigin::kMouse, true) || tab == before) SetFocus(hwnd);
      }
      return 0;
    }
    case WM_NCHITTEST: {
      POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      ScreenToClient(hwnd, &p);
      // The strip is the sheet's; the page belongs to the controls on it.
      return TabAt(*s, p) >= 0 || p.y < s->page.top ? HTCLIENT : HTTRANSPARENT;
    }
    case WM_GETDLGCODE:
      return GetKeyState(VK_CONTROL) < 0 ? 131 : 129;
    // The native tab messages count the tabs that are not hidden.
    case TCM_GETCURSEL:
      return s->sheet->NativeCurrent();
    case TCM_SETCURSEL: {
      const int before = s->sheet->NativeCurrent();
      s->sheet->SetNativeCurrent(static_cast<int>(wp));
      return before;
    }
    case TCM_GETITEMCOUNT: {
      int shown = 0;
      for (const TabInfo& t : s->sheet->tabs()) shown += t.hidden ? 0 : 1;
      return shown;
    }
    case WM_KEYDOWN: {
      int direction = 0;
      if (wp == VK_RIGHT) direction = 1;
      if (wp == VK_LEFT) direction = -1;
      if (wp == VK_TAB && GetKeyState(VK_CONTROL) < 0) direction = GetKeyState(VK_SHIFT) < 0 ? -1 : 1;
      if (!direction) break;
      if (s->sheet->Step(direction)) FixFocus(*s);
      return 0;
    }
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
  const bool text_variable = c.binding.address && IsTextType(c.binding.descriptor.type);
  if (c.binding.address)
    s->variable = std::make_unique<TypedVariable>(c.binding.address, c.binding.descriptor.type,
                                                  c.binding.descriptor.size);
  s->sheet = std::make_unique<TabSheet>(std::vector<TabInfo>{}, &s->host,
                                        (c.attributes & window::control_attr::kImm) != 0, text_variable);
  SheetState* state = AttachState(c.hwnd, kStateProperty, std::move(s), &SheetProc);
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
  // Pages are shown by selection only.
  ShowWindow(c.hwnd, SW_HIDE);
  EnableWindow(c.hwnd, FALSE);
}

}  // namespace

void StartSheetControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_previous_sheet_hook = SetPostCreateHook(kSheetKind, &SheetPostCreate);
    g_previous_tab_hook = SetPostCreateHook(kTabKind, &TabPostCreate);
  });
}

const TabSheet* SheetOf(HWND hwnd) {
  SheetState* s = StateOf(hwnd);
  return s ? s->sheet.get() : nullptr;
}

bool SheetTabRect(HWND hwnd, int index, RECT* rect) {
  SheetState* s = StateOf(hwnd);
  if (!s || index < 0 || static_cast<size_t>(index) >= s->layout.slots.size() ||
      !s->layout.slots[static_cast<size_t>(index)].shown)
    return false;
  *rect = SlotRect(*s, static_cast<size_t>(index));
  return true;
}

bool SelectSheetTab(HWND hwnd, int index) {
  SheetState* s = StateOf(hwnd);
  return s && s->sheet->SelectTab(index, TabOrigin::kProgram, false);
}

}  // namespace tsl::controls::win32
