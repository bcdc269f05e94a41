// The per-window event queue: delivery order, coalescing, growth, the drop at 4096,
// holes and shrinking, and Notify migration.
#include "runtime/window/event_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tsl::window {
namespace {

// One insertion in a table row. The code is added to kEventBase by Make. The field value doubles
// as the control identity. The tag goes into mouse_x, so each delivery shows which post it came
// from.
struct Post {
  std::uint32_t code;  // without the base
  bool priority = false;
  std::int32_t field = 0;
  int tag = 0;  // told apart by mouse_x
};

// Builds a heap event from a Post. The queue takes ownership through the unique_ptr, and the
// fixture's live-event count checks that it is released again.
std::unique_ptr<Event> Make(const Post& p) {
  auto e = std::make_unique<Event>(kEventBase + p.code);
  e->field = p.field;
  // The control pointer is made from the field value, so rows with equal fields share a control.
  // In the new-selection case, fields 7 and 8 act as two different controls.
  e->control = reinterpret_cast<void*>(static_cast<std::intptr_t>(p.field));
  e->mouse_x = p.tag;
  return e;
}

// "code/tag" of every event, taken in order.
std::vector<std::string> Drain(EventQueue& q) {
  // Take returns null once the queue is empty, which ends the loop. Code() yields the number
  // without kEventBase, as the expected strings such as "523/3" show.
  std::vector<std::string> out;
  while (auto e = q.Take())
    out.push_back(std::to_string(e->Code()) + "/" + std::to_string(e->mouse_x));
  return out;
}

// Compares the count of live Event objects before and after each test. Any event a queue fails to
// delete, including dropped or migrated ones, shows up as a leak.
class EventQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { m_live = LiveEvents(); }
  void TearDown() override { EXPECT_EQ(LiveEvents(), m_live) << "events leaked"; }
  long m_live = 0;
};

TEST_F(EventQueueTest, PostsAreDeliveredByTheOrderingAndCoalescingRules) {
  // Codes are relative to kEventBase, as in Post. For example, 523 is the timer and 578 is
  // BuildDone.
  const int kTimer = 523, kSized = 561, kMoved = 560, kNewSel = 2;
  const int kBuildFile = 576, kBuildDone = 578;
  struct Case {
    const char* what;
    std::vector<Post> posts;
    // Expected deliveries in take order, as "code/tag" strings built by Drain.
    std::vector<std::string> delivered;
  } cases[] = {
      {"normal posts in order", {{1, false, 0, 1}, {1023, false, 0, 2}, {515, false, 0, 3}},
       {"1/1", "1023/2", "515/3"}},
      {"priority goes first, latest priority first",
       {{1, false, 0, 1}, {2, true, 5, 2}, {3, true, 0, 3}}, {"3/3", "2/2", "1/1"}},
      {"two timers give one delivery in the first's place",
       {{kTimer, false, 0, 1}, {1, false, 0, 2}, {kTimer, false, 0, 3}}, {"523/3", "1/2"}},
      {"a priority timer removes the pending one and goes first",
       {{1, false, 0, 1}, {kTimer, false, 0, 2}, {kTimer, true, 0, 3}}, {"523/3", "1/1"}},
      {"sized and moved coalesce separately",
       {{kSized, false, 0, 1}, {kMoved, false, 0, 2}, {kSized, false, 0, 3}, {kMoved, false, 0, 4}},
       {"561/3", "560/4"}},
      {"new selection coalesces per control",
       {{kNewSel, false, 7, 1}, {kNewSel, false, 8, 2}, {kNewSel, false, 7, 3}},
       {"2/3", "2/2"}},
      {"accepted never coalesces", {{1, false, 7, 1}, {1, false, 7, 2}}, {"1/1", "1/2"}},
      {"build events look back only to a pending BuildDone",
       {{kBuildFile, false, 0, 1}, {kBuildDone, false, 0, 2}, {kBuildFile, false, 0, 3},
        {kBuildFile, false, 0, 4}},
       {"576/1", "578/2", "576/4"}},
  };
  // The rows trace the rules. Priority posts go ahead of all normal ones, the latest first. A
  // second timer keeps the first timer's slot but carries the later tag (523/3 before 1/2). Sized
  // and moved merge only with their own kind. New selection merges only for the same control, so
  // the field-7 posts become "2/3" and the field-8 post stays "2/2". In the build row, the
  // look-back from tag 3 stops at BuildDone, so tag 1 survives, while tag 4 replaces tag 3.
  for (const Case& c : cases) {
    EventQueue q;
    // Each case starts from a fresh queue, so earlier rows cannot coalesce with later ones.
    for (const Post& p : c.posts) q.Insert(Make(p), p.priority);
    EXPECT_EQ(Drain(q), c.delivered) << c.what;
  }
}

