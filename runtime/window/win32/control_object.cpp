// The control object's share of ownership: its font, and the children of containers going
// to the same window. Win32.
#include "runtime/window/win32/control_object.h"

#include "runtime/window/drop_ids.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_engine.h"

namespace tsl::window::win32 {

// The native window goes with its parent; the object only gives back what it counted and
// what it registered.
ControlObject::~ControlObject() {
  if (hwnd) UnregisterDropIds(reinterpret_cast<std::uintptr_t>(hwnd));
  ReleaseFont(font);
  if (background) ReleaseBrush(colours.background);
}

UseVariableList* ControlObject::UseVariables() { return window ? window->UseVariables() : nullptr; }
std::string_view ControlObject::InheritedMsg() { return window ? window->InheritedMsg() : ""; }
std::string_view ControlObject::InheritedHlp() { return window ? window->InheritedHlp() : ""; }

ControlOwner* ControlObject::AddControl(std::unique_ptr<Control> control, std::uint32_t record) {
  return window ? window->AddControl(std::move(control), record) : nullptr;
}

}  // namespace tsl::window::win32
