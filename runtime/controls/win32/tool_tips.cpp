// The runtime tool tips. Win32.
#include "runtime/controls/win32/tool_tips.h"

#include "runtime/controls/tip_relay.h"
#include "runtime/window/system_object.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_engine.h"

#include <commctrl.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tsl::controls::win32 {
namespace {

using window::win32::ControlObject;

// RegisterTipClass registers this name as a process-local superclass of the common tool-tip class,
// and EnsureTipWindow creates each thread's tip window from it.
constexpr char kTipClass[] = "TslToolTip";
constexpr UINT kToolFlagsNative = kToolFlags;  // TTF_IDISHWND | TTF_ABSOLUTE | TTF_PARSELINKS

// These switches are shared by all threads, hence atomic. The delays are read only when a tip
// window is created, so SetTipTimes affects only tip windows made afterwards.
std::atomic<int> g_tip_delay{kDefaultTipDelay};
std::atomic<int> g_tip_display{kDefaultTipDisplay};
std::atomic<bool> g_no_tips{false};
// Null until the property interface installs its check. Until then Allowed counts only g_no_tips.
std::atomic<NoTipsCheck> g_no_tips_check{nullptr};
// Captured in RegisterTipClass from the common tool-tip class. TipProc forwards every message to
// it.
WNDPROC g_base_proc = nullptr;

// One thread's tip window and the tools registered with it.
struct ThreadTips {
  // Null until EnsureTipWindow succeeds, and set to null again when it finds the window destroyed.
  HWND hwnd = nullptr;
  TipRelay relay;
  // TTN_NEEDTEXTA hands the tip a pointer into this string, so the entry has to outlive the call
  // that answers it.
  std::map<HWND, std::string> texts;     // tool -> tip text (A)
  // Keeps the converted buffer alive after HandleTipMessage returns, because the tip window reads
  // lpszText afterwards.
  std::map<HWND, std::wstring> wide;     // tool -> the last UTF-16 answer
  // An entry means the tool was added to the tip window, and HandleTipMessage ignores every other
  // window. These pointers are not owned here.
  std::map<HWND, ControlObject*> controls;
  std::map<HWND, TipTextSource> sources;  // tools that answer their text themselves
  HFONT font = nullptr;        // the tip font now set, made by ApplyTipFont
  LOGFONTA font_logfont{};     // what it was made from
  bool theme_asked = false;    // the "TOOLTIP" theme is opened once per tip window
  HANDLE theme = nullptr;
  // Runs at thread exit and deletes the last font ApplyTipFont made.
  ~ThreadTips() {
    if (font) DeleteObject(font);
  }
};
// Each thread has its own tip window and maps, so there is no locking. Registration and the
// control's messages must come on that control's thread.
thread_local ThreadTips t_tips;

LRESULT CALLBACK TipProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  return CallWindowProcA(g_base_proc, hwnd, msg, wp, lp);
}

// Copies the common tool-tip class, swapping in TipProc, the module and the name, and dropping
// CS_GLOBALCLASS. If the common class is not found, ok stays false and every later call returns
// false without retrying.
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
  // The existing window is reused only while it is still a valid window; otherwise a new one is
  // made.
  if (t_tips.hwnd && IsWindow(t_tips.hwnd)) return t_tips.hwnd;
  t_tips.hwnd = nullptr;
  if (!RegisterTipClass()) return nullptr;
  HWND tip = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kTipClass, nullptr,
                             WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER | TTS_ALWAYSTIP | TTS_NOPREFIX,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!tip) return nullptr;  // retried at the next registration
  // Any theme handle belonged to the previous window, so ThemeTipFont must open it again for this
  // one.
  t_tips.theme_asked = false;
  t_tips.theme = nullptr;
  SetWindowPos(tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The SYSTEM tool-tip font, as set when the tip window is made.
  if (HFONT font = window::win32::SystemGroupFontOr(window::SystemFontGroup::kTips, nullptr))
    SendMessageA(tip, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  // Delays are applied once here; later SetTipTimes calls do not reach this window.
  const TipDelays delays = TipDelaysFrom(g_tip_delay.load(), g_tip_display.load());
  SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(delays.initial_ms, 0));
  SendMessageA(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(delays.autopop_ms, 0));
  t_tips.hwnd = tip;
  return tip;
}