TEST_F(EventQueueTest, GrowsByDoublingToTheLimitThenDropsNewEvents) {
  EventQueue q;
  EXPECT_EQ(q.Capacity(), 16u);
  std::vector<std::size_t> capacities;
  // 4096 normal posts are all accepted. Recording the capacity only when it changes shows it
  // doubling from 16 up to exactly 4096.
  for (int i = 0; i < 4096; ++i) {
    ASSERT_NE(q.Insert(Make({1023, false, 0, i}), false), EventQueue::Placed::kDropped);
    if (capacities.empty() || capacities.back() != q.Capacity()) capacities.push_back(q.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<std::size_t>{16, 32, 64, 128, 256, 512, 1024, 2048, 4096}));
  // At 4096 entries, a new event is refused whether or not it is priority, and the size stays
  // 4096. The fixture's leak check confirms that refused events are deleted.
  EXPECT_EQ(q.Insert(Make({1023, false, 0, -1}), false), EventQueue::Placed::kDropped);
  EXPECT_EQ(q.Insert(Make({1023, true, 0, -2}), true), EventQueue::Placed::kDropped);
  EXPECT_EQ(q.Size(), 4096u);
  // The queue still delivers its first events first; the dropped ones never appear.
  EXPECT_EQ(q.Take()->mouse_x, 0);
  EXPECT_EQ(q.Take()->mouse_x, 1);
  // Taking shrinks it by halves, never below 16.
  while (q.Size() > 20) q.Take();
  EXPECT_LE(q.Capacity(), 64u);
  // Emptying the queue stops the shrinking at the floor of 16, never below.
  while (q.Take()) {}
  EXPECT_EQ(q.Capacity(), 16u);
}

TEST_F(EventQueueTest, RemovedEntriesBecomeHolesThatAreSkippedAndClosedUp) {
  EventQueue q;
  // Field alternates 0,1 with i, so the odd tags 1,3,5,7,9 carry field 1.
  for (int i = 0; i < 10; ++i) q.Insert(Make({1, false, i % 2, i}), false);
  // The five removed entries leave holes: Size counts live events only, and Holes counts the gaps
  // left in place.
  EXPECT_EQ(q.RemoveIf([](const Event& e) { return e.field == 1; }), 5u);
  EXPECT_EQ(q.Size(), 5u);
  EXPECT_EQ(q.Holes(), 5u);
  // Filling up to the capacity closes the holes instead of growing.
  for (int i = 10; i < 21; ++i) q.Insert(Make({1, false, 0, i}), false);
  EXPECT_EQ(q.Capacity(), 16u);
  EXPECT_EQ(q.Holes(), 0u);
  std::vector<std::string> expected;
  // Closing holes keeps insertion order: the even survivors, then 10 through 20.
  for (int i : {0, 2, 4, 6, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})
    expected.push_back("1/" + std::to_string(i));
  EXPECT_EQ(Drain(q), expected);
}

TEST_F(EventQueueTest, WrapsAroundAfterTakesAndFrontInsertions) {
  EventQueue q;
  // Each round queues 13 events in 16 slots. Taking them all moves the head forward, so later
  // rounds wrap past the end of the storage.
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 12; ++i) q.Insert(Make({1, false, 0, round * 100 + i}), false);
    // PushFront puts the event ahead of the 12 already queued, so it is taken first.
    q.PushFront(Make({2, false, 0, round}));
    ASSERT_EQ(q.Take()->Code(), 2u);
    for (int i = 0; i < 12; ++i) ASSERT_EQ(q.Take()->mouse_x, round * 100 + i);
  }
  EXPECT_TRUE(q.Empty());
}

TEST_F(EventQueueTest, NotifyEventsMoveInOrderToTheFrontOfTheNextWindow) {
  EventQueue closing, next;
  next.Insert(Make({1, false, 0, 1}), false);
  // Code 522 entries are the ones carried over. The 1 and the 523 in between stay behind and are
  // deleted.
  closing.Insert(Make({522, false, 0, 10}), false);
  closing.Insert(Make({1, false, 0, 11}), false);
  closing.Insert(Make({523, false, 0, 12}), false);
  closing.Insert(Make({522, false, 0, 13}), false);
  int other_window = 0;
  // The third argument becomes the window of every moved event. The moved events keep their
  // relative order and go ahead of the event already in next.
  MigrateNotifyEvents(closing, &next, &other_window);
  EXPECT_TRUE(closing.Empty());
  std::vector<void*> windows;
  next.ForEach([&](const Event& e) { windows.push_back(e.window); });
  EXPECT_EQ(windows[0], &other_window);
  EXPECT_EQ(Drain(next), (std::vector<std::string>{"522/10", "522/13", "1/1"}));

  // Without a window to take them, they are deleted with the rest.
  closing.Insert(Make({522, false, 0, 20}), false);
  // With no receiving queue, the Notify events are deleted with the others. The leak check in
  // TearDown confirms that nothing is left alive.
  MigrateNotifyEvents(closing, nullptr, nullptr);
  EXPECT_TRUE(closing.Empty());
}

// Copying keeps the code and notify data but starts the copy with lock_count 0 and busy false.
TEST_F(EventQueueTest, ACopyIsANewUnlockedEvent) {
  Event e(Internal(EventCode::kNotify));
  e.kind = EventKind::kNotify;
  e.notify_code = 7;
  e.lock_count = 2;
  e.busy = true;
  Event c(e);
  EXPECT_EQ(c.code, e.code);
  EXPECT_EQ(c.notify_code, 7u);
  EXPECT_EQ(c.lock_count, 0);
  EXPECT_FALSE(c.busy);
}

}  // namespace
}  // namespace tsl::window
