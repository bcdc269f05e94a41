// The runtime tool tips. Win32.
#include "runtime/controls/win32/tool_tips.h"

#include "runtime/controls/tip_relay.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_engine.h"

#include <commctrl.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tsl::controls::win32 {
namespace {

using window::win32::ControlObject;

constexpr char kTipClass[] = "TslToolTip";
constexpr UINT kToolFlagsNative = kToolFlags;  // TTF_IDISHWND | TTF_ABSOLUTE | TTF_PARSELINKS

std::atomic<int> g_tip_delay{kDefaultTipDelay};
std::atomic<int> g_tip_display{kDefaultTipDisplay};
std::atomic<bool> g_no_tips{false};
std::atomic<NoTipsCheck> g_no_tips_check{nullptr};
WNDPROC g_base_proc = nullptr;

// One thread's tip window and the tools registered with it.
struct ThreadTips {
  HWND hwnd = nullptr;
  TipRelay relay;
  std::map<HWND, std::string> texts;     // tool -> tip text (A)
  std::map<HWND, std::wstring> wide;     // tool -> the last UTF-16 answer
  std::map<HWND, ControlObject*> controls;
};
thread_local ThreadTips t_tips;

LRESULT CALLBACK TipProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  return CallWindowProcA(g_base_proc, hwnd, msg, wp, lp);
}

bool RegisterTipClass() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    InitCommonControls();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExA(nullptr, TOOLTIPS_CLASSA, &wc)) return;
    g_base_proc = wc.lpfnWndProc;
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = TipProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kTipClass;
    wc.style &= ~CS_GLOBALCLASS;
    ok = RegisterClassExA(&wc) != 0;
  });
  return ok;
}

HWND EnsureTipWindow() {
  if (t_tips.hwnd && IsWindow(t_tips.hwnd)) return t_tips.hwnd;
  t_tips.hwnd = nullptr;
  if (!RegisterTipClass()) return nullptr;
  HWND tip = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kTipClass, nullptr,
                             WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER | TTS_ALWAYSTIP | TTS_NOPREFIX,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!tip) return nullptr;  // retried at the next registration
  SetWindowPos(tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The SYSTEM tool-tip font, as set when the tip window is made.
  if (HFONT font = window::win32::SystemGroupFontOr(window::SystemFontGroup::kTips, nullptr))
    SendMessageA(tip, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  const TipDelays delays = TipDelaysFrom(g_tip_delay.load(), g_tip_display.load());
  SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(delays.initial_ms, 0));
  SendMessageA(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(delays.autopop_ms, 0));
  t_tips.hwnd = tip;
  return tip;
}

TTTOOLINFOA ToolOf(HWND control) {
  TTTOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = kToolFlagsNative;
  if (GetWindowLongPtrA(control, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) ti.uFlags |= kToolRtlReading;
  ti.hwnd = control;
  ti.uId = reinterpret_cast<UINT_PTR>(control);
  ti.hinst = GetModuleHandleA(nullptr);
  ti.lpszText = LPSTR_TEXTCALLBACKA;
  return ti;
}

// The chain: SYSTEM, then the window, the containers and the control through the check
// the property interface installs.
bool Allowed(const ControlObject* c) {
  const NoTipsCheck check = g_no_tips_check.load();
  return TipsAllowed(g_no_tips.load(), false, {}, c && check && check(*c));
}

// Font and width before the tip shows: the tip's font measures each line.
void SizeTip(HWND tip, const std::string& text) {
  HDC dc = GetDC(tip);
  if (!dc) return;
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(tip, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  const TipSize size = MeasureTip(
      text,
      [dc](std::string_view line) {
        SIZE s{};
        GetTextExtentPoint32A(dc, line.data(), static_cast<int>(line.size()), &s);
        return static_cast<int>(s.cx);
      },
      tm.tmHeight, tm.tmExternalLeading);
  if (old) SelectObject(dc, old);
  ReleaseDC(tip, dc);
  SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, size.max_width);
}

bool IsRelayed(UINT msg) {
  switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case kQueryHot:
      return true;
    default:
      return false;
  }
}

}  // namespace

