// Control window classes: "<Name>_<module hex>" based on a system class or on none,
// registered once per process through the class state word, and the engine's control
// procedure that passes everything to the base class. Win32.
#pragma once

#include "runtime/core/win32/windows_api.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace tsl::window::win32 {
class ControlObject;
}

namespace tsl::controls::win32 {

struct ControlClass {
  const char* name;       // "TslEdit"
  const char* base;       // system class it is based on, or null
  UINT extra_styles;      // added to the base class's styles
  std::atomic<std::int32_t> state{0};
  // Filled by the registration.
  std::string full_name;  // "TslEdit_400000"
  ATOM atom = 0;
  WNDPROC base_proc = nullptr;
  int object_offset = 0;  // where the control object sits in the window's extra bytes
};

// Registers the class once (concurrent callers wait, letting sent messages through).
// Reports internal error 502 "WSLCLASS" when the base class is missing and 501 "WSLCLASS"
// when the registration fails (the state word goes back to 0); returns false then.
bool RegisterControlClass(ControlClass& c);

// The classes of every control kind.
ControlClass& ClassNamed(const char* name);

// The control object stored in a control window, or null.
void* ControlObjectOf(HWND hwnd);

// A kind's handling of its control's messages, ahead of the base class: returns true when
// it answered (`result` is then returned), false to pass the message on. Entered at
// start-up; the control object is bound from WM_NCCREATE on.
using ControlMessageHook = bool (*)(window::win32::ControlObject& control, HWND hwnd, UINT msg,
                                    WPARAM wp, LPARAM lp, LRESULT& result);
// Returns the hook installed before.
ControlMessageHook SetControlMessageHook(std::uint8_t kind, ControlMessageHook hook);
// The base class's procedure (or the default one) for a control window.
LRESULT CallBaseProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

}  // namespace tsl::controls::win32
