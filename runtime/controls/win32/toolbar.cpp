// The toolbar of a window. Win32.
#include "runtime/controls/win32/toolbar.h"

#include "runtime/controls/win32/gradient_painter.h"

#include "runtime/core/string_stack.h"
#include "runtime/images/image_registry.h"
#include "runtime/images/win32/gdi_surface.h"
#include "runtime/window/control_creation.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/description_lookup.h"
#include "runtime/window/font_description.h"
#include "runtime/window/window_style.h"
#include "runtime/window/win32/engine_internal.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/control_properties.h"
#include "runtime/window/win32/menu_commands_win32.h"
#include "runtime/window/win32/native_fonts.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <map>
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

// The frame's own toolbar (the base of merged toolbars when its record allows), the
// merged toolbars of MDI children by child, and the toolbar the frame shows. Under the
// frame's toolbar lock: children create and destroy theirs on their own threads.
std::mutex g_bars_mutex;
ToolbarObject* g_frame_own = nullptr;
std::map<const Window*, ToolbarObject*> g_child_bars;
HWND g_shown = nullptr;

bool OnOwnThread(HWND hwnd) {
  return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId();
}

// Shows or hides a toolbar; another thread's window without waiting for it.
void ShowToolbarWindow(HWND hwnd, int how) {
  if (OnOwnThread(hwnd))
    ShowWindow(hwnd, how);
  else
    ShowWindowAsync(hwnd, how);
}

void LayOutAgain(Window& w) {
  RECT client{};
  GetClientRect(w.hwnd, &client);
  window::win32::LayOutWindow(w, client.right, client.bottom);
}

constexpr std::uint32_t kToolbarCursor = 61;
constexpr std::uint32_t kToolbarWallpaperMode = 73;
constexpr std::uint32_t kToolbarWallpaper = 74;

// A cursor by name: the program's resource, else a cursor file; null when neither loads.
HCURSOR LoadToolbarCursor(const std::string& name) {
  if (name.empty()) return nullptr;
  if (HCURSOR c = LoadCursorA(GetModuleHandleA(nullptr), name.c_str())) return c;
  return LoadCursorFromFileA(name.c_str());
}

void SetWallpaper(ToolbarObject& t, std::string name, std::uint8_t mode) {
  t.wallpaper_mode = mode;
  if (name != t.wallpaper_name || !t.wallpaper) {
    if (t.wallpaper) t.wallpaper->Release();
    t.wallpaper = nullptr;
    t.wallpaper_name = std::move(name);
    if (!t.wallpaper_name.empty())
      t.wallpaper = images::LoadImageByName(nullptr, images::kResourcesFirst, t.wallpaper_name,
                                            nullptr, 0);
  }
}

// A colour value as GDI takes it: bit 31 selects a system colour by its low 16 bits.
COLORREF ColourRefOf(std::int32_t colour) {
  const auto v = static_cast<std::uint32_t>(colour);
  return (v & 0x80000000u) ? GetSysColor(static_cast<int>(v & 0xFFFF)) : (v & 0xFFFFFF);
}

