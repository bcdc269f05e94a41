// Fuzz target: sequences of event queue operations checked against a plain model (a
// deque with the same posting rules written the obvious way). Every take must give the
// model's event, sizes must agree, and the array must stay within its limits.
#include "runtime/window/event_queue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>

using namespace tsl::window;

namespace {

struct Item {
  std::uint32_t code;  // without the base
  std::int32_t field;
  int tag;
};

// A few codes of each behaviour: plain, coalescing per window, per control, build.
constexpr std::uint32_t kCodes[] = {1, 2, 523, 560, 561, 576, 577, 578, 522, 1023};

bool Coalescing(std::uint32_t c) { return c == 2 || c == 523 || c == 560 || c == 561 || c == 576 || c == 577; }

void ModelInsert(std::deque<Item>& m, const Item& it, bool priority) {
  if (Coalescing(it.code)) {
    const bool build = it.code == 576 || it.code == 577;
    for (std::size_t i = m.size(); i > 0; --i) {
      Item& p = m[i - 1];
      if (build && p.code == 578) break;
      if (p.code != it.code || (it.code == 2 && p.field != it.field)) continue;
      if (!priority) {
        p = it;
        return;
      }
      m.erase(m.begin() + static_cast<std::ptrdiff_t>(i - 1));
      m.push_front(it);
      return;
    }
  }
  if (m.size() >= EventQueue::kMaxCapacity) return;
  if (priority) m.push_front(it);
  else m.push_back(it);
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const long live = LiveEvents();
  {
    EventQueue q;
    std::deque<Item> model;
    int tag = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
      const std::uint8_t op = data[i], arg = data[i + 1];
      switch (op % 6) {
        case 0:
        case 1: {  // insert; a repeat count lets inputs reach the limit
          const int repeat = op % 6 == 1 ? 1 + (arg >> 4) * 64 : 1;
          for (int r = 0; r < repeat; ++r) {
            Item it{kCodes[arg % 10], (arg >> 4) & 3, ++tag};
            const bool priority = (op & 0x40) != 0;
            auto e = std::make_unique<Event>(kEventBase + it.code);
            e->field = it.field;
            e->mouse_x = it.tag;
            q.Insert(std::move(e), priority);
            ModelInsert(model, it, priority);
          }
          break;
        }
        case 2: {  // take
          auto e = q.Take();
          Check(static_cast<bool>(e) == !model.empty());
          if (e) {
            Check(e->Code() == model.front().code && e->mouse_x == model.front().tag);
            model.pop_front();
          }
          break;
        }
        case 3: {  // remove the events of one control (holes)
          const std::int32_t f = arg & 3;
          const std::size_t n = q.RemoveIf([f](const Event& e) { return e.field == f; });
          const auto before = model.size();
          std::erase_if(model, [f](const Item& it) { return it.field == f; });
          Check(n == before - model.size());
          break;
        }
        case 4: {  // front insertion without coalescing
          Item it{kCodes[arg % 10], 0, ++tag};
          auto e = std::make_unique<Event>(kEventBase + it.code);
          e->mouse_x = it.tag;
          const bool placed = q.PushFront(std::move(e));
          Check(placed == (model.size() < EventQueue::kMaxCapacity));
          if (placed) model.push_front(it);
          break;
        }
        default: {  // the whole order
          std::size_t k = 0;
          q.ForEach([&](const Event& e) {
            Check(k < model.size() && e.mouse_x == model[k].tag);
            ++k;
          });
          Check(k == model.size());
          break;
        }
      }
      Check(q.Size() == model.size());
      const std::size_t cap = q.Capacity();
      Check(cap >= EventQueue::kInitialCapacity && cap <= EventQueue::kMaxCapacity);
      Check((cap & (cap - 1)) == 0);
      Check(q.Size() + q.Holes() <= cap);
    }
  }
  Check(LiveEvents() == live);
  return 0;
}
