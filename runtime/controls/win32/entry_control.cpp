// ENTRY on its native TslEdit window: the edit core owns the text and the native edit
// shows it. Every character, editing key and clipboard message goes through the core, and
// its text and selection are written back to the window. Win32.
#include "runtime/controls/win32/entry_control.h"

#include "runtime/controls/list_items.h"
#include "runtime/controls/list_queue.h"
#include "runtime/controls/spin_step.h"
#include "runtime/controls/value_binding.h"
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/controls/win32/subclass_state.h"
#include "runtime/core/string_stack.h"
#include "runtime/core/type_codes.h"
#include "runtime/window/control_creation.h"
#include "runtime/window/description.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/property_element.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/control_properties.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_engine.h"
#include "runtime/window/window_style.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::controls::win32 {
namespace {

using window::win32::ControlObject;

constexpr char kStateProperty[] = "TslEntryCore";
constexpr std::uint8_t kEntryKind = static_cast<std::uint8_t>(window::Kind::kEntry);
constexpr std::uint8_t kSpinKind = static_cast<std::uint8_t>(window::Kind::kSpin);
// SPIN record fields beyond the entry's.
constexpr std::uint32_t kSpinLowField = 84;
constexpr std::uint32_t kSpinHighField = 92;
constexpr std::uint32_t kSpinDelayField = 100;
constexpr std::uint32_t kSpinRepeatField = 102;
constexpr std::uint32_t kSpinStepField = 104;
constexpr std::uint32_t kSpinFromField = 112;
constexpr std::uint8_t kFixedItemsType = static_cast<std::uint8_t>(core::TypeCode::kString);
constexpr std::uint8_t kQueueType = static_cast<std::uint8_t>(core::TypeCode::kQueue);
// ENTRY record fields.
constexpr std::uint32_t kPictureField = 73;
constexpr std::uint32_t kFlagsField = 81;
constexpr std::uint32_t kFlags2Field = 82;

// The engine's field-event entry: queued for the control's window.
void EnginePoster(ControlObject& control, FieldEvent event, int parameter) {
  window::win32::FieldEvent(control, static_cast<std::uint32_t>(event),
                            window::win32::FieldDelivery::kQueued, parameter);
}

std::atomic<FieldEventPoster> g_poster{&EnginePoster};
std::atomic<ButtonStdLookup> g_button_std{nullptr};
PostCreateHook g_previous_hook = nullptr;
PostCreateHook g_previous_spin_hook = nullptr;

// A SPIN's fixed items: each item's value, or its text when it has none.
class FixedSpinItems : public SpinList {
 public:
  explicit FixedSpinItems(std::vector<ListItem> items) : m_items(std::move(items)) {}
  int Count() const override { return static_cast<int>(m_items.size()); }
  std::string Item(int i) const override {
    const ListItem& item = m_items[static_cast<size_t>(i)];
    return item.has_value ? item.value : item.text;
  }

 private:
  std::vector<ListItem> m_items;
};
// A SPIN's queue: the first field of each record, read when the SPIN steps (never
// copied, so records the program adds or deletes count at the next step).
class QueueSpinItems : public SpinList {
 public:
  explicit QueueSpinItems(core::Queue* queue) : m_rows(queue, 1) {}
  int Count() const override { return m_rows.Count(); }
  std::string Item(int i) const override { return m_rows.FieldText(i, 1); }

 private:
  mutable QueueRows m_rows;  // reading a row goes through the queue's record position
};

window::win32::RejectsCheck g_previous_rejects = nullptr;
window::win32::RefreshControls g_previous_refresh = nullptr;
window::win32::LeaveCheck g_previous_leave = nullptr;

// Posts through the engine's poster for the entry's control.
class PosterSink : public FieldEventSink {
 public:
  explicit PosterSink(ControlObject* control) : m_control(control) {}
  void Post(FieldEvent event, int parameter) override {
    if (FieldEventPoster poster = g_poster.load()) poster(*m_control, event, parameter);
  }

