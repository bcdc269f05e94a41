// What the event loop, the event side of the window procedure and dialog navigation
// share. Win32; internal to the window engine.
#pragma once

#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/window_engine.h"

#include <memory>

namespace tsl::window::win32 {

// Timer 2 of a window is its loop's timer: the period (hundredths of a second) of the
// loop running on `w` with one, 0 when none does. Each tick gives EVENT:Timer.
inline constexpr UINT_PTR kLoopTimerId = 2;
std::uint32_t LoopTimerOf(const Window& w);

// The window's control holding the focus, or null.
ControlObject* FocusControlOf(Window& w);
// A new event (`code` without the base) for `w` and `control`, with the cursor position
// and the thread's keyboard state.
std::unique_ptr<window::Event> MakeEvent(Window& w, std::uint32_t code, ControlObject* control);
// On w's thread: queues `e` and posts the wake-up unless one is pending. A closing
// window passes a Notify on to the nearest earlier window and deletes anything else.
void ArriveAt(Window& w, std::unique_ptr<window::Event> e, bool priority);
// On the receiving thread: an event another thread posted to the thread.
void ArriveOnThread(std::unique_ptr<window::Event> e, bool priority);
// Delivers `e` at once (a synchronous event); returns the outcome.
int DeliverNow(Window& w, std::unique_ptr<window::Event> e);
// Posts `e` as 45083 to a window; false (and `e` deleted) when the post fails.
bool PostToWindow(HWND hwnd, std::unique_ptr<window::Event> e, bool priority);
void CountRefreshRequest();
void BringTopToFront();

// Whether the focused control refuses to let the focus go to `to` (the installed leave
// check; it runs the control's accept cycle).
bool FocusRefusesToLeave(ControlObject& to);
// A click on a control that takes the focus: Selecting at once (CYCLE, or a focused
// control refusing to let go, swallows the click), then a queued Selected. True when the
// click was swallowed.
bool ClickSelects(Window& w, const MSG& m);
// Dialog navigation for a message the loop took; true when it was used.
bool NavigateDialog(Window& w, const MSG& m);
// Moves the focus to `c`: the focused control may refuse to let go, then Selecting at once
// (CYCLE keeps the focus where it is), then a queued Selected. Returns whether the focus
// moved.
bool MoveFocus(Window& w, ControlObject& c);

}  // namespace tsl::window::win32
