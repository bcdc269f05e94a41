// The property interface on native windows: GetProperty, SetProperty and SetPropertyObject
// over the string stack, addressing a window (or the SYSTEM object, or the printer) and
// optionally one of its controls. Win32.
//
// Threads: a get may come from any thread and reads the object directly. A set on a
// window of another thread is carried to that thread as a sent message and made there; the
// caller waits for it (letting messages sent to its own windows through).
#pragma once

#include "runtime/core/win32/windows_api.h"

#include <cstdint>
#include <string_view>

namespace tsl::core {
class Value;
}

namespace tsl::window::win32 {

class Window;

// How a program names the window of a property request: a window object, or one of the
// special targets.
using WindowRef = std::intptr_t;
inline constexpr WindowRef kTargetWindow = 0;  // SETTARGET's window, the top one, the frame
inline constexpr WindowRef kPrinterObject = -1;
inline constexpr WindowRef kSystemObject = -4;
inline WindowRef RefOf(Window* window) { return reinterpret_cast<WindowRef>(window); }

// Takes the property (text) from the string stack and pushes its value; "" when nobody
// answers (an unknown name, a window that is not open, a control it does not have).
void GetProperty(std::int32_t control, std::int32_t index, WindowRef window);
// Takes the value, then the property, from the string stack and sets it; ignored when
// nobody answers.
void SetProperty(std::int32_t control, std::int32_t index, WindowRef window);
// Sets a property whose value is a variable or object reference (Use, VLBProc, ...): only
// control kinds answer these. `value` stays the caller's.
void SetPropertyObject(std::int32_t control, std::string_view property, core::Value* value,
                       std::int32_t index, WindowRef window);

// The calling thread's SETTARGET window (null: the top window, else the frame).
void SetTargetWindow(Window* window);
Window* TargetWindow();

// The message a set on another thread's window travels as; the window procedure hands it
// to HandleCarriedSet. Registered once per process.
UINT CarriedSetMessage();
LRESULT HandleCarriedSet(LPARAM request);

// A window's MinWidth to MaxHeight applied to the system's tracking sizes (WM_GETMINMAXINFO).
void ApplySizeLimits(const Window& window, MINMAXINFO* info);

// Installs the engine's SYSTEM wires (threading, HALT's hook, Hide, character set, colour
// high byte, the open and close hooks) and the DeferMove batch. Called by
// StartWindowEngine; later calls do nothing.
void StartPropertyInterface();

// Moves a control's native window to a rectangle in its parent's client coordinates,
// collected into the calling thread's DeferMove batch while one is being collected.
void MoveControlWindow(HWND hwnd, const RECT& rect);

}  // namespace tsl::window::win32