void Redraw(HWND hwnd) {
  if (hwnd) RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Paint(ToolbarObject& t, HWND hwnd, HDC dc) {
  if (t.painting_suspended) return;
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
    HBRUSH own = CreateSolidBrush(ColourRefOf(t.colours.background));
    FillRect(dc, &r, own);
    DeleteObject(own);
  } else {
    FillRect(dc, &r, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
  }
  if (t.wallpaper) {
    // Over the background where no control lies (the controls are clipped out).
    RECT area = r;
    area.bottom = std::max(r.top, r.bottom - BorderHeight());
    images::win32::DrawOptions options;
    options.layout = static_cast<images::win32::ImageLayout>(t.wallpaper_mode <= 2 ? t.wallpaper_mode : 0);
    images::win32::DrawImage(dc, *t.wallpaper, area, options);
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
      case WM_SIZE:
        // A stretched or centred wallpaper follows the toolbar's size.
        if (t && t->wallpaper && t->wallpaper_mode != 2) InvalidateRect(hwnd, nullptr, TRUE);
        break;
      case WM_SETCURSOR:
        // Over the toolbar itself: the owning window's cursor, the toolbar's own, else
        // the parent's class cursor.
        if (t && reinterpret_cast<HWND>(wp) == hwnd && LOWORD(lp) == HTCLIENT) {
          HCURSOR cursor = t->owner ? t->owner->cursor : nullptr;
          if (!cursor) cursor = t->cursor;
          if (!cursor)
            cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(GetParent(hwnd), GCLP_HCURSOR));
          if (cursor) {
            SetCursor(cursor);
            return TRUE;
          }
        }
        break;
      case WM_CTLCOLORMSGBOX:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
      case WM_CTLCOLORSCROLLBAR:
      case WM_CTLCOLORSTATIC:
        // The toolbar's own background behind its controls.
        if (t && t->colours.background != -1) {
          const COLORREF back = ColourRefOf(t->colours.background);
          if (!t->background_brush || t->brush_colour != back) {
            if (t->background_brush) DeleteObject(t->background_brush);
            t->background_brush = CreateSolidBrush(back);
            t->brush_colour = back;
          }
          SetBkColor(reinterpret_cast<HDC>(wp), back);
          return reinterpret_cast<LRESULT>(t->background_brush);
        }
        break;
      case WM_MOUSEACTIVATE: {
        HWND parent = GetParent(hwnd);
        if (parent && GetActiveWindow() != parent) SetActiveWindow(parent);
        return MA_NOACTIVATE;
      }
      case WM_COMMAND:
      case 45058: {  // QUERY_SELECTED
        // To the owning window without waiting: a merged toolbar is a window of the frame
        // while its owner runs on its own thread. Commands of the copies of the frame
        // toolbar's controls go to the frame, which owns the originals.
        if (!t) return 0;
        HWND to = t->owner ? t->owner->hwnd : nullptr;
        const unsigned id = LOWORD(wp);
        if (msg == WM_COMMAND &&
            std::find(t->copied_ids.begin(), t->copied_ids.end(), id) != t->copied_ids.end())
          to = window::win32::FrameWindow();
        if (to) SendNotifyMessageA(to, msg, wp, lp);
        return 0;
      }
      case WM_WINDOWPOSCHANGED:
        // A merged toolbar shown or hidden by the frame (asynchronously): the frame lays
        // out its client area around it now that the change has happened.
        if (t && t->role == ToolbarRole::kMdiChild &&
            (reinterpret_cast<WINDOWPOS*>(lp)->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)))
          PostMessageA(GetParent(hwnd), window::win32::kQueryChildActivate, 2, 0);
        break;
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

// Matches a key against the KEY attributes, then the "&" letters, of the controls
// `owner` holds in toolbar `t`. A mnemonic counts only while its control is visible and
// enabled.
KeyMatch MatchToolbarControls(const Window& owner, const ToolbarObject* t, std::uint32_t key) {
  std::vector<ToolbarKeyEntry> keys, mnemonics;
  for (const auto& c : owner.Controls()) {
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
  return match;
}

// The command a toolbar key sends: a button, check box or radio button is clicked, as
// the window's own mnemonics press them (a click is the only command such a control acts
// on); another control gets its identifier with notification code 1.
struct KeyCommand {
  WPARAM wp = 0;
  LPARAM lp = 0;
};
KeyCommand CommandOf(const Window& owner, std::int32_t feq) {
  const auto id = static_cast<WORD>((feq + window::win32::kControlIdBase) & 0xFFFF);
  const window::win32::ControlObject* c = owner.ControlByFeq(feq);
  const auto kind = c ? static_cast<window::Kind>(c->kind) : window::Kind{};
  if (c && c->hwnd &&
      (kind == window::Kind::kButton || kind == window::Kind::kCheck || kind == window::Kind::kRadio))
    return {MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(c->hwnd)};
  return {MAKEWPARAM(id, 1), 0};
}

// The window's pre-translation, after its menu keys: the keys and mnemonics of the
// toolbar's controls. The window's own toolbar first; then the frame's own toolbar, for
// the frame (also while it shows a child's merged toolbar) and for an MDI child that
// shows it or a merged copy of it, whose command goes to the frame without waiting.
bool TranslateToolbarKey(Window& w, MSG* m) {
  if (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN) return false;
  if (!w.hwnd || (m->hwnd != w.hwnd && !IsChild(w.hwnd, m->hwnd))) return false;
  const window::win32::ThreadWindows* tw = window::win32::CurrentThreadWindows();
  const std::uint32_t key = tw ? tw->key_code & kKeyCodeMask : 0;
  if (!key) return false;
  ToolbarObject* t = w.IsMdiChild() ? ChildToolbar(w) : ToolbarFromHandle(w.toolbar_hwnd);
  if (t && t->owner == &w) {
    if (const KeyMatch match = MatchToolbarControls(w, t, key); match.found) {
      const KeyCommand command = CommandOf(w, match.feq);
      SendMessageA(w.hwnd, WM_COMMAND, command.wp, command.lp);
      return true;
    }
  }
  const bool frame_keys = w.IsFrame() || (w.IsMdiChild() && (!t || !t->copied_ids.empty()));
  Window* frame = window::win32::CurrentFrame();
  ToolbarObject* own = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_bars_mutex);
    own = g_frame_own;
  }
  if (!frame_keys || !frame || !frame->hwnd || !own || own == t) return false;
  const KeyMatch match = MatchToolbarControls(*frame, own, key);
  if (!match.found) return false;
  const KeyCommand command = CommandOf(*frame, match.feq);
  if (OnOwnThread(frame->hwnd))
    SendMessageA(frame->hwnd, WM_COMMAND, command.wp, command.lp);
  else
    PostMessageA(frame->hwnd, WM_COMMAND, command.wp, command.lp);
  return true;
}

