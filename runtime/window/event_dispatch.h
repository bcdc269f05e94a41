// The accept state, the registration list and the dispatcher of a window's events
// (DispatchQueued, DispatchOne), written against EventPort, the dispatcher's view of a
// window, so the same rules run over native windows and over test fakes. Portable.
// Everything here is used by the window's own thread, except the frame's close answer.
#pragma once

#include "runtime/window/event_queue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tsl::window {

// How a run of the loop body (or a handler) ended.
inline constexpr int kOutcomeNormal = 0;
inline constexpr int kOutcomeCycle = 1;
inline constexpr int kOutcomeBreak = -1;

// The loop body: runs once per delivered event and returns one of the outcomes.
using LoopBody = std::function<int()>;

// A registered handler, called with its object; its result byte: 0 continue, 3 BREAK,
// 5 CYCLE, anything else stops the run as a normal end.
using EventHandler = std::uint8_t (*)(void* object);
// The outcome of a handler's result byte, and whether the run stops there.
struct HandlerResult {
  bool stops;
  int outcome;
};
HandlerResult MapHandlerByte(std::uint8_t result);

inline constexpr std::int32_t kAllEvents = -1;
namespace registration_flags {
inline constexpr std::uint32_t kAnyControl = 0x1;
inline constexpr std::uint32_t kUnregistered = 0x2;  // removed after the current run
inline constexpr std::uint32_t kAnyObject = 0x4;
}  // namespace registration_flags

struct Registration {
  std::int32_t code;  // without the base; kAllEvents for every event
  EventHandler handler;
  void* object;
  std::uint32_t flags;
  std::int32_t field;
};

class EventPort;

class RegistrationList {
 public:
  void Add(std::int32_t code, EventHandler handler, void* object, bool any_control,
           std::int32_t field);
  // Removes every matching entry: same code, handler (null: any), object (or any_object),
  // field (or any_control). While handlers run the entries are only marked and go when
  // the outermost run ends. Returns how many matched.
  std::size_t Remove(std::int32_t code, EventHandler handler, void* object, bool any_object,
                     bool any_control, std::int32_t field);
  // Runs the entries that match `event`, latest first; the first that stops gives the
  // outcome. Unlocks the thread around each handler.
  HandlerResult Run(const Event& event, EventPort& port);
  std::size_t Size() const;  // live entries
  const std::vector<Registration>& Entries() const { return m_entries; }

 private:
  void Purge();
  std::vector<Registration> m_entries;
  int m_running = 0;
};

// In-progress bits: a Timer, Sized or Moved event is not delivered to the body while
// another of its kind is being processed.
namespace in_progress {
inline constexpr std::uint8_t kTimer = 0x1;
inline constexpr std::uint8_t kSized = 0x2;
inline constexpr std::uint8_t kMoved = 0x4;
}  // namespace in_progress
std::uint8_t InProgressBit(std::uint32_t internal_code);

struct AcceptState {
  // Shared so that a run keeps its body alive while the body itself starts or ends a
  // nested loop (which moves the stored one).
  std::shared_ptr<const LoopBody> body;             // null while no loop runs
  std::vector<std::shared_ptr<const LoopBody>> outer;  // loops a nested loop interrupted
  int depth = 0;                  // bodies running now
  Event* current = nullptr;       // the event being delivered
  std::uint8_t in_progress = 0;
  int pending_displays = 0;
  bool accept_all = false;
  void* accept_all_last = nullptr;  // the last control accept-all visited
  void* selected_control = nullptr;
  std::int32_t selected_field = 0;
  bool marked_to_close = false;
  int end_outcome = kOutcomeNormal;  // what an OpenFailed or build event ended the loop with
  bool Running() const { return body != nullptr; }
};

// The application frame's close: a state, never a blocking wait.
struct FrameCloseState {
  std::atomic<void*> waiting_on{nullptr};  // the MDI child asked with CloseDown
  std::atomic<bool> refused{false};   // set by the child's thread when it CYCLEd
};

// All the event state of one window.
struct WindowEvents {
  EventQueue queue;
  AcceptState accept;
  RegistrationList registrations;
  FrameCloseState frame_close;
};

// The dispatcher's view of a window; implemented by the native engine and by tests.
class EventPort {
 public:
  virtual ~EventPort() = default;
  virtual WindowEvents& Events() = 0;
  // The engine's window object events made here carry.
  virtual void* WindowObject() = 0;
  // Whether the calling thread owns the window.
  virtual bool OnOwningThread() = 0;
  // Whether the window is its thread's top window (only that one dispatches).
  virtual bool IsTopWindow() = 0;
  // False while another thread holds the activation state; the dispatcher then yields.
  virtual bool MayDispatch() { return true; }
  virtual void YieldThread() {}
  // Whether the native window still exists.
  virtual bool Exists() = 0;
  virtual bool TimerRunning() = 0;
  virtual void* FocusControl() = 0;
  virtual std::int32_t FieldOf(void* control) = 0;
  virtual void MarkResized() {}
  virtual void ScrollIntoView(void* /*control*/) {}
  // Step 1 of a pass: moves events other threads posted into their windows' queues.
  virtual void MoveEventsIn() {}
  // Accept-all: the next control after `after` (null: the first) bound to a variable.
  virtual void* NextBoundControl(void* after) = 0;
  virtual bool Rejects(void* control) = 0;
  virtual void Focus(void* control) = 0;
  // The frame's close.
  virtual bool IsFrame() = 0;
  virtual bool HasMdiChildren() = 0;
  virtual void* TopmostEnabledMdiChild() = 0;
  virtual bool AskChildToClose(void* child) = 0;  // queues CloseDown for it
  virtual bool ChildOpen(void* child) = 0;
  virtual void Beep() = 0;
  // This window has dispatched CloseDown: tells the frame, if it waits on this window,
  // whether the window will close.
  virtual void AnswerFrameClose(bool /*closes*/) {}
  virtual void AcknowledgeDde(const Event& /*event*/, int /*outcome*/) {}
  // The program's hooks around its own code.
  virtual void LockThread() {}
  virtual void UnlockThread() {}
  virtual void ReportError(int number) = 0;
  // After a body ran: other threads' top windows refresh their controls.
  virtual void RefreshOtherThreads() {}
};

// Delivers one event: registered handlers, else the body. Error 545 (outcome BREAK) on a
// thread that does not own the window. The event is deleted afterwards.
int DispatchOne(EventPort& port, std::unique_ptr<Event> event);

enum class PassResult { kContinue, kEndLoop };
// One dispatching pass over the window's queue (see the loop).
PassResult DispatchQueued(EventPort& port);

// Starts a loop with `body`. A loop already running on the window is stacked and the new
// one gets EVENT:NestedLoop first.
void BeginLoop(WindowEvents& events, LoopBody body, void* window);
// Ends the innermost loop. If an outer loop was handling CloseWindow or CloseDown, that
// event is queued again at the front so the outer loop sees it again.
void EndLoop(WindowEvents& events);

}  // namespace tsl::window