 private:
  ControlObject* m_control;
};

enum class SpinButton { kNone, kUp, kDown };

struct EntryState {
  ControlObject* control = nullptr;
  std::unique_ptr<TypedVariable> variable;
  std::unique_ptr<PosterSink> sink;
  std::unique_ptr<EditCore> core;
  std::unique_ptr<SpinList> spin_list;
  std::unique_ptr<SpinStepper> spin;  // SPIN only
  WNDPROC previous = nullptr;
  std::string shown_value;  // the variable's value the text was last made from
  int caret_height = 0;
  int char_width = 0;
  // A SPIN's step buttons: the one held down (none, up, down) and how often it repeated.
  SpinButton pressed = SpinButton::kNone;
  int repeats = 0;
};

EntryState* StateOf(HWND hwnd) { return AttachedState<EntryState>(hwnd, kStateProperty); }


UINT RefocusMessage() {
  static const UINT message = RegisterWindowMessageA("TslEntryRefocus");
  return message;
}

// A word ends before a character the system classes as space or punctuation, or as white
// space; the apostrophe stays inside a word.
bool SystemWordBreak(char before) {
  wchar_t w = 0;
  if (MultiByteToWideChar(CP_ACP, 0, &before, 1, &w, 1) != 1) return false;
  if (w == L'\'') return false;
  WORD type1 = 0, type2 = 0;
  GetStringTypeW(CT_CTYPE1, &w, 1, &type1);
  GetStringTypeW(CT_CTYPE2, &w, 1, &type2);
  return (type1 & (C1_SPACE | C1_PUNCT)) != 0 || type2 == C2_WHITESPACE;
}

std::string WindowText(HWND hwnd) {
  const int length = GetWindowTextLengthA(hwnd);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(hwnd, text.data(), length + 1)));
  return text;
}

