// The registration point for control kinds' own property handlers. A control's request
// passes its kind's class handler, then its kind's base handler, then the engine's common
// control class and the element base; each handler answers the codes it knows. Win32.
#pragma once

#include "runtime/window/property_chain.h"

#include <cstdint>
#include <string_view>

namespace tsl::core {
class Value;
}

namespace tsl::window::win32 {

class ControlObject;

// One class of a kind. Any member may be null (the class answers nothing there).
//  get: pushes exactly one value on the string stack and answers true, or answers false.
//  set: answers true when it took the value.
//  set_object: a property whose value is a variable or object reference (Use, VLBProc);
//    the value stays owned by the caller.
// Handlers run on the thread that owns the control's window, except gets, which may come
// from any thread and must then only read.
struct KindPropertyHandler {
  bool (*get)(ControlObject& control, const PropertyCall& call) = nullptr;
  bool (*set)(ControlObject& control, const PropertyCall& call, std::string_view value) = nullptr;
  bool (*set_object)(ControlObject& control, const PropertyCall& call, core::Value* value) = nullptr;
};

struct KindProperties {
  KindPropertyHandler kind_class;  // asked first
  KindPropertyHandler kind_base;   // the base the kind's class derives from
};

// Enters the handlers of a control kind (the record kind code, the value Type answers).
// Call at start-up, before windows open. Returns what was registered before.
KindProperties RegisterKindProperties(std::uint8_t kind, KindProperties handlers);
// The handlers of a kind (empty when none are registered).
KindProperties KindPropertiesOf(std::uint8_t kind);

}  // namespace tsl::window::win32
