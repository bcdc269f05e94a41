// The event loop of a thread's windows (ACCEPT), the event functions a procedure calls,
// posting between threads, timers and keys, and the entry through which controls raise
// their own events. Win32.
//
// Threading: every function acts for the calling thread and its windows, except `Post`
// and `Notify`, which any thread may call for any thread.
#pragma once

#include "runtime/core/win32/windows_api.h"
#include "runtime/window/event_dispatch.h"

#include <cstdint>

// The system headers define an empty Yield() macro for 16-bit compatibility; it would
// swallow the loop's own Yield.
#ifdef Yield
#undef Yield
#endif

namespace tsl::window::win32 {

class Window;
class ControlObject;

// Runs the loop of the thread's top window, calling `body` once per delivered event
// until the loop ends (BREAK, a close, OpenFailed, a build event, or the native window
// gone). Error 537 when the thread has no open window. May be nested. A loop started
// with a loop timer (period in hundredths of a second) runs native timer 2 on the window
// while it lasts; each tick gives EVENT:Timer.
void Accept(LoopBody body, std::uint32_t loop_timer = 0);

// The current event of the thread's top window: its code without the base (0: none),
// its control's field equate (0: none), the equate again when it is EVENT:Accepted.
std::uint32_t Event();
std::int32_t Field();
std::int32_t Accepted();
// The control that last received EVENT:Selected in the thread's top window (0: none).
std::int32_t SelectedControl();
// The lowest and highest field equate of the thread's top window (0 without controls).
std::int32_t FirstField();
std::int32_t LastField();

// Queues `event` (without the base) for `control` of the top window of thread `thread`
// (0: the calling thread's); `priority` puts it first. Nothing happens while posting is
// off or the window is closing. Posts to another thread travel as message 45083 and are
// deleted when they cannot be delivered.
void Post(std::uint32_t event, std::int32_t control = 0, int thread = 0, bool priority = false);
// Posts EVENT:Notify carrying `code`, the calling thread's number and `parameter`.
void Notify(std::uint32_t code, int thread, std::intptr_t parameter);
// True when the current event is EVENT:Notify; fills the three values.
bool Notification(std::uint32_t* code, std::int32_t* thread, std::intptr_t* parameter);
// The error reports switch posting off while they run.
void SetEventPosting(bool on);

// Registrations. `window` null: the thread's top window. Codes without the base, -1 all.
void Register(std::int32_t event, EventHandler handler, void* object, Window* window = nullptr,
              bool any_control = false, std::int32_t control = 0);
void Unregister(std::int32_t event, EventHandler handler, void* object, bool any_object = false,
                bool any_control = false, std::int32_t control = 0, Window* window = nullptr);

// Moves the focus to `control` (with a text selection for edit controls: characters
// `start` to `end`, 1-based; 0 leaves it). A refused move changes nothing. Control 0
// starts accept-all mode.
void Select(std::int32_t control = 0, int start = 0, int end = 0);
// Refreshes controls first..last (swapped when reversed; 0: all) and shows the window if
// it has not been shown.
void Display(std::int32_t first = 0, std::int32_t last = 0);
// Lets other threads run and re-dispatches the thread's pending window timers as 45078.
void Yield();

// The thread's last keyboard state: key code (virtual key or mouse code plus Shift 256,
// Ctrl 512, Alt 1024), the character, the state (modifiers plus Caps 4096, Num 8192,
// Scroll 16384, Insert 32768). SetKeyCode replaces the code.
std::uint32_t KeyCode();
std::uint32_t KeyChar();
std::uint32_t KeyState();
void SetKeyCode(std::uint32_t code);

// The program's lock and unlock hooks around its own code (SYSTEM LockThreadHook and
// UnlockThreadHook). Each returns the hook it replaces.
using ThreadHook = void (*)();
ThreadHook SetLockThreadHook(ThreadHook hook);
ThreadHook SetUnlockThreadHook(ThreadHook hook);

// How a control raises an event for itself (field events, Selecting, TabChanging...).
enum class FieldDelivery {
  kQueued,  // queued for the control's window; returns kOutcomeNormal
  kNow,     // delivered at once while the caller's native message is handled; returns
            // the outcome (kOutcomeCycle: refuse the action)
};
// `event` without the base. From another thread than the window's, kNow is error 545
// and answers kOutcomeBreak. EVENT:Rejected carries `rejection`, the control's code.
int FieldEvent(ControlObject& control, std::uint32_t event, FieldDelivery how,
               std::int32_t rejection = 0);

// Starts (period > 0, in hundredths of a second) or stops (0) the window's native timer 1,
// whose EVENT:Timer is delivered only while it runs.
void SetWindowTimer(Window& w, std::uint32_t period);

// What controls supply: whether a control refuses its current contents (accept-all stops
// there), and the refresh of a window's controls with field equates first..last (0, 0:
// all) from their variables (`changed_only`: only those whose variable changed, unless
// the window refreshes all of them anyway). Each returns what it replaces; until they are
// installed no control refuses and nothing is refreshed.
using RejectsCheck = bool (*)(ControlObject& control);
RejectsCheck SetRejectsCheck(RejectsCheck check);
using RefreshControls = void (*)(Window& w, std::int32_t first, std::int32_t last,
                                 bool changed_only);
RefreshControls SetRefreshControls(RefreshControls refresh);
// Whether the control holding the focus refuses to give it to `to` (an entry whose text
// does not check keeps it for correction). Asked before a focus move is announced with
// Selecting, so a move that does not happen is never announced; returns what it replaces.
using LeaveCheck = bool (*)(ControlObject& to);
LeaveCheck SetLeaveCheck(LeaveCheck check);

// The chain every message the loop takes passes before dialog navigation, translation and
// dispatch, in this order: the calling thread's message hook, the window's pre-translation
// step, the toolbar's, the program's global message hook. The first that returns true
// claims the message. The idle step runs when a pass finds no message waiting. Each
// setter returns what it replaces; null removes.
using MessageHook = bool (*)(MSG* m);
MessageHook SetThreadMessageHook(MessageHook hook);  // the calling thread's
MessageHook SetGlobalMessageHook(MessageHook hook);  // the process's
using PreTranslate = bool (*)(Window& w, MSG* m);
PreTranslate SetWindowPreTranslate(PreTranslate step);
PreTranslate SetToolbarPreTranslate(PreTranslate step);
using IdleStep = void (*)(Window& w);
IdleStep SetIdleStep(IdleStep step);

// The process-wide activation state, held while the calling thread changes which window
// is active; re-entrant, each HoldActivation needs its ReleaseActivation. Meanwhile the
// other threads' loops yield instead of dispatching. A thread that finds it held yields,
// answering the messages sent to it, until it gets it.
void HoldActivation();
void ReleaseActivation();
// Holds the activation state for a scope.
class ActivationHold {
 public:
  ActivationHold() { HoldActivation(); }
  ~ActivationHold() { ReleaseActivation(); }
  ActivationHold(const ActivationHold&) = delete;
  ActivationHold& operator=(const ActivationHold&) = delete;
};

// The messages registered at start-up: "QX_QUERY_PSCREEN" (a window answers its object)
// and "QX_QUERY_PFIELD" (a control answers its object).
UINT QueryScreenMessage();
UINT QueryFieldMessage();

// For the engine's window procedure: handles the event side of a message to `w`.
// Returns true when `result` is the answer and the default processing must not run.
bool HandleEventMessage(Window* w, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
// For the engine's open: queues EVENT:OpenWindow (and EVENT:Sized for an IMM window that
// is not minimised) when a window joins its thread.
void QueueOpenEvents(Window& w);
// For the engine's close: what happens to a closing window's pending events.
void ReleaseWindowEvents(Window& w);
// For the engine's thread end: deletes the events the thread still holds.
void ReleaseThreadEvents();

}  // namespace tsl::window::win32
