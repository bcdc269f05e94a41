// The toolbar of a window. Win32.
#include "runtime/controls/win32/toolbar.h"

#include "runtime/controls/win32/gradient_painter.h"

#include "runtime/window/control_creation.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/description_lookup.h"
#include "runtime/window/font_description.h"
#include "runtime/window/win32/engine_internal.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/menu_commands_win32.h"
#include "runtime/window/win32/native_fonts.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace tsl::controls::win32 {
namespace {

using window::win32::Window;

constexpr char kClassName[] = "TslToolBar";
constexpr std::uint32_t kToolbarAt = 21;
constexpr std::uint32_t kToolbarFont = 57;
constexpr std::uint32_t kToolbarColours = 65;
constexpr std::uint32_t kToolbarControls = 69;
constexpr std::uint32_t kToolbarLayout = 78;
constexpr std::uint32_t kNoMerge = 0x1;
constexpr int kObjectOffset = DLGWINDOWEXTRA;

int BorderHeight() { return GetSystemMetrics(SM_CYBORDER); }

void Paint(ToolbarObject& t, HWND hwnd, HDC dc) {
  RECT r{};
  GetClientRect(hwnd, &r);
  HBRUSH brush = reinterpret_cast<HBRUSH>(
      SendMessageA(GetParent(hwnd), WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc),
                   reinterpret_cast<LPARAM>(hwnd)));
  if (t.fill_colour != -1 || t.gradient_to != -1 || t.gradient_type != 0) {
    // Without a start colour the gradient starts from the button face.
    const std::int32_t from =
        t.fill_colour != -1 ? t.fill_colour : static_cast<std::int32_t>(GetSysColor(COLOR_BTNFACE));
    PaintGradient(dc, r, from, t.gradient_to, t.gradient_type);
  } else if (t.colours.background != -1) {
    HBRUSH own = CreateSolidBrush(static_cast<COLORREF>(t.colours.background) & 0xFFFFFF);
    FillRect(dc, &r, own);
    DeleteObject(own);
  } else {
    FillRect(dc, &r, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
  }
  RECT strip = r;
  strip.top = std::max(r.top, r.bottom - BorderHeight());
  FillRect(dc, &strip, GetSysColorBrush(COLOR_WINDOWFRAME));
}

LRESULT CALLBACK ToolbarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  try {
    ToolbarObject* t = ToolbarFromHandle(hwnd);
    switch (msg) {
      case WM_ERASEBKGND:
        if (t) {
          Paint(*t, hwnd, reinterpret_cast<HDC>(wp));
          return 1;
        }
        break;
      case WM_PAINT:
      case WM_PRINTCLIENT:
        if (t) {
          PAINTSTRUCT ps;
          HDC dc = msg == WM_PAINT ? BeginPaint(hwnd, &ps) : reinterpret_cast<HDC>(wp);
          if (msg == WM_PRINTCLIENT) Paint(*t, hwnd, dc);
          if (msg == WM_PAINT) EndPaint(hwnd, &ps);
          return 0;
        }
        break;
      case WM_MOUSEACTIVATE: {
        HWND parent = GetParent(hwnd);
        if (parent && GetActiveWindow() != parent) SetActiveWindow(parent);
        return MA_NOACTIVATE;
      }
      case WM_COMMAND:
      case 45058:  // QUERY_SELECTED
        // To the owning window without waiting: a merged toolbar lives on the frame's
        // thread while its owner runs on its own.
        if (t && t->owner && t->owner->hwnd) SendNotifyMessageA(t->owner->hwnd, msg, wp, lp);
        return 0;
      case kQuerySizeMove:
        if (t) {
          RECT pr{};
          GetClientRect(GetParent(hwnd), &pr);
          RECT own{};
          GetClientRect(hwnd, &own);
          if (own.right != pr.right) {
            MoveWindow(hwnd, 0, 0, pr.right, t->height, FALSE);
            RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
          }
        }
        return 0;
      default:
        break;
    }
    return DefDlgProcA(hwnd, msg, wp, lp);
  } catch (...) {
    return 0;
  }
}

bool RegisterToolbarClass() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = 0;
    wc.lpfnWndProc = ToolbarProc;
    wc.cbWndExtra = DLGWINDOWEXTRA + sizeof(void*);
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = nullptr;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    ok = RegisterClassExA(&wc) != 0;
  });
  return ok;
}

