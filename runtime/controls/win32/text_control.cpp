// TEXT on its native windows: the multi-line TslText edits the whole string variable
// (shown without trailing blanks, limited to the variable's size, stored with its CR LF
// pairs when the focus leaves, then EVENT:Accepted); the single-line TslSingleLine runs
// the entry's edit core without a picture. Win32.
#include "runtime/controls/win32/text_control.h"

#include "runtime/controls/value_binding.h"
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/controls/win32/entry_control.h"
#include "runtime/controls/win32/subclass_state.h"
#include "runtime/core/type_codes.h"
#include "runtime/window/description.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/win32/control_object.h"

#include <memory>
#include <mutex>
#include <string>

namespace tsl::controls::win32 {
namespace {

using window::win32::ControlObject;

// Window property under which each multi-line TEXT window keeps its TextState; StateOf and
// DetachState look it up by this name.
constexpr char kStateProperty[] = "TslTextState";
constexpr std::uint8_t kTextKind = static_cast<std::uint8_t>(window::Kind::kText);
constexpr std::uint32_t kFlagsField = 81;
constexpr std::uint8_t kSingleLine = 0x40;
// Hook that was registered for TEXT before this one; TextPostCreate runs it first so both hooks
// apply.
PostCreateHook g_previous_hook = nullptr;

// Per-window state owned through the window property and released by DetachState on WM_NCDESTROY;
// variable stays null when the control binds no variable.
struct TextState {
  ControlObject* control = nullptr;
  std::unique_ptr<TypedVariable> variable;
  WNDPROC previous = nullptr;
};

TextState* StateOf(HWND hwnd) { return AttachedState<TextState>(hwnd, kStateProperty); }

std::string WindowText(HWND hwnd) {
  const int length = GetWindowTextLengthA(hwnd);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  // The buffer has room for the terminator, then shrinks to the count actually copied, in case the
  // text got shorter between the two calls.
  text.resize(static_cast<size_t>(GetWindowTextA(hwnd, text.data(), length + 1)));
  return text;
}

// Goes straight to the previous procedure, skipping TextProc, and clears the modify flag
// afterwards so a later focus loss without typing writes nothing back.
void Show(HWND hwnd, TextState& s) {
  std::string value = s.variable ? s.variable->Read() : std::string();
  value.resize(TextWithoutTrailingBlanks(value).size());
  CallWindowProcA(s.previous, hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
  CallWindowProcA(s.previous, hwnd, EM_SETMODIFY, FALSE, 0);
}

// Windows without attached state, such as single-line ones, fall through to DefWindowProcA.
LRESULT CALLBACK TextProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) noexcept {
  TextState* s = StateOf(hwnd);
  if (!s) return DefWindowProcA(hwnd, message, wp, lp);
  const WNDPROC previous = s->previous;
  switch (message) {
    case WM_KILLFOCUS:
      // Only typed changes are stored; a failed write leaves the modify flag set, so the next
      // focus loss tries the write again.
      if (CallWindowProcA(previous, hwnd, EM_GETMODIFY, 0, 0)) {
        // The limit is the variable's size, so what was typed always fits.
        if (!s->variable || s->variable->Write(WindowText(hwnd))) {
          CallWindowProcA(previous, hwnd, EM_SETMODIFY, FALSE, 0);
          PostFieldEvent(*s->control, FieldEvent::kAccepted, 0);
        } else {
          PostFieldEvent(*s->control, FieldEvent::kRejected, int(RejectCode::kValueRefused));
        }
      }
      break;
    case WM_NCDESTROY:
      return DetachState(hwnd, kStateProperty, s, message, wp, lp);
    default:
      break;
  }
  return CallWindowProcA(previous, hwnd, message, wp, lp);
}

// Returns early when creation produced no window. Example limits: STRING of size 20 gives 20,
// CSTRING or PSTRING of size 20 gives 19, any other type gives 0.
void TextPostCreate(ControlObject& c, const window::Description& d, std::uint32_t record) {
  if (g_previous_hook) g_previous_hook(c, d, record);
  if (!c.hwnd) return;
  const std::uint8_t flags = d.Byte(record + kFlagsField);
  const int limit = c.binding.address
                        ? TextLimitOfVariable(c.binding.descriptor.type, c.binding.descriptor.size)
                        : 0;
  if (flags & kSingleLine) {
    EditOptions options;
    // The flag bits other than single-line mean what they mean for ENTRY.
    options.flags = static_cast<std::uint8_t>(flags & ~kSingleLine);
    options.text_limit = limit;
    AttachEditCore(c, {}, options);
    return;
  }
  auto s = std::make_unique<TextState>();
  s->control = &c;
  if (c.binding.address)
    s->variable = std::make_unique<TypedVariable>(c.binding.address, c.binding.descriptor.type,
                                                  c.binding.descriptor.size);
  TextState* state = AttachState(c.hwnd, kStateProperty, std::move(s), &TextProc);
  // Win32 reads a limit of 0 as the default maximum, so unbound or non-string variables are not
  // capped at zero characters.
  SendMessageA(c.hwnd, EM_LIMITTEXT, static_cast<WPARAM>(limit > 0 ? limit : 0), 0);
  Show(c.hwnd, *state);
}

}  // namespace

// Only spaces are trimmed, so tabs stay; an all-blank value becomes empty.
std::string_view TextWithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

int TextLimitOfVariable(int type, std::uint32_t size) {
  // Only the low byte of the type selects the type code.
  switch (core::TypeCode(type & 0xFF)) {
    case core::TypeCode::kString:
      return static_cast<int>(size);
    case core::TypeCode::kCstring:
    case core::TypeCode::kPstring:
      return size > 0 ? static_cast<int>(size - 1) : 0;
    default:
      return 0;
  }
}

void StartTextControls() {
  static std::once_flag once;
  // call_once keeps a repeated start from making TextPostCreate its own previous hook.
  std::call_once(once, [] { g_previous_hook = SetPostCreateHook(kTextKind, &TextPostCreate); });
}

// Single-line TEXT windows have no TextState, so they are redisplayed by the entry code.
void DisplayText(HWND hwnd) {
  if (TextState* s = StateOf(hwnd)) Show(hwnd, *s);
  else DisplayEntry(hwnd);
}

}  // namespace tsl::controls::win32