std::string ClipboardText(HWND hwnd) {
  std::string text;
  if (!OpenClipboard(hwnd)) return text;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(data))) {
      text = p;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// The core's selection from the native one (a click or the program may have moved it).
void PullSelection(HWND hwnd, EditCore& core) {
  DWORD start = 0, end = 0;
  SendMessageA(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  core.SetSelection(static_cast<int>(start), static_cast<int>(end));
}

// The native window from the core: its text when it differs, then the selection with the
// caret at its moving end.
void Push(HWND hwnd, EntryState& s) {
  const std::string& text = s.core->text();
  if (WindowText(hwnd) != text) CallWindowProcA(s.previous, hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  CallWindowProcA(s.previous, hwnd, EM_SETSEL, static_cast<WPARAM>(s.core->anchor()),
                  static_cast<LPARAM>(s.core->caret()));
}

// Shows the variable's value and remembers it, so a refresh can tell a change.
void Redisplay(HWND hwnd, EntryState& s) {
  s.core->Display();
  s.shown_value = s.variable ? s.variable->Read() : std::string();
  Push(hwnd, s);
}

// ---- SPIN step buttons ------------------------------------------------------------------
// The buttons sit in the non-client area at the right of the edit, inside its border, so
// the SPIN stays one native window (moved, hidden and enabled as one). Their hit test
// answers HTCLIENT so that presses arrive as client mouse messages right of the client.

constexpr UINT_PTR kSpinTimer = 0x5350;
// A record without repeat timing repeats like a held key would.
constexpr int kDefaultSpinDelayMs = 400;
constexpr int kDefaultSpinIntervalMs = 80;

SpinButton SpinButtonAt(HWND hwnd, POINT client_point) {
  const RECT area = EditButtonArea(hwnd);
  if (!PtInRect(&area, client_point)) return SpinButton::kNone;
  return client_point.y < (area.top + area.bottom) / 2 ? SpinButton::kUp : SpinButton::kDown;
}

void PaintSpinButtons(HWND hwnd, const EntryState& s) {
  RECT area = EditButtonArea(hwnd);
  // Client to window coordinates.
  RECT window{};
  GetWindowRect(hwnd, &window);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  OffsetRect(&area, origin.x - window.left, origin.y - window.top);
  HDC dc = GetWindowDC(hwnd);
  const int middle = (area.top + area.bottom) / 2;
  RECT up{area.left, area.top, area.right, middle};
  RECT down{area.left, middle, area.right, area.bottom};
  const UINT disabled = IsWindowEnabled(hwnd) ? 0 : DFCS_INACTIVE;
  DrawFrameControl(dc, &up, DFC_SCROLL,
                   DFCS_SCROLLUP | disabled | (s.pressed == SpinButton::kUp ? DFCS_PUSHED : 0));
  DrawFrameControl(dc, &down, DFC_SCROLL,
                   DFCS_SCROLLDOWN | disabled | (s.pressed == SpinButton::kDown ? DFCS_PUSHED : 0));
  ReleaseDC(hwnd, dc);
}

void RedrawSpinButtons(HWND hwnd) {
  RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
}

// One Up or Down action of `count` steps, by key or button; the text follows the variable.
void SpinStep(HWND hwnd, EntryState& s, bool up, int count) {
  s.spin->Step(up, count);
  s.shown_value = s.variable ? s.variable->Read() : std::string();
  Push(hwnd, s);
}

void ArmSpinTimer(HWND hwnd, const EntryState& s) {
  int ms = SpinRepeatMilliseconds(s.spin->settings(), s.repeats);
  if (ms <= 0) ms = s.repeats == 0 ? kDefaultSpinDelayMs : kDefaultSpinIntervalMs;
  SetTimer(hwnd, kSpinTimer, static_cast<UINT>(ms), nullptr);
}

void ReleaseSpinButton(HWND hwnd, EntryState& s) {
  if (s.pressed == SpinButton::kNone) return;
  s.pressed = SpinButton::kNone;
  KillTimer(hwnd, kSpinTimer);
  if (GetCapture() == hwnd) ReleaseCapture();
  RedrawSpinButtons(hwnd);
}

// The SPIN's part of the edit's messages; true when it answered.
bool SpinButtonMessage(HWND hwnd, EntryState& s, UINT message, WPARAM wp, LPARAM lp,
                       LRESULT& result) {
  switch (message) {
    case WM_NCCALCSIZE: {
      result = CallWindowProcA(s.previous, hwnd, message, wp, lp);
      NarrowClientForEditButtons(lp);
      return true;
    }
    case WM_NCPAINT:
      result = CallWindowProcA(s.previous, hwnd, message, wp, lp);
      PaintSpinButtons(hwnd, s);
      return true;
    case WM_NCHITTEST: {
      POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      ScreenToClient(hwnd, &p);
      if (SpinButtonAt(hwnd, p) == SpinButton::kNone) return false;
      result = HTCLIENT;
      return true;
    }
    case WM_SETCURSOR: {
      POINT p{};
      GetCursorPos(&p);
      ScreenToClient(hwnd, &p);
      if (LOWORD(lp) != HTCLIENT || SpinButtonAt(hwnd, p) == SpinButton::kNone) return false;
      SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
      result = TRUE;
      return true;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const SpinButton which =
          SpinButtonAt(hwnd, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
      if (which == SpinButton::kNone) return false;
      result = 0;
      // The press takes the focus first; an entry that keeps it (a rejected text) wins.
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if (GetFocus() != hwnd || EntryRefocusPending()) return true;
      s.pressed = which;
      s.repeats = 0;
      SetCapture(hwnd);
      RedrawSpinButtons(hwnd);
      SpinStep(hwnd, s, which == SpinButton::kUp, 1);
      ArmSpinTimer(hwnd, s);
      return true;
    }
    case WM_MOUSEMOVE:
      if (s.pressed == SpinButton::kNone) return false;
      result = 0;
      return true;
    case WM_LBUTTONUP:
      if (s.pressed == SpinButton::kNone) return false;
      ReleaseSpinButton(hwnd, s);
      result = 0;
      return true;
    case WM_CAPTURECHANGED:
      if (s.pressed != SpinButton::kNone && reinterpret_cast<HWND>(lp) != hwnd)
        ReleaseSpinButton(hwnd, s);
      return false;
    case WM_TIMER: {
      if (wp != kSpinTimer) return false;
      result = 0;
      if (s.pressed == SpinButton::kNone) {
        KillTimer(hwnd, kSpinTimer);
        return true;
      }
      // A held button repeats only while the mouse is over it.
      POINT p{};
      GetCursorPos(&p);
      ScreenToClient(hwnd, &p);
      ++s.repeats;
      if (SpinButtonAt(hwnd, p) == s.pressed) SpinStep(hwnd, s, s.pressed == SpinButton::kUp, 1);
      ArmSpinTimer(hwnd, s);
      return true;
    }
    case WM_ENABLE:
      result = CallWindowProcA(s.previous, hwnd, message, wp, lp);
      RedrawSpinButtons(hwnd);
      return true;
    default:
      return false;
  }
}

// A block caret in overwrite mode, a line in insert mode.
void ShowCaretShape(HWND hwnd, EntryState& s) {
  if (GetFocus() != hwnd) return;
  CreateCaret(hwnd, nullptr, s.core->overwrite() ? s.char_width : 1, s.caret_height);
  ShowCaret(hwnd);
  CallWindowProcA(s.previous, hwnd, EM_SETSEL, static_cast<WPARAM>(s.core->anchor()),
                  static_cast<LPARAM>(s.core->caret()));
}

EditKey KeyOf(WPARAM vk, bool* known) {
  *known = true;
  switch (vk) {
    case VK_HOME: return EditKey::kHome;
    case VK_END: return EditKey::kEnd;
    case VK_LEFT: return EditKey::kLeft;
    case VK_RIGHT: return EditKey::kRight;
    case VK_DELETE: return EditKey::kDelete;
    case VK_INSERT: return EditKey::kInsert;
    case VK_UP: return EditKey::kUp;
    case VK_DOWN: return EditKey::kDown;
    default: *known = false; return EditKey::kHome;
  }
}

bool IsFlat(const EntryState& s) {
  return s.control && (s.control->attributes & window::control_attr::kFlat);
}

void DrawFlatFrame(HWND hwnd, HDC dc) {
  RECT r{};
  GetClientRect(hwnd, &r);
  FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
}

// The accept cycle when the focus leaves for `to` (none: out of the window): a check and
// store unless `to` is a close or help button; the accepted value is shown formatted.
RejectCode LeaveEntry(HWND hwnd, EntryState& s, HWND to) {
  FocusTarget target;
  if (to) {
    if (ButtonStdLookup lookup = g_button_std.load()) target.button_std = lookup(to);
    target.to_button = target.button_std != 0;
  }
  const RejectCode code = s.core->LoseFocus(target);
  if (code == RejectCode::kNone) {
    s.shown_value = s.variable ? s.variable->Read() : std::string();
    Push(hwnd, s);
  }
  return code;
}

LRESULT CALLBACK EntryProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) noexcept {
  EntryState* s = StateOf(hwnd);
  if (!s) return DefWindowProcA(hwnd, message, wp, lp);
  EditCore& core = *s->core;
  const WNDPROC previous = s->previous;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;

  if (message == RefocusMessage()) {
    // A rejected entry keeps the focus for correction.
    SetFocus(hwnd);
    return 0;
  }
  if (s->spin) {
    LRESULT result = 0;
    if (SpinButtonMessage(hwnd, *s, message, wp, lp, result)) return result;
  }
  switch (message) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
      if (IsFlat(*s)) {
        // The edit leaves its text area as the clip region of a DC it is given; the frame
        // lies outside it.
        HDC given = message == WM_PRINTCLIENT ? reinterpret_cast<HDC>(wp) : nullptr;
        const int saved = given ? SaveDC(given) : 0;
        const LRESULT r = CallWindowProcA(previous, hwnd, message, wp, lp);
        if (given) RestoreDC(given, saved);
        HDC dc = given ? given : GetDC(hwnd);
        DrawFlatFrame(hwnd, dc);
        if (!given) ReleaseDC(hwnd, dc);
        return r;
      }
      break;
    case WM_CHAR: {
      PullSelection(hwnd, core);
      switch (core.Char(static_cast<char>(wp), shift)) {
        case EditResult::kHandled:
          Push(hwnd, *s);
          return 0;
        case EditResult::kIgnored:
          return 0;
        case EditResult::kLeave:  // TODO: QUERY_LOSEFOCUS once the engine has it
        case EditResult::kNative:
        case EditResult::kDialog:
          break;
      }
      break;
    }
    case WM_KEYDOWN: {
      bool known = false;
      const EditKey key = KeyOf(wp, &known);
      if (!known || ctrl) {
        if (wp == VK_INSERT && ctrl) return SendMessageA(hwnd, WM_COPY, 0, 0);
        break;
      }
      if (key == EditKey::kInsert) {
        if (shift) SendMessageA(hwnd, WM_PASTE, 0, 0);
        return 0;
      }
      if (key == EditKey::kDelete && shift) return SendMessageA(hwnd, WM_CUT, 0, 0);
      if (key == EditKey::kUp || key == EditKey::kDown) {
        if (!s->spin) break;
        // One step per key press, more when the key repeats.
        SpinStep(hwnd, *s, key == EditKey::kUp, std::max(1, static_cast<int>(lp & 0xFFFF)));
        return 0;
      }
      PullSelection(hwnd, core);
      if (core.KeyDown(key, shift) == EditResult::kHandled) Push(hwnd, *s);
      return 0;
    }
    case WM_KEYUP:
      if (wp == VK_INSERT && !shift && !ctrl) {
        core.KeyUp(EditKey::kInsert);
        ShowCaretShape(hwnd, *s);
        return 0;
      }
      break;
    case WM_PASTE:
      PullSelection(hwnd, core);
      if (core.Paste(ClipboardText(hwnd)) == EditResult::kHandled) Push(hwnd, *s);
      return 0;
    case WM_COPY:
      if (core.flags() & kEntryPassword) return 0;
      break;
    case WM_CUT:
      if (core.flags() & (kEntryPassword | kEntryReadOnly)) return 0;
      CallWindowProcA(previous, hwnd, WM_COPY, 0, 0);
      PullSelection(hwnd, core);
      core.Char('\b', false);
      Push(hwnd, *s);
      return 0;
    case WM_UNDO:
    case EM_UNDO: {
      const LRESULT r = CallWindowProcA(previous, hwnd, message, wp, lp);
      core.SetTextFromNative(WindowText(hwnd));
      return r;
    }
    case WM_SETFOCUS: {
      const LRESULT r = CallWindowProcA(previous, hwnd, message, wp, lp);
      if (core.overwrite()) ShowCaretShape(hwnd, *s);
      return r;
    }
    case WM_KILLFOCUS:
      // A move the navigation did not ask about (the program's, another window's).
      if (LeaveEntry(hwnd, *s, reinterpret_cast<HWND>(wp)) != RejectCode::kNone)
        PostMessageA(hwnd, RefocusMessage(), 0, 0);
      break;
    case WM_NCDESTROY:
      return DetachState(hwnd, kStateProperty, s, message, wp, lp);
    default:
      break;
  }
  return CallWindowProcA(previous, hwnd, message, wp, lp);
}

// FLAT: a plain one-pixel frame in the shadow colour instead of the edit's border. The
// entry is created without WS_BORDER and draws the frame inside its client area after the
// edit has painted; margins keep the text off it.
void ApplyFlatLook(const ControlObject& c) {
  if (!c.hwnd || !(c.attributes & window::control_attr::kFlat)) return;
  SendMessageA(c.hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(2, 2));
  InvalidateRect(c.hwnd, nullptr, TRUE);
}

void EntryPostCreate(ControlObject& c, const window::Description& d, std::uint32_t record) {
  if (g_previous_hook) g_previous_hook(c, d, record);
  EditOptions options;
  options.flags = d.Byte(record + kFlagsField);
  options.mask = (d.Byte(record + kFlags2Field) & kEntryMask) != 0 ||
                 (c.window && (c.window->style & window::style_word::kMask) != 0);
  AttachEditCore(c, d.String(d.ULong(record + kPictureField)), options);
  ApplyFlatLook(c);
}

// A SPIN is an entry that also steps: its bounds, step, repeat timing and optional fixed
// items come from the record.
void SpinPostCreate(ControlObject& c, const window::Description& d, std::uint32_t record) {
  if (g_previous_spin_hook) g_previous_spin_hook(c, d, record);
  EditOptions options;
  options.flags = d.Byte(record + kFlagsField);
  options.mask = (d.Byte(record + kFlags2Field) & kEntryMask) != 0 ||
                 (c.window && (c.window->style & window::style_word::kMask) != 0);
  AttachEditCore(c, d.String(d.ULong(record + kPictureField)), options);
  ApplyFlatLook(c);
  EntryState* s = c.hwnd ? StateOf(c.hwnd) : nullptr;
  if (!s) return;
  SpinSettings settings;
  settings.low = d.Double(record + kSpinLowField);
  settings.high = d.Double(record + kSpinHighField);
  settings.step = d.Double(record + kSpinStepField);
  settings.delay = d.UShort(record + kSpinDelayField);
  settings.interval = d.UShort(record + kSpinRepeatField);
  // Exactly one of the attribute bits 0x1 and 0x2 reverses the list's direction.
  settings.reversed = ((c.attributes & 0x1) != 0) != ((c.attributes & 0x2) != 0);
  settings.upper_compare = (options.flags & (kEntryUpr | kEntryCap)) != 0;
  settings.numeric_list = s->core->editor().numeric();
  if (const std::uint32_t from = d.ULong(record + kSpinFromField)) {
    const auto u = window::ReadUseDescriptor(d, from);
    if (u && u->type == kFixedItemsType)
      s->spin_list = std::make_unique<FixedSpinItems>(SplitListItems(d.String(u->offset)));
    // A queue's use entry is the program's queue reference, next in the window's use list;
    // an empty reference leaves the SPIN without a list.
    window::UseVariableList* uses = c.window ? c.window->UseVariables() : nullptr;
    if (u && u->type == kQueueType && uses)
      if (void* entry = window::NextUseVariable(*uses))
        if (core::Queue* queue = *static_cast<core::Queue**>(entry))
          s->spin_list = std::make_unique<QueueSpinItems>(queue);
  }
  s->spin = std::make_unique<SpinStepper>(settings, s->core.get(), s->variable.get(),
                                          s->sink.get(), s->spin_list.get());
  // The step buttons take their room from the client area.
  SetWindowPos(c.hwnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Accept-all mode stops at an entry whose text does not check or store, and at a REQ
// entry left blank.
bool EntryRejects(ControlObject& control) {
  EntryState* s = control.hwnd ? StateOf(control.hwnd) : nullptr;
  if (!s) return g_previous_rejects ? g_previous_rejects(control) : false;
  if (s->core->Accept() != RejectCode::kNone) return true;
  return (s->core->flags() & kEntryReq) != 0 && s->core->RequiredUnsatisfied();
}

// Dialog navigation asks the focused entry before it announces a move: a text that does
// not check keeps the focus (Rejected is posted), so no Selecting or Selected is made for
// a control that never gets it.
bool EntryRefusesToLeave(ControlObject& to) {
  const HWND focus = GetFocus();
  EntryState* s = focus ? StateOf(focus) : nullptr;
  if (!s) return g_previous_leave ? g_previous_leave(to) : false;
  if (to.hwnd == focus) return false;
  return LeaveEntry(focus, *s, to.hwnd) != RejectCode::kNone;
}

// Entries with equates first..last (0, 0: all) show their variables again when they
// changed (every one unless `changed_only`); an entry being edited keeps the user's text.
void RefreshEntries(window::win32::Window& w, std::int32_t first, std::int32_t last,
                    bool changed_only) {
  if (g_previous_refresh) g_previous_refresh(w, first, last, changed_only);
  const bool all = !changed_only;
  for (const auto& c : w.Controls()) {
    if ((first != 0 || last != 0) && (c->feq < first || c->feq > last)) continue;
    EntryState* s = c->hwnd ? StateOf(c->hwnd) : nullptr;
    if (!s || s->core->modified()) continue;
    const std::string value = s->variable ? s->variable->Read() : std::string();
    if (all || value != s->shown_value) Redisplay(c->hwnd, *s);
  }
}

// ---- properties -----------------------------------------------------------------------

constexpr std::int32_t kRejectCodeProperty = 31259;
constexpr std::int32_t kSelStartProperty = 31887;
constexpr std::int32_t kSelEndProperty = 31888;
constexpr std::uint8_t kTextKind = static_cast<std::uint8_t>(window::Kind::kText);
constexpr std::uint8_t kComboKind = static_cast<std::uint8_t>(window::Kind::kCombo);

// What the kinds' classes answered before the edit core's class was put in front.
window::win32::KindProperties g_previous_props[4];

int PropsSlot(std::uint8_t kind) {
  return kind == kEntryKind ? 0 : kind == kSpinKind ? 1 : kind == kTextKind ? 2 : 3;
}

// SelStart and SelEnd count characters from 1: SelStart is the first selected character
// (the one after the caret when nothing is selected), SelEnd the last, so an empty
// selection has SelEnd = SelStart - 1. A COMBO's list answers 31887 as its Selected row,
// so there only SelEnd is the entry's.
bool IsSelectionProperty(const ControlObject& c, std::int32_t code) {
  return code == kSelEndProperty || (code == kSelStartProperty && c.kind != kComboKind);
}

struct TextSelection {
  int start = 0;  // 0-based, the first selected character
  int end = 0;    // 0-based, after the last one
};

TextSelection NativeSelection(HWND hwnd) {
  DWORD start = 0, end = 0;
  SendMessageA(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {static_cast<int>(start), static_cast<int>(end)};
}

// Setting SelStart keeps the end when it still lies at or after the new start (so the two
// can be set in either order); setting SelEnd keeps the start. Positions are clamped to
// the text. A multi-line TEXT has no edit core: only its native selection moves.
void SetSelectionProperty(HWND hwnd, EntryState* s, std::int32_t code, std::int32_t value) {
  const int length = GetWindowTextLengthA(hwnd);
  TextSelection sel = NativeSelection(hwnd);
  if (code == kSelStartProperty) {
    sel.start = std::clamp(value - 1, 0, length);
    sel.end = std::clamp(sel.end, sel.start, length);
  } else {
    sel.end = std::clamp(value, sel.start, length);
  }
  const auto wp = static_cast<WPARAM>(sel.start);
  const auto lp = static_cast<LPARAM>(sel.end);
  if (!s) {
    SendMessageA(hwnd, EM_SETSEL, wp, lp);
    SendMessageA(hwnd, EM_SCROLLCARET, 0, 0);
    return;
  }
  s->core->SetSelection(sel.start, sel.end);
  CallWindowProcA(s->previous, hwnd, EM_SETSEL, wp, lp);
  CallWindowProcA(s->previous, hwnd, EM_SCROLLCARET, 0, 0);
}

// Whether `c` answers SelStart and SelEnd: the edit-core kinds, and the multi-line TEXT.
bool HasSelectionProperties(const ControlObject& c, const window::PropertyCall& call,
                            const EntryState* s) {
  return call.form == window::PropertyForm::kPlain && c.hwnd && IsSelectionProperty(c, call.code) &&
         (s || c.kind == kTextKind);
}

bool EditCoreGet(ControlObject& c, const window::PropertyCall& call) {
  EntryState* s = call.form == window::PropertyForm::kPlain && c.hwnd ? StateOf(c.hwnd) : nullptr;
  if (s && call.code == kRejectCodeProperty) {
    core::PushInteger(static_cast<std::int32_t>(s->core->reject_code()));
    return true;
  }
  if (HasSelectionProperties(c, call, s)) {
    const TextSelection sel = NativeSelection(c.hwnd);
    core::PushInteger(call.code == kSelStartProperty ? sel.start + 1 : sel.end);
    return true;
  }
  const auto& before = g_previous_props[PropsSlot(c.kind)].kind_class;
  return before.get && before.get(c, call);
}
bool EditCoreSet(ControlObject& c, const window::PropertyCall& call, std::string_view value) {
  EntryState* s = call.form == window::PropertyForm::kPlain && c.hwnd ? StateOf(c.hwnd) : nullptr;
  if (HasSelectionProperties(c, call, s)) {
    SetSelectionProperty(c.hwnd, s, call.code, window::PropertyNumber(value));
    return true;
  }
  const auto& before = g_previous_props[PropsSlot(c.kind)].kind_class;
  return before.set && before.set(c, call, value);
}
bool EditCoreSetObject(ControlObject& c, const window::PropertyCall& call, core::Value* value) {
  const auto& before = g_previous_props[PropsSlot(c.kind)].kind_class;
  return before.set_object && before.set_object(c, call, value);
}

void RegisterEditCoreProperties() {
  for (std::uint8_t kind : {kEntryKind, kSpinKind, kTextKind, kComboKind}) {
    window::win32::KindProperties mine = window::win32::KindPropertiesOf(kind);
    g_previous_props[PropsSlot(kind)] = mine;
    mine.kind_class = {EditCoreGet, EditCoreSet, EditCoreSetObject};
    window::win32::RegisterKindProperties(kind, mine);
  }
}

}  // namespace

void AttachEditCore(ControlObject& c, std::string_view picture, EditOptions options) {
  if (!c.hwnd || StateOf(c.hwnd)) return;
  auto s = std::make_unique<EntryState>();
  s->control = &c;
  if (c.binding.address)
    s->variable = std::make_unique<TypedVariable>(c.binding.address, c.binding.descriptor.type,
                                                  c.binding.descriptor.size);
  s->sink = std::make_unique<PosterSink>(&c);

  options.word_break = &SystemWordBreak;
  HDC dc = GetDC(c.hwnd);
  HGDIOBJ old = c.font ? SelectObject(dc, c.font->handle) : nullptr;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(c.hwnd, dc);
  options.font = FontRange{tm.tmFirstChar, tm.tmLastChar, static_cast<char>(tm.tmDefaultChar)};
  s->caret_height = tm.tmHeight;
  s->char_width = tm.tmAveCharWidth;

  s->core = std::make_unique<EditCore>(options, s->variable.get(), s->sink.get());
  s->core->SetPicture(picture);
  s->shown_value = s->variable ? s->variable->Read() : std::string();

  EntryState* state = AttachState(c.hwnd, kStateProperty, std::move(s), &EntryProc);
  if (options.flags & kEntryPassword) SendMessageA(c.hwnd, EM_SETPASSWORDCHAR, kPasswordChar, 0);
  SendMessageA(c.hwnd, EM_LIMITTEXT, static_cast<WPARAM>(state->core->text_limit()), 0);
  Push(c.hwnd, *state);
  SendMessageA(c.hwnd, EM_SETMODIFY, FALSE, 0);
}

FieldEventPoster SetFieldEventPoster(FieldEventPoster poster) { return g_poster.exchange(poster); }

void PostFieldEvent(ControlObject& control, FieldEvent event, int parameter) {
  if (FieldEventPoster poster = g_poster.load()) poster(control, event, parameter);
}

ButtonStdLookup SetButtonStdLookup(ButtonStdLookup lookup) { return g_button_std.exchange(lookup); }

void StartEntryControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_previous_hook = SetPostCreateHook(kEntryKind, &EntryPostCreate);
    g_previous_spin_hook = SetPostCreateHook(kSpinKind, &SpinPostCreate);
    g_previous_rejects = window::win32::SetRejectsCheck(&EntryRejects);
    g_previous_refresh = window::win32::SetRefreshControls(&RefreshEntries);
    g_previous_leave = window::win32::SetLeaveCheck(&EntryRefusesToLeave);
    RegisterEditCoreProperties();
  });
}

bool EntryRefocusPending() {
  MSG msg;
  return PeekMessageA(&msg, nullptr, RefocusMessage(), RefocusMessage(), PM_NOREMOVE) != FALSE;
}

EditCore* EntryCoreOf(HWND hwnd) {
  EntryState* s = StateOf(hwnd);
  return s ? s->core.get() : nullptr;
}

void DisplayEntry(HWND hwnd) {
  if (EntryState* s = StateOf(hwnd)) Redisplay(hwnd, *s);
}

int EditButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

RECT EditButtonArea(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  return RECT{client.right, 0, client.right + EditButtonWidth(), client.bottom};
}

void NarrowClientForEditButtons(LPARAM nccalcsize_lp) {
  // Both forms of the message start with the proposed client rectangle.
  RECT* r = reinterpret_cast<RECT*>(nccalcsize_lp);
  r->right = std::max(r->left, r->right - EditButtonWidth());
}

}  // namespace tsl::controls::win32