ToolbarRole RoleOf(const Window& w) {
  if (w.IsFrame()) return ToolbarRole::kFrame;
  if (w.IsMdiChild()) return ToolbarRole::kMdiChild;
  return ToolbarRole::kWindow;
}

// The window's pre-translation, after its menu keys: the KEY attributes of the toolbar's
// controls, then the "&" letters of their texts. A mnemonic counts only while its control
// is visible and enabled.
bool TranslateToolbarKey(Window& w, MSG* m) {
  if (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN) return false;
  if (!w.hwnd || (m->hwnd != w.hwnd && !IsChild(w.hwnd, m->hwnd))) return false;
  const window::win32::ThreadWindows* tw = window::win32::CurrentThreadWindows();
  const std::uint32_t key = tw ? tw->key_code & kKeyCodeMask : 0;
  if (!key) return false;
  ToolbarObject* t = ToolbarFromHandle(w.toolbar_hwnd);
  if (!t || t->owner != &w) return false;
  std::vector<ToolbarKeyEntry> keys, mnemonics;
  for (const auto& c : w.Controls()) {
    if (c->container != t || !c->hwnd) continue;
    const bool hidden = !(GetWindowLongPtrA(c->hwnd, GWL_STYLE) & WS_VISIBLE);
    if (c->texts.key) keys.push_back({c->texts.key, c->feq, hidden});
    if (hidden || !IsWindowEnabled(c->hwnd)) continue;
    if (const char letter = MnemonicLetter(c->text)) {
      const SHORT vk = VkKeyScanA(letter);
      if (vk != -1) mnemonics.push_back({MnemonicKey(static_cast<std::uint32_t>(vk)), c->feq, false});
    }
  }
  KeyMatch match = MatchToolbarKey(keys, key);
  if (!match.found) match = MatchToolbarKey(mnemonics, key);
  if (!match.found) return false;
  SendMessageA(w.hwnd, WM_COMMAND,
               MAKEWPARAM((match.feq + window::win32::kControlIdBase) & 0xFFFF, 1), 0);
  return true;
}

window::win32::IdleStep g_next_idle = nullptr;

// The idle step: the toolbar the window owns brings its controls with standard actions in
// line with the window's menu items carrying the same actions, then the step installed
// before runs.
void RefreshToolbarState(Window& w) {
  ToolbarObject* t = ToolbarFromHandle(w.toolbar_hwnd);
  window::MenuState* menus = window::win32::MenuStateOf(w);
  if (t && t->owner == &w && menus) {
    std::vector<ActionItemState> items;
    for (const auto& item : menus->Items())
      if (item->std_action != 0 && !item->is_menu)
        items.push_back({item->std_action, (item->native_flags & window::kNativeGrayed) != 0});
    for (const auto& c : w.Controls()) {
      if (c->container != t || !c->hwnd || c->std_action == 0) continue;
      const ActionControlState state{c->std_action, IsWindowEnabled(c->hwnd) != FALSE, c->disabled_by_item};
      switch (FollowMenuItem(state, items)) {
        case ActionControlChange::kDisable:
          EnableWindow(c->hwnd, FALSE);
          c->disabled_by_item = true;
          break;
        case ActionControlChange::kEnable:
          EnableWindow(c->hwnd, TRUE);
          c->disabled_by_item = false;
          break;
        case ActionControlChange::kNone: break;
      }
    }
  }
  if (g_next_idle) g_next_idle(w);
}

}  // namespace

ToolbarObject* ToolbarFromHandle(HWND hwnd) {
  char name[32] = {};
  if (!hwnd || !GetClassNameA(hwnd, name, sizeof name) || lstrcmpA(name, kClassName) != 0)
    return nullptr;
  return reinterpret_cast<ToolbarObject*>(GetWindowLongPtrA(hwnd, kObjectOffset));
}

