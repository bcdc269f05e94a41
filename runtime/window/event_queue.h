// The event object and the per-window event queue: a circular array that grows and
// shrinks geometrically, removes entries lazily (holes) and coalesces repeated events.
// Portable. A queue belongs to its window's thread; nothing here locks.
#pragma once

#include "runtime/window/events.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tsl::window {

enum class EventKind : std::uint8_t {
  kPlain,
  kNotify,    // EVENT:Notify with its code, thread and parameter
  kRejected,  // EVENT:Rejected with its rejection code
};

// One delivered event. Owned by its queue until taken, then by the dispatcher, which
// deletes it. `window`, `control` and `focus_control` are the engine's objects, opaque
// here. Every live event is counted (LiveEvents) so tests can see none leaks.
struct Event {
  Event();
  explicit Event(std::uint32_t internal_code);
  ~Event();
  Event(const Event& other);             // a copy is a new event, unlocked and not busy
  Event& operator=(const Event&) = delete;

  // The code without the base.
  std::uint32_t Code() const { return code - kEventBase; }
  bool Is(EventCode c) const { return code == Internal(c); }

  std::uint32_t code = 0;  // with the base
  void* window = nullptr;
  void* control = nullptr;
  std::int32_t field = 0;  // the control's field equate; 0 when none
  void* focus_control = nullptr;
  std::int32_t mouse_x = 0, mouse_y = 0;
  std::uint32_t key_code = 0, key_char = 0, key_state = 0;
  std::int32_t lock_count = 0;
  bool busy = false;

  EventKind kind = EventKind::kPlain;
  std::uint32_t notify_code = 0;
  std::int32_t notify_thread = 0;
  std::intptr_t notify_parameter = 0;
  std::int32_t rejection = 0;
};
// Events alive in the process now.
long LiveEvents();

// Whether a pending event of this code is replaced by a new one instead of queued again.
bool Coalesces(std::uint32_t internal_code);

class EventQueue {
 public:
  static constexpr std::size_t kInitialCapacity = 16;
  static constexpr std::size_t kMaxCapacity = 4096;

  EventQueue();
  ~EventQueue();  // deletes what is pending
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  enum class Placed { kBack, kFront, kReplaced, kDropped };
  // Queues `event` by the posting rules: a NewSelection (same control), Timer, Moved,
  // Sized, BuildFile or BuildKey replaces a pending one of its code (the build events
  // look back only as far as a pending BuildDone): a normal post takes its place, a
  // priority post removes it and goes to the front. Otherwise priority goes to the front,
  // else to the back. A full queue of kMaxCapacity drops the new event (deleted).
  Placed Insert(std::unique_ptr<Event> event, bool priority);
  // At the front, no coalescing; false (and the event deleted) when full.
  bool PushFront(std::unique_ptr<Event> event);
  // The first pending event, or null when none.
  std::unique_ptr<Event> Take();
  // Removes (as holes) every pending event `match` accepts; returns how many.
  std::size_t RemoveIf(const std::function<bool(const Event&)>& match);
  // Every pending event in order; the queue is left empty.
  std::vector<std::unique_ptr<Event>> TakeAll();
  // Visits the pending events in order.
  void ForEach(const std::function<void(const Event&)>& visit) const;

  std::size_t Size() const { return m_count - m_holes; }  // pending events
  bool Empty() const { return Size() == 0; }
  std::size_t Capacity() const { return m_slots.size(); }
  std::size_t Holes() const { return m_holes; }

 private:
  Event*& At(std::size_t i) { return m_slots[(m_head + i) % m_slots.size()]; }
  Event* At(std::size_t i) const { return m_slots[(m_head + i) % m_slots.size()]; }
  // Makes room for one more entry: compacts holes away, else doubles; false when full.
  bool MakeRoom();
  // Moves the entries, holes removed, into an array of `capacity` slots.
  void Relayout(std::size_t capacity);
  void MaybeShrink();
  bool PushFrontRaw(Event* e);

  std::vector<Event*> m_slots;
  std::size_t m_head = 0;
  std::size_t m_count = 0;  // entries, holes included
  std::size_t m_holes = 0;
};

// Moves the EVENT:Notify events of a closing window's queue, in their order, to the front
// of `to`; the rest are deleted. With no `to` every event is deleted.
void MigrateNotifyEvents(EventQueue& from, EventQueue* to, void* to_window);

}  // namespace tsl::window
