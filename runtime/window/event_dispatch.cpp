// The registration list and the dispatcher of a window's events. Portable.
#include "runtime/window/event_dispatch.h"

#include "runtime/core/error_codes.h"

namespace tsl::window {
namespace {

using namespace registration_flags;

constexpr std::uint8_t kHandlerBreak = 3;
constexpr std::uint8_t kHandlerCycle = 5;

// Runs the body once, outside the thread's lock.
int RunBody(AcceptState& a, EventPort& port) {
  // The shared_ptr copy keeps this body alive even if it calls BeginLoop or EndLoop, which replace
  // or move `a.body`.
  const std::shared_ptr<const LoopBody> body = a.body;  // the body may start a nested loop
  // The body runs with the thread unlocked, and `depth` counts bodies running at once; the lock is
  // taken again before touching state.
  port.UnlockThread();
  ++a.depth;
  const int outcome = (*body)();
  --a.depth;
  port.LockThread();
  return outcome;
}

// The frame's close step; kEndLoop when the frame may go.
PassResult FrameCloseStep(EventPort& port, WindowEvents& w) {
  FrameCloseState& f = w.frame_close;
  // The frame's close runs over several passes; a child asked on an earlier pass is checked first.
  if (void* child = f.waiting_on.load()) {
    if (f.refused.load()) {
      // A child kept itself open: the frame's close ends here.
      f.waiting_on.store(nullptr);
      f.refused.store(false);
      w.accept.marked_to_close = false;
      return PassResult::kContinue;
    }
    // The asked child is still open and has not refused: wait for a later pass.
    if (port.ChildOpen(child)) return PassResult::kContinue;
    f.waiting_on.store(nullptr);
  }
  if (void* child = port.TopmostEnabledMdiChild()) {
    f.refused.store(false);
    // Waiting is recorded first: the child may answer before the post returns.
    f.waiting_on.store(child);
    // If the request cannot be posted, waiting is cleared and the check for remaining children
    // decides.
    if (port.AskChildToClose(child)) return PassResult::kContinue;
    f.waiting_on.store(nullptr);
  }
  if (port.HasMdiChildren()) {
    // Children remain but none can be asked (all disabled): nothing closes.
    port.Beep();
    w.accept.marked_to_close = false;
    return PassResult::kContinue;
  }
  return PassResult::kEndLoop;
}

PassResult CloseStep(EventPort& port, WindowEvents& w) {
  // Nothing to do until an event marks the window; a marked window that is not the frame ends its
  // loop at once.
  if (!w.accept.marked_to_close) return PassResult::kContinue;
  if (!port.IsFrame()) return PassResult::kEndLoop;
  return FrameCloseStep(port, w);
}

// Accept-all when the queue is empty: the next bound control's EVENT:Accepted, or null
// when accept-all ended (queuing EVENT:Completed, or focusing a control that refuses).
std::unique_ptr<Event> NextAcceptAll(EventPort& port, WindowEvents& w, void* window) {
  AcceptState& a = w.accept;
  void* control = port.NextBoundControl(a.accept_all_last);
  // No bound control is left: accept-all ends and Completed goes to the back of the queue, so the
  // next take in DispatchQueued picks it up.
  if (!control) {
    a.accept_all = false;
    a.accept_all_last = nullptr;
    auto done = std::make_unique<Event>(Internal(EventCode::kCompleted));
    done->window = window;
    w.queue.Insert(std::move(done), false);
    return nullptr;
  }
  // A rejecting control stops accept-all with no event and gets the focus.
  if (port.Rejects(control)) {
    a.accept_all = false;
    a.accept_all_last = nullptr;
    port.Focus(control);
    return nullptr;
  }
  a.accept_all_last = control;
  auto e = std::make_unique<Event>(Internal(EventCode::kAccepted));
  e->window = window;
  e->control = control;
  e->field = port.FieldOf(control);
  e->focus_control = port.FocusControl();
  return e;
}

// These codes end the loop whatever the outcome, and DispatchQueued stores that outcome in
// `end_outcome`.
bool EndsLoopWithOutcome(std::uint32_t code) {
  return code == Internal(EventCode::kOpenFailed) || code == Internal(EventCode::kBuildFile) ||
         code == Internal(EventCode::kBuildKey) || code == Internal(EventCode::kBuildDone);
}

}  // namespace

// For example, 0 lets the run go on, 3 stops with BREAK, 5 stops with CYCLE, and 7 stops with a
// normal outcome.
HandlerResult MapHandlerByte(std::uint8_t result) {
  switch (result) {
    case 0:
      return {false, kOutcomeNormal};
    case kHandlerBreak:
      return {true, kOutcomeBreak};
    case kHandlerCycle:
      return {true, kOutcomeCycle};
    default:
      return {true, kOutcomeNormal};
  }
}

void RegistrationList::Add(std::int32_t code, EventHandler handler, void* object,
                           bool any_control, std::int32_t field) {
  m_entries.push_back({code, handler, object, any_control ? kAnyControl : 0u, field});
}

std::size_t RegistrationList::Remove(std::int32_t code, EventHandler handler, void* object,
                                     bool any_object, bool any_control, std::int32_t field) {
  std::size_t matched = 0;
  for (Registration& r : m_entries) {
    // Entries already marked are skipped, so a second Remove does not count them again.
    if (r.flags & kUnregistered) continue;
    if (r.code != code) continue;
    if (handler && r.handler != handler) continue;
    if (!any_object && r.object != object) continue;
    if (!any_control && r.field != field) continue;
    r.flags |= kUnregistered;
    ++matched;
  }
  // Erasing while a Run is in progress would shift the entries it walks by index, so purging waits
  // for the outermost run.
  if (m_running == 0) Purge();
  return matched;
}

void RegistrationList::Purge() {
  std::erase_if(m_entries, [](const Registration& r) { return (r.flags & kUnregistered) != 0; });
}

std::size_t RegistrationList::Size() const {
  std::size_t n = 0;
  for (const Registration& r : m_entries) n += (r.flags & kUnregistered) ? 0 : 1;
  return n;
}

HandlerResult RegistrationList::Run(const Event& event, EventPort& port) {
  HandlerResult result{false, kOutcomeNormal};
  ++m_running;
  // By index: a handler may register more (appended, not run now) or unregister (marked).
  for (std::size_t i = m_entries.size(); i > 0 && !result.stops; --i) {
    // A copy of the entry, because a handler's Add may reallocate the vector.
    const Registration r = m_entries[i - 1];
    if (r.flags & kUnregistered) continue;
    if (r.code != kAllEvents && static_cast<std::uint32_t>(r.code) != event.Code()) continue;
    if (!(r.flags & kAnyControl) && r.field != event.field) continue;
    if (!r.handler) continue;
    port.UnlockThread();
    const std::uint8_t byte = r.handler(r.object);
    port.LockThread();
    result = MapHandlerByte(byte);
  }
  // Marked entries are erased only when no run, nested or outer, is still walking the list.
  if (--m_running == 0) Purge();
  return result;
}

// Other codes give 0, so in DispatchOne `already` is false for them and the body always gets a
// chance.
std::uint8_t InProgressBit(std::uint32_t code) {
  switch (code) {
    case Internal(EventCode::kTimer):
      return in_progress::kTimer;
    case Internal(EventCode::kSized):
      return in_progress::kSized;
    case Internal(EventCode::kMoved):
      return in_progress::kMoved;
    default:
      return 0;
  }
}

int DispatchOne(EventPort& port, std::unique_ptr<Event> event) {
  // On the wrong thread the event is not delivered; the unique_ptr deletes it on return.
  if (!port.OnOwningThread()) {
    port.ReportError(static_cast<int>(core::ErrorCode::kModalEventOnOtherThread));
    return kOutcomeBreak;
  }
  WindowEvents& w = port.Events();
  AcceptState& a = w.accept;
  const std::uint8_t bit = InProgressBit(event->code);
  // Only the dispatch that set a bit clears it: a nested Timer must not end the outer
  // Timer's protection.
  const bool already = (a.in_progress & bit) != 0;
  // The event being delivered is saved and restored, so a nested dispatch leaves `current`
  // pointing at the outer event again.
  ++event->lock_count;
  Event* previous = a.current;
  a.current = event.get();
  a.in_progress |= bit;

  int outcome = kOutcomeNormal;
  const HandlerResult handled = w.registrations.Run(*event, port);
  // A handler that stops replaces the body. A Timer arriving while another Timer's body runs
  // reaches the handlers but not the body, and ends with a normal outcome.
  if (handled.stops) {
    outcome = handled.outcome;
  } else if (a.Running() && !already) {
    outcome = RunBody(a, port);
    port.RefreshOtherThreads();
  }

  --event->lock_count;
  a.current = previous;
  if (!already) a.in_progress &= static_cast<std::uint8_t>(~bit);
  return outcome;
}

PassResult DispatchQueued(EventPort& port) {
  // Only the thread's top window dispatches; any other window just lets the loop go on.
  if (!port.IsTopWindow()) return PassResult::kContinue;
  if (!port.MayDispatch()) {
    port.YieldThread();
    return PassResult::kContinue;
  }
  port.MoveEventsIn();
  WindowEvents& w = port.Events();
  AcceptState& a = w.accept;
  for (;;) {
    // The close check runs before each take, so a close marked by the previous event ends the loop
    // before another event is delivered.
    if (CloseStep(port, w) == PassResult::kEndLoop) return PassResult::kEndLoop;
    // A handler or body may have destroyed the window or raised another one.
    if (!port.Exists() || !port.IsTopWindow()) return PassResult::kContinue;
    std::unique_ptr<Event> e = w.queue.Take();
    if (!e && a.accept_all) {
      e = NextAcceptAll(port, w, port.WindowObject());
      if (!e) continue;  // Completed was queued or a control refused
    }
    if (!e) return PassResult::kContinue;
    // A Selected for a control that no longer has the focus, or a Timer after its timer stopped,
    // is dropped undelivered.
    if (e->Is(EventCode::kSelected) && e->control != port.FocusControl()) continue;
    if (e->Is(EventCode::kTimer) && !port.TimerRunning()) continue;
    if (e->Is(EventCode::kSized)) port.MarkResized();

    // Copied first: DispatchOne takes ownership of the event and deletes it.
    const std::uint32_t code = e->code;
    void* control = e->control;
    const std::int32_t field = e->field;
    std::unique_ptr<Event> dde;  // what the acknowledgement needs after the event is gone
    if (code == Internal(EventCode::kDdeExecute) || code == Internal(EventCode::kDdePoke))
      dde = std::make_unique<Event>(*e);
    const int outcome = DispatchOne(port, std::move(e));

    switch (code) {
      case Internal(EventCode::kSelected):
        a.selected_control = control;
        a.selected_field = field;
        port.ScrollIntoView(control);
        break;
      case Internal(EventCode::kCloseWindow):
        // CYCLE refuses the close; any other outcome marks the window for the close step.
        if (outcome != kOutcomeCycle) a.marked_to_close = true;
        break;
      case Internal(EventCode::kCloseDown):
        if (outcome != kOutcomeCycle) a.marked_to_close = true;
        port.AnswerFrameClose(outcome != kOutcomeCycle);
        break;
      case Internal(EventCode::kDdeExecute):
      case Internal(EventCode::kDdePoke):
        port.AcknowledgeDde(*dde, outcome);
        break;
      default:
        break;
    }
    if (EndsLoopWithOutcome(code)) {
      a.end_outcome = outcome;
      return PassResult::kEndLoop;
    }
    // Other events end the loop only on BREAK.
    if (outcome == kOutcomeBreak) return PassResult::kEndLoop;
  }
}

void BeginLoop(WindowEvents& events, LoopBody body, void* window) {
  AcceptState& a = events.accept;
  if (a.Running()) {
    // The running loop's body is stacked, and NestedLoop goes to the front so the new loop
    // receives it first.
    a.outer.push_back(std::move(a.body));
    auto nested = std::make_unique<Event>(Internal(EventCode::kNestedLoop));
    nested->window = window;
    events.queue.PushFront(std::move(nested));
  }
  a.body = std::make_shared<const LoopBody>(std::move(body));
}

void EndLoop(WindowEvents& events) {
  AcceptState& a = events.accept;
  // Ending the outermost loop clears the body, so Running() turns false, and stops any accept-all.
  if (a.outer.empty()) {
    a.body = nullptr;
    a.accept_all = false;
    return;
  }
  a.body = std::move(a.outer.back());
  a.outer.pop_back();
  // A copy of the close event goes to the front, so the outer loop also receives it.
  if (a.current && (a.current->Is(EventCode::kCloseWindow) || a.current->Is(EventCode::kCloseDown)))
    events.queue.PushFront(std::make_unique<Event>(*a.current));
}

}  // namespace tsl::window