void CreateToolbar(Window& w, std::uint32_t record) {
  const window::Description* dp = window::CurrentDescription();
  if (!dp || !record || !w.hwnd) return;
  const window::Description& d = *dp;
  const ToolbarRole role = RoleOf(w);
  // TODO: an MDI child's merged toolbar (copies of the frame's controls followed by its
  // own, swapped in by the frame on activation) is not built; a child shows the frame's.
  if (role == ToolbarRole::kMdiChild) return;
  if (!RegisterToolbarClass()) return;

  auto t = std::make_unique<ToolbarObject>();
  ToolbarObject* tb = t.get();
  tb->window = &w;
  tb->owner = &w;
  tb->role = role;
  tb->kind = static_cast<std::uint8_t>(window::Kind::kToolbar);
  tb->feq = d.Long(record + window::kControlFeqOffset);
  tb->attributes = d.ULong(record + window::kRecordAttributesOffset);
  tb->no_merge = (tb->attributes & kNoMerge) != 0;
  tb->colours = window::ReadColourBlock(d, d.ULong(record + kToolbarColours));
  tb->font = window::win32::AcquireFont(
      window::ReadFontBlock(d, d.ULong(record + kToolbarFont), w.font_description));

  ToolbarRecordBox box;
  auto given = [](std::int32_t v) { return v == window::kNotGiven ? 0 : v; };
  box.x = w.ToPixelsX(given(d.Long(record + kToolbarAt)));
  box.y = w.ToPixelsY(given(d.Long(record + kToolbarAt + 4)));
  box.width = w.ToPixelsX(given(d.Long(record + kToolbarAt + 8)));
  box.height = w.ToPixelsY(given(d.Long(record + kToolbarAt + 12)));
  const ToolbarPlacement place = PlaceOwnControls({}, box, BorderHeight());
  tb->width = place.extent.width;
  tb->content_height = place.extent.content_height;
  tb->height = place.height;

  DWORD ex_style = 0;
  const std::uint8_t layout = d.Byte(record + kToolbarLayout) ? d.Byte(record + kToolbarLayout)
                                                               : w.layout;
  if (layout == 2 && window::win32::Settings().right_to_left) ex_style |= WS_EX_LAYOUTRTL;
  // Created hidden; shown once its controls exist.
  HWND hwnd = CreateWindowExA(ex_style, kClassName, nullptr, WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0,
                              0, w.hwnd, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!hwnd) return;
  SetWindowLongPtrA(hwnd, kObjectOffset, reinterpret_cast<LONG_PTR>(tb));
  tb->hwnd = hwnd;
  tb->holds_children = true;
  tb->child_parent = hwnd;
  tb->child_origin = {place.offset_x, place.offset_y};

  // The toolbar joins the window's controls, so its equate finds it and it dies with them.
  w.AddControl(std::move(t), record);
  window::CreateControlsFromChain(tb, d, d.FirstChild(record, kToolbarControls));

  w.toolbar_hwnd = hwnd;
  w.toolbar_height = tb->height;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  RECT client{};
  GetClientRect(w.hwnd, &client);
  window::win32::LayOutWindow(w, client.right, client.bottom);
}

namespace {
void LayOutAgain(Window& w) {
  RECT client{};
  GetClientRect(w.hwnd, &client);
  window::win32::LayOutWindow(w, client.right, client.bottom);
}
}  // namespace

void SetToolbarHidden(Window& w, bool hidden) {
  if (!w.toolbar_hwnd || !w.hwnd) return;
  ShowWindow(w.toolbar_hwnd, hidden ? SW_HIDE : SW_SHOWNORMAL);
  LayOutAgain(w);
}

void SetToolbarHeight(Window& w, std::int32_t height_units) {
  ToolbarObject* t = ToolbarFromHandle(w.toolbar_hwnd);
  if (!t || !w.hwnd) return;
  t->height = w.ToPixelsY(height_units) + BorderHeight();
  w.toolbar_height = t->height;
  LayOutAgain(w);
}

void SetToolbarFill(Window& w, std::int32_t from, std::int32_t to, std::uint8_t direction) {
  ToolbarObject* t = ToolbarFromHandle(w.toolbar_hwnd);
  if (!t) return;
  t->fill_colour = from;
  t->gradient_to = to;
  t->gradient_type = direction;
  RedrawWindow(w.toolbar_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void InstallToolbarBuilder() {
  window::win32::SetToolbarBuilder(CreateToolbar);
  window::win32::SetToolbarPreTranslate(TranslateToolbarKey);
  static std::once_flag once;
  std::call_once(once, [] { g_next_idle = window::win32::SetIdleStep(RefreshToolbarState); });
}

}  // namespace tsl::controls::win32
