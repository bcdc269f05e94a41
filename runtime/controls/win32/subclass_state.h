// A control kind's own state on a native control whose procedure it replaces: kept in a
// window property under the kind's name, together with the procedure it replaced, and
// freed when the native window goes. Win32.
#pragma once

#include "runtime/core/win32/windows_api.h"

#include <memory>

namespace tsl::controls::win32 {

// The kind's state of `hwnd`, or null when the kind did not attach one.
template <class State>
State* AttachedState(HWND hwnd, const char* property) {
  return static_cast<State*>(GetPropA(hwnd, property));
}

// Gives `hwnd` the state (which the window now owns) and puts `proc` in front of its
// procedure; the one it replaces goes into the state's `previous`.
template <class State>
State* AttachState(HWND hwnd, const char* property, std::unique_ptr<State> state,
                   WNDPROC proc) {
  State* s = state.release();
  SetPropA(hwnd, property, s);
  s->previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
  return s;
}

// For WM_NCDESTROY: puts the replaced procedure back, frees the state and lets that
// procedure finish the message.
template <class State>
LRESULT DetachState(HWND hwnd, const char* property, State* s, UINT message, WPARAM wp,
                    LPARAM lp) {
  const WNDPROC previous = s->previous;
  RemovePropA(hwnd, property);
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  delete s;
  return CallWindowProcA(previous, hwnd, message, wp, lp);
}

}  // namespace tsl::controls::win32
