// The event object and the per-window event queue. Portable.
#include "runtime/window/event_queue.h"

#include "runtime/core/fatal.h"

#include <atomic>
#include <new>

namespace tsl::window {
namespace {

// Counts every Event alive in any queue or in flight; relaxed order is enough for a plain count.
std::atomic<long> g_live_events{0};

bool SameKind(const Event& pending, const Event& incoming) {
  if (pending.code != incoming.code) return false;
  // NewSelection coalesces per control; the others per window.
  if (incoming.Is(EventCode::kNewSelection)) return pending.control == incoming.control &&
                                                    pending.field == incoming.field;
  return true;
}

bool IsBuildEvent(std::uint32_t code) {
  return code == Internal(EventCode::kBuildFile) || code == Internal(EventCode::kBuildKey);
}

}  // namespace

Event::Event() { g_live_events.fetch_add(1, std::memory_order_relaxed); }
Event::Event(std::uint32_t internal_code) : Event() { code = internal_code; }
Event::Event(const Event& other)
    : code(other.code),
      window(other.window),
      control(other.control),
      field(other.field),
      focus_control(other.focus_control),
      mouse_x(other.mouse_x),
      mouse_y(other.mouse_y),
      key_code(other.key_code),
      key_char(other.key_char),
      key_state(other.key_state),
      kind(other.kind),
      notify_code(other.notify_code),
      notify_thread(other.notify_thread),
      notify_parameter(other.notify_parameter),
      rejection(other.rejection) {
  g_live_events.fetch_add(1, std::memory_order_relaxed);
}
Event::~Event() { g_live_events.fetch_sub(1, std::memory_order_relaxed); }

long LiveEvents() { return g_live_events.load(std::memory_order_relaxed); }

bool Coalesces(std::uint32_t code) {
  switch (code) {
    case Internal(EventCode::kNewSelection):
    case Internal(EventCode::kTimer):
    case Internal(EventCode::kMoved):
    case Internal(EventCode::kSized):
    case Internal(EventCode::kBuildFile):
    case Internal(EventCode::kBuildKey):
      return true;
    default:
      return false;
  }
}

// A ring of Event pointers: m_head is the first slot, m_count covers the used span, and null slots
// inside it are holes left by removals.
EventQueue::EventQueue() : m_slots(kInitialCapacity, nullptr) {}

EventQueue::~EventQueue() {
  for (Event* e : m_slots) delete e;
}

// Live events are copied in order into a fresh array starting at index 0, which drops every hole;
// running out of memory is fatal.
void EventQueue::Relayout(std::size_t capacity) {
  std::vector<Event*> slots;
  try {
    slots.assign(capacity, nullptr);
  } catch (const std::bad_alloc&) {
    core::FatalFailure(core::FatalCode::kNoMemoryEventQueue);
  }
  std::size_t n = 0;
  for (std::size_t i = 0; i < m_count; ++i)
    if (Event* e = At(i)) slots[n++] = e;
  m_slots.swap(slots);
  m_head = 0;
  m_count = n;
  m_holes = 0;
}

bool EventQueue::MakeRoom() {
  // A full ring is first compacted if it has holes, else doubled up to kMaxCapacity; false means
  // the queue is full.
  if (m_count < m_slots.size()) return true;
  if (m_holes > 0) {
    Relayout(m_slots.size());
    return true;
  }
  if (m_slots.size() >= kMaxCapacity) return false;
  Relayout(m_slots.size() * 2);
  return true;
}

void EventQueue::MaybeShrink() {
  // Fewer than a third used: half the array, never below the initial size.
  if (m_slots.size() > kInitialCapacity && Size() * 3 < m_slots.size())
    Relayout(m_slots.size() / 2);
}

bool EventQueue::PushFrontRaw(Event* e) {
  if (!MakeRoom()) {
    // The event is deleted on failure, so the caller cannot reuse it.
    delete e;
    return false;
  }
  // The head steps back one slot with wrap-around: head 0 in 16 slots becomes 15.
  m_head = (m_head + m_slots.size() - 1) % m_slots.size();
  m_slots[m_head] = e;
  ++m_count;
  return true;
}

bool EventQueue::PushFront(std::unique_ptr<Event> event) { return PushFrontRaw(event.release()); }

EventQueue::Placed EventQueue::Insert(std::unique_ptr<Event> event, bool priority) {
  if (Coalesces(event->code)) {
    const bool build = IsBuildEvent(event->code);
    std::size_t i = m_count;
    bool stopped = false;
    // Searches from the back; a build event stops at BuildDone so it is never merged into a build
    // that already finished.
    while (i > 0) {
      --i;
      Event*& slot = At(i);
      if (!slot) continue;
      if (build && slot->Is(EventCode::kBuildDone)) {
        stopped = true;
        break;
      }
      if (!SameKind(*slot, *event)) continue;
      delete slot;
      // Without priority the new event takes the old one's place; with priority the old slot
      // becomes a hole and the new event goes to the front.
      if (!priority) {
        slot = event.release();
        return Placed::kReplaced;
      }
      slot = nullptr;
      ++m_holes;
      return PushFrontRaw(event.release()) ? Placed::kFront : Placed::kDropped;
    }
    // The search went through the whole queue: a good moment to close up its holes.
    if (!stopped && m_holes > 0) Relayout(m_slots.size());
  }
  if (priority) return PushFrontRaw(event.release()) ? Placed::kFront : Placed::kDropped;
  if (!MakeRoom()) return Placed::kDropped;  // `event` deletes itself
  // The slot just past the last used one, wrapping round the ring.
  At(m_count) = event.release();
  ++m_count;
  return Placed::kBack;
}

std::unique_ptr<Event> EventQueue::Take() {
  while (m_count > 0) {
    Event* e = m_slots[m_head];
    m_slots[m_head] = nullptr;
    m_head = (m_head + 1) % m_slots.size();
    --m_count;
    // A hole is skipped and uncounted, so Take returns only real events.
    if (!e) {
      --m_holes;
      continue;
    }
    if (m_count == 0) m_head = 0;
    MaybeShrink();
    return std::unique_ptr<Event>(e);
  }
  m_head = 0;
  m_holes = 0;
  return nullptr;
}

std::size_t EventQueue::RemoveIf(const std::function<bool(const Event&)>& match) {
  std::size_t removed = 0;
  for (std::size_t i = 0; i < m_count; ++i) {
    Event*& slot = At(i);
    if (slot && match(*slot)) {
      delete slot;
      slot = nullptr;
      ++m_holes;
      ++removed;
    }
  }
  if (removed) MaybeShrink();
  return removed;
}

std::vector<std::unique_ptr<Event>> EventQueue::TakeAll() {
  std::vector<std::unique_ptr<Event>> all;
  all.reserve(Size());
  while (auto e = Take()) all.push_back(std::move(e));
  return all;
}

void EventQueue::ForEach(const std::function<void(const Event&)>& visit) const {
  for (std::size_t i = 0; i < m_count; ++i)
    if (const Event* e = At(i)) visit(*e);
}

void MigrateNotifyEvents(EventQueue& from, EventQueue* to, void* to_window) {
  std::vector<std::unique_ptr<Event>> all = from.TakeAll();
  // With no target every event is deleted when `all` goes out of scope; with one, only Notify
  // events are moved and the rest deleted.
  if (!to) return;
  // Front insertion in reverse keeps their order ahead of what `to` already holds.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (!(*it)->Is(EventCode::kNotify)) continue;
    (*it)->window = to_window;
    (*it)->control = nullptr;  // the control belonged to the closed window
    (*it)->focus_control = nullptr;
    to->PushFront(std::move(*it));
  }
}

}  // namespace tsl::window