void SetTipTimes(int tip_delay, int tip_display) {
  g_tip_delay.store(tip_delay);
  g_tip_display.store(tip_display);
}
void SetSystemNoTips(bool on) { g_no_tips.store(on); }
NoTipsCheck SetNoTipsCheck(NoTipsCheck check) { return g_no_tips_check.exchange(check); }
HWND ThreadTipWindow() { return t_tips.hwnd; }

void RegisterTip(ControlObject& c) {
  if (!c.hwnd) return;
  const std::string text(TipTextOf(c.texts.tip, c.texts.msg));
  if (text.empty()) {
    UnregisterTip(c);
    return;
  }
  t_tips.texts[c.hwnd] = text;
  if (t_tips.controls.count(c.hwnd)) return;
  HWND tip = EnsureTipWindow();
  if (!tip) return;
  TTTOOLINFOA ti = ToolOf(c.hwnd);
  if (SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)))
    t_tips.controls[c.hwnd] = &c;
}

void UnregisterTip(ControlObject& c) {
  t_tips.texts.erase(c.hwnd);
  t_tips.wide.erase(c.hwnd);
  if (!t_tips.controls.erase(c.hwnd) || !t_tips.hwnd) return;
  TTTOOLINFOA ti = ToolOf(c.hwnd);
  SendMessageA(t_tips.hwnd, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

bool HandleTipMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  auto it = t_tips.controls.find(hwnd);
  if (it == t_tips.controls.end() || !t_tips.hwnd) return false;
  if (msg == WM_NCDESTROY) {
    UnregisterTip(*it->second);
    return false;
  }
  if (IsRelayed(msg)) {
    std::uint32_t flags = Allowed(it->second) ? kRelayAllowed : 0;
    if (msg == kQueryHot) flags |= wp ? kRelayHotOn : kRelayHotOff;
    for (TipOp op : t_tips.relay.Relay(hwnd, msg, flags)) {
      switch (op) {
        case TipOp::kPop:
          SendMessageA(t_tips.hwnd, TTM_POP, 0, 0);
          break;
        case TipOp::kActivate:
        case TipOp::kDeactivate:
          SendMessageA(t_tips.hwnd, TTM_ACTIVATE, op == TipOp::kActivate, 0);
          break;
        case TipOp::kRelay: {
          MSG m{hwnd, msg, wp, lp, GetMessageTime(), {}};
          GetCursorPos(&m.pt);
          SendMessageA(t_tips.hwnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
          break;
        }
        case TipOp::kUpdateText: {
          TTTOOLINFOA ti = ToolOf(hwnd);
          SendMessageA(t_tips.hwnd, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
          break;
        }
        case TipOp::kTrack: {
          POINT p{};
          GetCursorPos(&p);
          SendMessageA(t_tips.hwnd, TTM_TRACKPOSITION, 0, MAKELPARAM(p.x, p.y));
          break;
        }
      }
    }
    return false;  // the control still handles its mouse
  }
  if (msg != WM_NOTIFY) return false;
  auto* hdr = reinterpret_cast<NMHDR*>(lp);
  if (hdr->hwndFrom != t_tips.hwnd) return false;
  const std::string& text = t_tips.texts[hwnd];
  switch (hdr->code) {
    case TTN_NEEDTEXTA: {
      auto* info = reinterpret_cast<NMTTDISPINFOA*>(lp);
      if (Allowed(it->second)) {
        SizeTip(t_tips.hwnd, text);
        info->lpszText = const_cast<char*>(text.c_str());
      }
      *result = 0;
      return true;
    }
    case TTN_NEEDTEXTW: {
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(lp);
      if (Allowed(it->second)) {
        SizeTip(t_tips.hwnd, text);
        const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
        std::wstring& w = t_tips.wide[hwnd];
        w.assign(n > 0 ? n : 1, L'\0');
        if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, w.data(), n);
        info->lpszText = w.data();
      }
      *result = 0;
      return true;
    }
    case TTN_SHOW:
      t_tips.relay.Shown();
      return false;
    case TTN_POP:
      t_tips.relay.Popped();
      return false;
    default:
      return false;
  }
}

}  // namespace tsl::controls::win32