// The base's extent over its visible controls, in the base's pixels.
ToolbarExtent MeasureBaseOf(const ToolbarObject& base, const Window& frame) {
  std::vector<ToolbarControlBox> boxes;
  for (const auto& c : frame.Controls()) {
    if (c->container != &base || !c->hwnd) continue;
    RECT r{};
    GetWindowRect(c->hwnd, &r);
    MapWindowPoints(nullptr, base.hwnd, reinterpret_cast<POINT*>(&r), 2);
    boxes.push_back({static_cast<int>(r.right), static_cast<int>(r.bottom),
                     (GetWindowLongPtrA(c->hwnd, GWL_STYLE) & WS_VISIBLE) != 0, false});
  }
  return MeasureBase(boxes);
}

// Copies of the base's controls in a merged toolbar: native windows of the same class,
// styles, text, identifier, place and font. They carry no control object of their own:
// their commands reach the frame, whose originals answer them.
void CopyBaseControls(ToolbarObject& tb, const ToolbarObject& base, const Window& frame) {
  for (const auto& c : frame.Controls()) {
    if (c->container != &base || !c->hwnd) continue;
    char class_name[64] = {};
    GetClassNameA(c->hwnd, class_name, sizeof class_name);
    RECT r{};
    GetWindowRect(c->hwnd, &r);
    MapWindowPoints(nullptr, base.hwnd, reinterpret_cast<POINT*>(&r), 2);
    const auto id = static_cast<unsigned>(GetWindowLongPtrA(c->hwnd, GWLP_ID));
    HWND copy = CreateWindowExA(
        static_cast<DWORD>(GetWindowLongPtrA(c->hwnd, GWL_EXSTYLE)), class_name, c->text.c_str(),
        static_cast<DWORD>(GetWindowLongPtrA(c->hwnd, GWL_STYLE)), r.left, r.top,
        r.right - r.left, r.bottom - r.top, tb.hwnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
        GetModuleHandleA(nullptr), nullptr);
    if (!copy) continue;
    if (c->font && c->font->handle)
      SendMessageA(copy, WM_SETFONT, reinterpret_cast<WPARAM>(c->font->handle), FALSE);
    tb.copied_ids.push_back(id);
  }
}

// The toolbar's own properties; the others go on to the common control handling.
enum class ToolbarProp : std::int32_t {
  kGradientToColor = 30981,
  kGradientType = 30982,
  kWallPaper = 31253,
  kTiled = 31254,
  kCentered = 31255,
  kLayout = 31322,
  kType = 31745,
  kFill = 31841,
  kHide = 31845,
  kColor = 31994,
};