// The same tool description is used to add, delete and update a tool, so the identity (the
// control's own handle) must match each time. LPSTR_TEXTCALLBACKA makes the tip ask for its text
// through TTN_NEEDTEXT on every show. Mirrored controls get RTL reading.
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
  // With no check installed, the third argument is false, so only the SYSTEM switch decides.
  return TipsAllowed(g_no_tips.load(), false, {}, c && check && check(*c));
}

// The SYSTEM TipsFont group: typeface, size in points, colour, style (0 or empty: not set).
constexpr std::int32_t kTipsFontName = 31776;
constexpr std::int32_t kTipsFontSize = 31777;
constexpr std::int32_t kTipsFontColour = 31778;
constexpr std::int32_t kTipsFontStyle = 31779;
constexpr std::int32_t kStyleWeightMask = 0x7FF;
constexpr std::int32_t kStyleItalic = 0x1000;
constexpr std::int32_t kStyleUnderline = 0x2000;
constexpr std::int32_t kStyleStrikeOut = 0x4000;

struct TipsFontSetting {
  std::string typeface;
  std::int32_t size = 0;
  std::int32_t style = 0;
};

// The colour is read separately, by WantedTipColour.
TipsFontSetting ReadTipsFont() {
  return {window::SystemText(kTipsFontName), window::SystemNumber(kTipsFontSize),
          window::SystemNumber(kTipsFontStyle)};
}

// The visual style's status font for tips, asked through the theme library when one is
// loaded and a style is active; false otherwise.
using OpenThemeFn = HANDLE(WINAPI*)(HWND, LPCWSTR);
using ThemeSysFontFn = HRESULT(WINAPI*)(HANDLE, int, LOGFONTW*);
constexpr int kThemeStatusFont = 804;  // TMT_STATUSFONT

// The library and both entry points are resolved once per process. If any of them is missing, the
// function always returns false.
bool ThemeTipFont(HWND tip, LOGFONTA* font) {
  static HMODULE library = LoadLibraryA("uxtheme.dll");
  if (!library) return false;
  static auto open = reinterpret_cast<OpenThemeFn>(
      reinterpret_cast<void*>(GetProcAddress(library, "OpenThemeData")));
  static auto sys_font = reinterpret_cast<ThemeSysFontFn>(
      reinterpret_cast<void*>(GetProcAddress(library, "GetThemeSysFont")));
  if (!open || !sys_font) return false;
  // Opened once per tip window.
  if (!t_tips.theme_asked) {
    // The flag is set even when the open returns null, so a failed open is not retried until a new
    // tip window resets it.
    t_tips.theme_asked = true;
    t_tips.theme = open(tip, L"TOOLTIP");
  }
  LOGFONTW w{};
  if (!t_tips.theme || sys_font(t_tips.theme, kThemeStatusFont, &w) != S_OK) return false;
  // LOGFONTA and LOGFONTW share their layout up to the face name, so those fields are copied byte
  // for byte. Only the face name needs converting, through the ANSI code page.
  std::memcpy(font, &w, offsetof(LOGFONTA, lfFaceName));
  WideCharToMultiByte(CP_ACP, 0, w.lfFaceName, -1, font->lfFaceName, LF_FACESIZE, nullptr,
                      nullptr);
  return true;
}

