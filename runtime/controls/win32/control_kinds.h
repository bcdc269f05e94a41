// Creating the native control of every kind a description may hold: one routine per kind,
// each reading its kind's fields and running the common path (object, style, rectangle,
// class, native window, font, text). Later behaviour attaches through the hooks. Win32.
#pragma once

#include "runtime/core/module_table.h"
#include "runtime/core/win32/windows_api.h"
#include "runtime/window/description.h"

#include <cstdint>

namespace tsl::window::win32 {
class ControlObject;
}

namespace tsl::controls::win32 {

// Enters the creation routine of every kind into the window engine's table and starts the
// engine. Runs once per process; later calls return.
void StartControls();
// The record a program module's initialisation table carries so that StartControls runs
// during process initialisation.
inline constexpr core::InitRecord kControlsStartRecord = {
    100, &StartControls, nullptr, nullptr, nullptr, nullptr, nullptr};

// A kind's computed size when the record gives none (width or height 0x80000000): the
// hook sets `size` in pixels for the missing axes. Kinds whose default is the text in the
// control's font have one built in; others (IMAGE's natural size) get theirs from their
// own module.
using DefaultSizeHook = void (*)(window::win32::ControlObject& control,
                                 const window::Description& d, std::uint32_t record, SIZE& size);
// Returns the kind's hook installed before.
DefaultSizeHook SetDefaultSizeHook(std::uint8_t kind, DefaultSizeHook hook);

// A kind's step after its native window exists (tool-tip registration, behaviour set-up).
using PostCreateHook = void (*)(window::win32::ControlObject& control,
                                const window::Description& d, std::uint32_t record);
// Returns the kind's hook installed before.
PostCreateHook SetPostCreateHook(std::uint8_t kind, PostCreateHook hook);

}  // namespace tsl::controls::win32