std::int32_t NumberOf(std::string_view text) {
  return static_cast<std::int32_t>(std::strtol(std::string(text).c_str(), nullptr, 10));
}

bool ToolbarGet(window::win32::ControlObject& c, const window::PropertyCall& call) {
  auto* t = dynamic_cast<ToolbarObject*>(&c);
  if (!t || call.form != window::PropertyForm::kPlain) return false;
  std::int32_t value = 0;
  switch (static_cast<ToolbarProp>(call.code)) {
    case ToolbarProp::kWallPaper:
      core::PushTextCopy(t->wallpaper_name);
      return true;
    case ToolbarProp::kTiled:
      core::PushTextCopy(t->wallpaper_mode == 2 ? "1" : "");
      return true;
    case ToolbarProp::kCentered:
      core::PushTextCopy(t->wallpaper_mode == 1 ? "1" : "");
      return true;
    case ToolbarProp::kType: value = kToolbarType; break;
    case ToolbarProp::kFill: value = t->fill_colour; break;
    case ToolbarProp::kGradientToColor: value = t->gradient_to; break;
    case ToolbarProp::kGradientType: value = t->gradient_type; break;
    case ToolbarProp::kLayout:
      value = t->hwnd && (GetWindowLongPtrA(t->hwnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) ? 1 : 0;
      break;
    default:
      return false;
  }
  core::PushTextCopy(std::to_string(value));
  return true;
}

bool ToolbarSet(window::win32::ControlObject& c, const window::PropertyCall& call,
                std::string_view text) {
  auto* t = dynamic_cast<ToolbarObject*>(&c);
  if (!t || call.form != window::PropertyForm::kPlain) return false;
  const std::int32_t value = NumberOf(text);
  const bool on = !text.empty() && text != "0";
  switch (static_cast<ToolbarProp>(call.code)) {
    case ToolbarProp::kWallPaper:
      SetWallpaper(*t, std::string(text), t->wallpaper_mode);
      Redraw(t->hwnd);
      return true;
    case ToolbarProp::kTiled:
    case ToolbarProp::kCentered: {
      const std::uint8_t mode = static_cast<ToolbarProp>(call.code) == ToolbarProp::kTiled ? 2 : 1;
      if (on)
        t->wallpaper_mode = mode;
      else if (t->wallpaper_mode == mode)
        t->wallpaper_mode = 0;
      Redraw(t->hwnd);
      return true;
    }
    case ToolbarProp::kFill:
      t->fill_colour = value;
      t->fill_inherited = false;
      Redraw(t->hwnd);
      return true;
    case ToolbarProp::kGradientToColor:
      t->gradient_to = value;
      t->fill_inherited = false;
      Redraw(t->hwnd);
      return true;
    case ToolbarProp::kGradientType:
      t->gradient_type = static_cast<std::uint8_t>(value);
      Redraw(t->hwnd);
      return true;
    case ToolbarProp::kColor:
      // A colour of its own replaces a fill copied from the frame's toolbar; the common
      // handling then keeps the colour and repaints.
      if (t->fill_inherited) {
        t->fill_colour = t->gradient_to = -1;
        t->gradient_type = 0;
        t->fill_inherited = false;
      }
      return false;
    case ToolbarProp::kLayout: {
      // Only with the runtime's right-to-left support; mirrors the toolbar.
      if (!window::win32::Settings().right_to_left || !t->hwnd) return true;
      const LONG_PTR old_ex = GetWindowLongPtrA(t->hwnd, GWL_EXSTYLE);
      const LONG_PTR ex = value == 1 ? (old_ex | WS_EX_LAYOUTRTL)
                                     : (old_ex & ~static_cast<LONG_PTR>(WS_EX_LAYOUTRTL));
      if (ex == old_ex) return true;
      // The controls keep their places on the screen when the layout changes: each is
      // moved to the same offset from the other edge, which mirrors the toolbar.
      std::vector<std::pair<HWND, RECT>> places;
      for (HWND child = GetWindow(t->hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, t->hwnd, reinterpret_cast<POINT*>(&r), 2);
        places.emplace_back(child, r);
      }
      SetWindowLongPtrA(t->hwnd, GWL_EXSTYLE, ex);
      for (const auto& [child, r] : places)
        SetWindowPos(child, nullptr, std::min(r.left, r.right), r.top, std::abs(r.right - r.left),
                     r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
      Redraw(t->hwnd);
      return true;
    }
    case ToolbarProp::kHide: {
      // Hidden or shown here, then the window the toolbar belongs to lays out its client
      // area again (a merged toolbar asks the frame itself when it changes); the common
      // handling keeps the attribute.
      // The frame's toolbar and merged ones show again only while the frame shows them
      // (so the common handling, which would show it at once, is not asked).
      if (!t->hwnd) return false;
      const bool hide = text != "" && value != 0;
      t->program_hidden = hide;
      if (hide)
        t->attributes |= window::control_attr::kHide;
      else
        t->attributes &= ~window::control_attr::kHide;
      bool shown_by_frame = true;
      if (t->role != ToolbarRole::kWindow) {
        std::lock_guard<std::mutex> lock(g_bars_mutex);
        shown_by_frame = g_shown == t->hwnd;
      }
      if (hide)
        ShowWindow(t->hwnd, SW_HIDE);
      else if (shown_by_frame)
        ShowWindow(t->hwnd, SW_SHOWNORMAL);
      if (t->owner && t->owner->hwnd && t->owner->toolbar_hwnd == t->hwnd) LayOutAgain(*t->owner);
      return true;
    }
    default:
      return false;
  }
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

ToolbarObject::~ToolbarObject() {
  if (background_brush) DeleteObject(background_brush);
  if (wallpaper) wallpaper->Release();
  bool merged = false;
  {
    std::lock_guard<std::mutex> lock(g_bars_mutex);
    if (g_frame_own == this) {
      g_frame_own = nullptr;
      if (g_shown == hwnd) g_shown = nullptr;
    }
    auto it = g_child_bars.find(owner);
    if (it != g_child_bars.end() && it->second == this) {
      g_child_bars.erase(it);
      merged = true;
    }
  }
  if (!merged || !hwnd || !IsWindow(hwnd)) return;
  // The frame lets go of it first (it no longer finds it), then it goes.
  if (HWND frame = GetParent(hwnd)) SendMessageA(frame, window::win32::kQueryChildActivate, 2, 0);
  DestroyWindow(hwnd);
}

ToolbarObject* ChildToolbar(const Window& child) {
  std::lock_guard<std::mutex> lock(g_bars_mutex);
  auto it = g_child_bars.find(&child);
  return it == g_child_bars.end() ? nullptr : it->second;
}

void ActivateChildToolbar(Window& frame, Window* child) {
  if (!frame.hwnd) return;
  ToolbarObject* want = nullptr;
  HWND hide = nullptr;
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(g_bars_mutex);
    want = g_frame_own;
    if (child)
      if (auto it = g_child_bars.find(child); it != g_child_bars.end()) want = it->second;
    HWND want_hwnd = want ? want->hwnd : nullptr;
    if (want_hwnd != g_shown) {
      hide = g_shown;
      g_shown = want_hwnd;
      changed = true;
    }
    frame.toolbar_hwnd = want_hwnd;
    frame.toolbar_height = want ? want->height : 0;
    if (hide)
      if (ToolbarObject* h = ToolbarFromHandle(hide)) h->painting_suspended = true;
    if (want) want->painting_suspended = false;
  }
  if (hide && IsWindow(hide)) ShowToolbarWindow(hide, SW_HIDE);
  // A toolbar of another thread is shown asynchronously and asks for this layout again
  // once it is visible.
  if (changed && want && want->hwnd && !want->program_hidden)
    ShowToolbarWindow(want->hwnd, SW_SHOWNA);
  LayOutAgain(frame);
}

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
  if (!RegisterToolbarClass()) return;
  const bool no_merge = (d.ULong(record + window::kRecordAttributesOffset) & kNoMerge) != 0;
  // An MDI child's toolbar is a window of the frame, based on the frame's own toolbar
  // when both records allow merging.
  HWND parent = w.hwnd;
  Window* frame = nullptr;
  ToolbarObject* base = nullptr;
  if (role == ToolbarRole::kMdiChild) {
    parent = window::win32::FrameWindow();
    frame = window::win32::CurrentFrame();
    if (!parent || !frame) return;
    std::lock_guard<std::mutex> lock(g_bars_mutex);
    if (UsesBase(role, no_merge, g_frame_own && !g_frame_own->no_merge)) base = g_frame_own;
  }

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
  const ToolbarPlacement place =
      PlaceOwnControls(base ? MeasureBaseOf(*base, *frame) : ToolbarExtent{}, box, BorderHeight());
  tb->width = place.extent.width;
  tb->content_height = place.extent.content_height;
  tb->height = place.height;

  SetWallpaper(*tb, std::string(d.String(d.ULong(record + kToolbarWallpaper))),
               d.Byte(record + kToolbarWallpaperMode));
  // The record's cursor, else the base's.
  tb->cursor_name.assign(d.String(d.ULong(record + kToolbarCursor)));
  tb->cursor = LoadToolbarCursor(tb->cursor_name);
  if (!tb->cursor && base) {
    tb->cursor = base->cursor;
    tb->cursor_name = base->cursor_name;
  }
  if (base && tb->colours.background == -1) {
    tb->fill_colour = base->fill_colour;
    tb->gradient_to = base->gradient_to;
    tb->gradient_type = base->gradient_type;
    tb->fill_inherited = true;
  }

  DWORD ex_style = base ? static_cast<DWORD>(GetWindowLongPtrA(base->hwnd, GWL_EXSTYLE)) : 0;
  const std::uint8_t layout = d.Byte(record + kToolbarLayout) ? d.Byte(record + kToolbarLayout)
                                                               : w.layout;
  if (layout == 2 && window::win32::Settings().right_to_left) ex_style |= WS_EX_LAYOUTRTL;
  // Created hidden; shown once its controls exist.
  HWND hwnd = CreateWindowExA(ex_style, kClassName, nullptr, WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0,
                              0, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!hwnd) return;
  SetWindowLongPtrA(hwnd, kObjectOffset, reinterpret_cast<LONG_PTR>(tb));
  tb->hwnd = hwnd;
  tb->holds_children = true;
  tb->child_parent = hwnd;
  tb->child_origin = {place.offset_x, place.offset_y};

  if (base) CopyBaseControls(*tb, *base, *frame);
  // The toolbar joins the window's controls, so its equate finds it and it dies with them.
  w.AddControl(std::move(t), record);
  window::CreateControlsFromChain(tb, d, d.FirstChild(record, kToolbarControls));

  if (role == ToolbarRole::kMdiChild) {
    // The frame shows it while the child is active; the child's own client area keeps
    // its whole height.
    {
      std::lock_guard<std::mutex> lock(g_bars_mutex);
      g_child_bars[&w] = tb;
    }
    PostMessageA(parent, window::win32::kQueryChildActivate, 2, 0);
    return;
  }
  if (role == ToolbarRole::kFrame) {
    std::lock_guard<std::mutex> lock(g_bars_mutex);
    g_frame_own = tb;
    g_shown = hwnd;
  }
  w.toolbar_hwnd = hwnd;
  w.toolbar_height = tb->height;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  RECT client{};
  GetClientRect(w.hwnd, &client);
  window::win32::LayOutWindow(w, client.right, client.bottom);
}


void SetToolbarHidden(Window& w, bool hidden) {
  if (!w.toolbar_hwnd || !w.hwnd) return;
  if (ToolbarObject* t = ToolbarFromHandle(w.toolbar_hwnd)) t->program_hidden = hidden;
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
  window::win32::SetToolbarActivator(ActivateChildToolbar);
  window::win32::KindProperties props;
  props.kind_class = {ToolbarGet, ToolbarSet, nullptr};
  window::win32::RegisterKindProperties(static_cast<std::uint8_t>(window::Kind::kToolbar), props);
  window::win32::SetToolbarPreTranslate(TranslateToolbarKey);
  static std::once_flag once;
  std::call_once(once, [] { g_next_idle = window::win32::SetIdleStep(RefreshToolbarState); });
}

}  // namespace tsl::controls::win32