// The tip font: the theme's status font for tips when a visual style is active, else the
// system's status font ("Arial" 8 points when the metrics cannot be read), then what the
// SYSTEM TipsFont sets (typeface, size, style) over it.
LOGFONTA WantedTipFont(HWND tip) {
  LOGFONTA font{};
  HDC screen = GetDC(nullptr);
  // Points become pixels with this dpi. For example, 10 points at 96 dpi gives -MulDiv(10, 96, 72)
  // = -13, where the negative value asks for character height.
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  if (!ThemeTipFont(tip, &font)) {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
      font = metrics.lfStatusFont;
    } else {
      font = LOGFONTA{};
      // At 96 dpi this fallback is -MulDiv(8, 96, 72) = -11.
      font.lfHeight = -MulDiv(8, dpi, 72);
      font.lfWeight = FW_NORMAL;
      lstrcpynA(font.lfFaceName, "Arial", LF_FACESIZE);
    }
  }
  const TipsFontSetting set = ReadTipsFont();
  if (!set.typeface.empty()) lstrcpynA(font.lfFaceName, set.typeface.c_str(), LF_FACESIZE);
  if (set.size > 0) font.lfHeight = -MulDiv(set.size, dpi, 72);
  // The weight is replaced only when the low bits are non-zero. The three flags are always taken
  // from the style, clearing any the base font had. For example, style 0x1000 | 700 gives weight
  // 700, italic on, and underline and strike-out off.
  if (set.style > 0) {
    if (set.style & kStyleWeightMask) font.lfWeight = set.style & kStyleWeightMask;
    font.lfItalic = (set.style & kStyleItalic) != 0;
    font.lfUnderline = (set.style & kStyleUnderline) != 0;
    font.lfStrikeOut = (set.style & kStyleStrikeOut) != 0;
  }
  return font;
}

// The tip's text colour: the TipsFont colour when set (bit 31: a system colour), else
// the system's info-text colour.
COLORREF WantedTipColour() {
  const std::string text = window::SystemText(kTipsFontColour);
  // A SYSTEM text that is empty means not set. A stored -1 also falls back to the info-text
  // colour.
  const std::int32_t colour = text.empty() ? -1 : window::SystemNumber(kTipsFontColour);
  if (colour == -1) return GetSysColor(COLOR_INFOTEXT);
  const auto v = static_cast<std::uint32_t>(colour);
  // For example, 0x80000005 gives GetSysColor(5), while an RGB value keeps only its low 24 bits.
  return (v & 0x80000000u) ? GetSysColor(static_cast<int>(v & 0xFFFF)) : (v & 0xFFFFFF);
}

// Sets the tip window's font to the wanted one, made again only when it changed, and its
// text colour.
void ApplyTipFont(HWND tip) {
  const COLORREF colour = WantedTipColour();
  // The colour is sent only when it differs, so showing a tip repeatedly does not reset it.
  if (static_cast<COLORREF>(SendMessageA(tip, TTM_GETTIPTEXTCOLOR, 0, 0)) != colour)
    SendMessageA(tip, TTM_SETTIPTEXTCOLOR, colour, 0);
  const LOGFONTA wanted = WantedTipFont(tip);
  // The font is rebuilt only when the wanted LOGFONTA differs from the one the current font was
  // made from.
  if (t_tips.font && std::memcmp(&wanted, &t_tips.font_logfont, sizeof wanted) == 0) return;
  HFONT font = CreateFontIndirectA(&wanted);
  if (!font) return;
  // The new font is set before the old one is deleted, so the tip never holds a deleted font. If
  // creation fails, the previous font stays.
  SendMessageA(tip, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (t_tips.font) DeleteObject(t_tips.font);
  t_tips.font = font;
  t_tips.font_logfont = wanted;
}

// The code page of the tip font's character set, for the UTF-16 answers.
UINT TipCodePage() {
  CHARSETINFO info{};
  // The charset is passed as the pointer value itself, as TCI_SRCCHARSET expects. Before any font
  // is made, the result is CP_ACP.
  if (t_tips.font &&
      TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(t_tips.font_logfont.lfCharSet)),
                           &info, TCI_SRCCHARSET))
    return info.ciACP;
  return CP_ACP;
}

// Font and width before the tip shows: the tip's font measures each line.
void SizeTip(HWND tip, const std::string& text) {
  // The font is applied first so the measurements use the font the tip will draw with.
  ApplyTipFont(tip);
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
  // The DC's previous font is restored before the DC is released.
  if (old) SelectObject(dc, old);
  ReleaseDC(tip, dc);
  // MeasureTip's width becomes the tip's maximum width, which lets the text break at its lines.
  SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, size.max_width);
}

// Only these mouse messages and kQueryHot reach the relay; all others bypass it.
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
bool TipsAllowedFor(const ControlObject& control) { return Allowed(&control); }
// Returns the previous check through the exchange.
NoTipsCheck SetNoTipsCheck(NoTipsCheck check) { return g_no_tips_check.exchange(check); }
HWND ThreadTipWindow() { return t_tips.hwnd; }

void RegisterTip(ControlObject& c) {
  if (!c.hwnd) return;
  const std::string text(TipTextOf(c.texts.tip, c.texts.msg));
  if (text.empty()) {
    UnregisterTip(c);
    return;
  }
  // The text is updated even when the control is already a tool, so the next text request sees the
  // new text.
  t_tips.texts[c.hwnd] = text;
  if (t_tips.controls.count(c.hwnd)) return;
  HWND tip = EnsureTipWindow();
  if (!tip) return;
  TTTOOLINFOA ti = ToolOf(c.hwnd);
  // If the add fails, the control gets no controls entry, so a later RegisterTip tries to add it
  // again.
  if (SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)))
    t_tips.controls[c.hwnd] = &c;
}

void RegisterTipSource(ControlObject& c, TipTextSource source) {
  if (!c.hwnd || !source) return;
  // The source replaces any earlier one and is asked on each text request, whatever the control's
  // own tip text.
  t_tips.sources[c.hwnd] = source;
  if (t_tips.controls.count(c.hwnd)) return;
  HWND tip = EnsureTipWindow();
  if (!tip) return;
  TTTOOLINFOA ti = ToolOf(c.hwnd);
  if (SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)))
    t_tips.controls[c.hwnd] = &c;
}

void UnregisterTip(ControlObject& c) {
  t_tips.sources.erase(c.hwnd);
  t_tips.texts.erase(c.hwnd);
  t_tips.wide.erase(c.hwnd);
  // The delete is sent only for a tool that was added and while the tip window exists. The other
  // maps are cleared regardless.
  if (!t_tips.controls.erase(c.hwnd) || !t_tips.hwnd) return;
  TTTOOLINFOA ti = ToolOf(c.hwnd);
  SendMessageA(t_tips.hwnd, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

bool HandleTipMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  auto it = t_tips.controls.find(hwnd);
  if (it == t_tips.controls.end() || !t_tips.hwnd) return false;
  // The tool is removed before the window goes. Returning false lets the window's own destruction
  // continue.
  if (msg == WM_NCDESTROY) {
    UnregisterTip(*it->second);
    return false;
  }
  if (IsRelayed(msg)) {
    std::uint32_t flags = Allowed(it->second) ? kRelayAllowed : 0;
    // A non-zero wp marks the control hot; zero marks it not hot.
    if (msg == kQueryHot) flags |= wp ? kRelayHotOn : kRelayHotOff;
    // The relay decides which tip operations follow from this message, and they run in the order
    // it returns them.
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
          // The message is rebuilt with its time and the cursor position, as TTM_RELAYEVENT
          // expects.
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
  // Notifications from any other sender are not about this tip window.
  if (hdr->hwndFrom != t_tips.hwnd) return false;
  if (hdr->code == TTN_NEEDTEXTA || hdr->code == TTN_NEEDTEXTW) {
    if (auto source = t_tips.sources.find(hwnd); source != t_tips.sources.end())
      t_tips.texts[hwnd] = source->second(hwnd);
  }
  // operator[] creates an empty entry when there is none, so the reference always names a map
  // element.
  const std::string& text = t_tips.texts[hwnd];
  switch (hdr->code) {
    case TTN_NEEDTEXTA: {
      auto* info = reinterpret_cast<NMTTDISPINFOA*>(lp);
      // When tips are not allowed, lpszText is left untouched, but the request still counts as
      // answered.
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
        const UINT code_page = TipCodePage();
        // The first call measures, and with -1 the result includes the terminator. For example,
        // "Save" gives n = 5. If conversion fails, w becomes a single null, which is an empty
        // text.
        const int n = MultiByteToWideChar(code_page, 0, text.c_str(), -1, nullptr, 0);
        std::wstring& w = t_tips.wide[hwnd];
        w.assign(n > 0 ? n : 1, L'\0');
        if (n > 0) MultiByteToWideChar(code_page, 0, text.c_str(), -1, w.data(), n);
        info->lpszText = w.data();
      }
      *result = 0;
      return true;
    }
    // The relay is told when a tip shows or pops so it can track the tip's state. Returning false
    // leaves the notification to the default handling.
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
