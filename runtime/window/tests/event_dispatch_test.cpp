// The dispatcher over a fake window: outcomes, handler bytes, registrations changed by a
// running handler, error 545, accept-all, the in-progress bits, nested loops and the
// frame's close.
#include "runtime/window/event_dispatch.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tsl::window {
namespace {

// Controls are small integers cast to pointers; their field equate is the same number.
void* Ctl(std::intptr_t n) { return reinterpret_cast<void*>(n); }

// Implements EventPort with plain fields that each test sets. log records the body's lines and the
// port's calls in one order, and Bodies() picks out the body lines by their '/'.
class FakeWindow : public EventPort {
 public:
  WindowEvents events;
  std::vector<std::string> log;  // what the body and the port saw, in order
  // By default the window is on its owning thread, is the top window, exists, has a running timer
  // and is not a frame. In that state dispatch goes ahead.
  bool owning = true, top = true, exists = true, timer = true, frame = false;
  void* focus = nullptr;
  std::vector<std::intptr_t> bound;       // controls bound to variables, creation order
  std::set<std::intptr_t> rejecting;
  std::vector<int> errors;
  // The frame's MDI children: open, enabled, and whether they refuse CloseDown.
  struct Child {
    bool open = true, enabled = true, refuses = false;
  };
  std::map<std::intptr_t, Child> children;  // larger key: higher in z-order
  int beeps = 0;

  WindowEvents& Events() override { return events; }
  void* WindowObject() override { return this; }
  bool OnOwningThread() override { return owning; }
  bool IsTopWindow() override { return top; }
  bool Exists() override { return exists; }
  bool TimerRunning() override { return timer; }
  void* FocusControl() override { return focus; }
  // Turns the pointer back into its integer, so Ctl(n) has field n.
  std::int32_t FieldOf(void* c) override {
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(c));
  }
  void MarkResized() override { log.push_back("resized"); }
  // A null `after` gives the first bound control. Otherwise the result is the control after
  // `after`. If `after` is not bound, the scan reaches the end and the result is null.
  void* NextBoundControl(void* after) override {
    auto it = bound.begin();
    if (after) {
      while (it != bound.end() && Ctl(*it) != after) ++it;
      if (it != bound.end()) ++it;
    }
    return it == bound.end() ? nullptr : Ctl(*it);
  }
  bool Rejects(void* c) override { return rejecting.count(FieldOf(c)) != 0; }
  void Focus(void* c) override {
    focus = c;
    log.push_back("focus " + std::to_string(FieldOf(c)));
  }
  bool IsFrame() override { return frame; }
  bool HasMdiChildren() override {
    for (auto& [k, c] : children)
      if (c.open) return true;
    return false;
  }
  // Walks from the largest key down, so the child highest in z-order that is open and enabled is
  // found first.
  void* TopmostEnabledMdiChild() override {
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if (it->second.open && it->second.enabled) return Ctl(it->first);
    return nullptr;
  }
  // A refusing child sets frame_close.refused, and any other child closes. The return is true in
  // both cases.
  bool AskChildToClose(void* child) override {
    const auto k = reinterpret_cast<std::intptr_t>(child);
    log.push_back("ask " + std::to_string(k));
    // The child answers on its own thread; here at once.
    if (children[k].refuses) events.frame_close.refused.store(true);
    else children[k].open = false;
    return true;
  }
  bool ChildOpen(void* child) override {
    return children[reinterpret_cast<std::intptr_t>(child)].open;
  }
  void Beep() override { ++beeps; }
  void AnswerFrameClose(bool closes) override { log.push_back(closes ? "answer close" : "answer keep"); }
  void LockThread() override { log.push_back("lock"); }
  void UnlockThread() override { log.push_back("unlock"); }
  void ReportError(int number) override { errors.push_back(number); }
  void RefreshOtherThreads() override {}

  // The event code is kEventBase + code, and the control pointer and field carry the same number.
  // `priority` goes to the queue's Insert.
  void Post(std::uint32_t code, std::intptr_t control = 0, bool priority = false) {
    auto e = std::make_unique<Event>(kEventBase + code);
    e->control = Ctl(control);
    e->field = static_cast<std::int32_t>(control);
    e->window = this;
    events.queue.Insert(std::move(e), priority);
  }
  // A body that logs "code/field" and answers from `outcomes` by code (default normal).
  void UseBody(std::map<std::uint32_t, int> outcomes = {}) {
    // `outcomes` is captured by value, so the map lives as long as the loop's body does. The body
    // reads the event being dispatched from accept.current.
    BeginLoop(events, [this, outcomes] {
      const Event* e = events.accept.current;
      log.push_back(std::to_string(e->Code()) + "/" + std::to_string(e->field));
      auto it = outcomes.find(e->Code());
      return it == outcomes.end() ? kOutcomeNormal : it->second;
    }, this);
  }
  // Only the body's lines.
  std::vector<std::string> Bodies() const {
    std::vector<std::string> out;
    for (const std::string& s : log)
      if (s.find('/') != std::string::npos) out.push_back(s);
    return out;
  }
};

// The count of live events must match before and after each test. So every Event that is queued or
// passed in must be destroyed by dispatch, including discarded ones.
class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override { m_live = LiveEvents(); }
  void TearDown() override { EXPECT_EQ(LiveEvents(), m_live) << "events leaked"; }
  long m_live = 0;
};

TEST_F(DispatchTest, OutcomesDecideWhetherTheLoopGoesOn) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> posts;
    std::map<std::uint32_t, int> outcomes;
    PassResult result;
    std::vector<std::string> bodies;
    // A CloseWindow (513) or CloseDown (514) that closes ends the pass before the queued 1 and
    // marks the window to close. A CYCLE outcome lets the 1 run and marks nothing. OpenFailed and
    // BuildDone end the loop without marking, and BuildDone ends it even when its outcome is
    // CYCLE.
    bool marked;
  } cases[] = {
      {"all handled", {515, 1}, {}, PassResult::kContinue, {"515/0", "1/0"}, false},
      {"CloseWindow ends the loop", {513, 1}, {}, PassResult::kEndLoop, {"513/0"}, true},
      {"CYCLE on CloseWindow keeps it open", {513, 1}, {{513, kOutcomeCycle}},
       PassResult::kContinue, {"513/0", "1/0"}, false},
      {"BREAK ends at once", {1023, 1}, {{1023, kOutcomeBreak}}, PassResult::kEndLoop,
       {"1023/0"}, false},
      {"CloseDown closes like CloseWindow", {514}, {}, PassResult::kEndLoop, {"514/0"}, true},
      {"OpenFailed ends the loop", {516, 1}, {}, PassResult::kEndLoop, {"516/0"}, false},
      {"BuildDone ends with its outcome", {578, 1}, {{578, kOutcomeCycle}},
       PassResult::kEndLoop, {"578/0"}, false},
  };
  for (const Case& c : cases) {
    FakeWindow w;
    w.UseBody(c.outcomes);
    for (std::uint32_t code : c.posts) w.Post(code);
    EXPECT_EQ(DispatchQueued(w), c.result) << c.what;
    EXPECT_EQ(w.Bodies(), c.bodies) << c.what;
    EXPECT_EQ(w.events.accept.marked_to_close, c.marked) << c.what;
  }
}

TEST_F(DispatchTest, TheBodyRunsUnlockedAndSeesTheEventAsCurrent) {
  FakeWindow w;
  w.UseBody();
  w.Post(1, 22);
  EXPECT_EQ(DispatchQueued(w), PassResult::kContinue);
  // The dispatcher releases the thread lock around the body and takes it back afterwards. It
  // clears current and returns depth to 0 once the body has run.
  EXPECT_EQ(w.log, (std::vector<std::string>{"unlock", "1/22", "lock"}));
  EXPECT_EQ(w.events.accept.current, nullptr);
  EXPECT_EQ(w.events.accept.depth, 0);
}

// These globals let plain function pointers log calls and choose a byte to return. The object
// passed in is the registered char array, which is why it can be logged as a string.
std::vector<std::string>* g_calls = nullptr;
std::uint8_t g_byte = 0;
std::uint8_t Recording(void* object) {
  g_calls->push_back(static_cast<const char*>(object));
  return g_byte;
}
std::uint8_t Zero(void* object) {
  g_calls->push_back(static_cast<const char*>(object));
  return 0;
}

TEST_F(DispatchTest, HandlerBytesMapToOutcomesAndKeepTheBodyFromRunning) {
  struct Case {
    std::uint8_t byte;
    bool body_runs;
    PassResult result;
  } cases[] = {{0, true, PassResult::kContinue},
               {3, false, PassResult::kEndLoop},
               {5, false, PassResult::kContinue},
               {7, false, PassResult::kContinue},
               {255, false, PassResult::kContinue}};
  for (const Case& c : cases) {
    std::vector<std::string> calls;
    g_calls = &calls;
    g_byte = c.byte;
    FakeWindow w;
    w.UseBody();
    char first[] = "first", latest[] = "latest";
    w.events.registrations.Add(kAllEvents, Zero, first, true, 0);
    w.events.registrations.Add(1023, Recording, latest, false, 0);
    w.Post(1023);
    EXPECT_EQ(DispatchQueued(w), c.result) << int(c.byte);
    EXPECT_EQ(!w.Bodies().empty(), c.body_runs) << int(c.byte);
    // The latest registration runs first; a stop keeps the earlier one from running.
    const std::vector<std::string> expected =
        c.byte ? std::vector<std::string>{"latest"} : std::vector<std::string>{"latest", "first"};
    EXPECT_EQ(calls, expected) << int(c.byte);
  }
  EXPECT_EQ(MapHandlerByte(5).outcome, kOutcomeCycle);
  EXPECT_EQ(MapHandlerByte(3).outcome, kOutcomeBreak);
}

TEST_F(DispatchTest, RegistrationsMatchByCodeAndControl) {
  std::vector<std::string> calls;
  g_calls = &calls;
  FakeWindow w;
  char all[] = "all", field7[] = "field7", any[] = "any", other[] = "other";
  // The flag is false and the control is 0, so this handler is called only for events with no
  // control, such as 515. A true flag with control 0 matches any control.
  w.events.registrations.Add(kAllEvents, Zero, all, false, 0);  // window events only
  w.events.registrations.Add(1, Zero, field7, false, 7);
  w.events.registrations.Add(1, Zero, any, true, 0);
  w.events.registrations.Add(2, Zero, other, true, 0);
  w.Post(1, 7);
  w.Post(1, 8);
  w.Post(515);
  DispatchQueued(w);
  // Event 1/7 matches "any" and then "field7", because the later registration runs first. Event
  // 1/8 matches only "any", and 515 matches only "all".
  EXPECT_EQ(calls, (std::vector<std::string>{"any", "field7", "any", "all"}));
}

FakeWindow* g_window = nullptr;
std::uint8_t Unregistering(void* object) {
  g_calls->push_back(static_cast<const char*>(object));
  // Removes itself and the earlier registration while the run is under way.
  g_window->events.registrations.Remove(1023, nullptr, nullptr, true, true, 0);
  EXPECT_EQ(g_window->events.registrations.Entries().size(), 2u) << "only marked while running";
  return 0;
}

TEST_F(DispatchTest, AnUnregisterMadeByARunningHandlerTakesEffectAfterTheRun) {
  std::vector<std::string> calls;
  g_calls = &calls;
  FakeWindow w;
  g_window = &w;
  w.UseBody();
  char first[] = "first", second[] = "second";
  w.events.registrations.Add(1023, Zero, first, true, 0);
  w.events.registrations.Add(1023, Unregistering, second, true, 0);
  w.Post(1023);
  w.Post(1023);
  DispatchQueued(w);
  // "first" never runs, because the removal marks it during the run, so the run skips it. After
  // the run both registrations are gone, and the second 1023 calls no handler, although the body
  // still runs for both events.
  EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
  EXPECT_EQ(w.events.registrations.Size(), 0u);
  EXPECT_TRUE(w.events.registrations.Entries().empty());
  EXPECT_EQ(w.Bodies(), (std::vector<std::string>{"1023/0", "1023/0"}));
}

TEST_F(DispatchTest, UnregisterMatchesHandlerObjectAndControl) {
  char a[] = "a", b[] = "b";
  RegistrationList r;
  r.Add(1, Zero, a, false, 5);
  r.Add(1, Zero, b, false, 5);
  r.Add(1, Recording, a, false, 6);
  r.Add(2, Zero, a, false, 5);
  // Remove returns how many registrations it took. The exact match takes a/Zero/5. Null handler
  // and object with control 6 take Recording/a/6. Code 3 matches nothing, which leaves b/5 and
  // code 2.
  EXPECT_EQ(r.Remove(1, Zero, a, false, false, 5), 1u);
  EXPECT_EQ(r.Remove(1, nullptr, nullptr, true, false, 6), 1u);
  EXPECT_EQ(r.Remove(3, nullptr, nullptr, true, true, 0), 0u);
  EXPECT_EQ(r.Size(), 2u);
}

TEST_F(DispatchTest, ADispatchOnAnotherThreadIsError545AndBreaks) {
  FakeWindow w;
  w.UseBody();
  w.owning = false;
  // A dispatch off the owning thread reports 545 and returns BREAK without running the body. The
  // event is still freed, which the fixture checks.
  EXPECT_EQ(DispatchOne(w, std::make_unique<Event>(Internal(EventCode::kSelecting))),
            kOutcomeBreak);
  EXPECT_EQ(w.errors, (std::vector<int>{545}));
  EXPECT_TRUE(w.Bodies().empty());
}

TEST_F(DispatchTest, StaleSelectedAndTimersWithoutATimerAreDiscarded) {
  FakeWindow w;
  w.UseBody();
  w.focus = Ctl(4);
  w.timer = false;
  // 257 for control 3 is dropped because the focus is on 4, and only the 257 for 4 reaches the
  // body. The Timer (523) is dropped because no timer is running. 561 runs and marks the window
  // resized.
  w.Post(257, 3);  // control 3 no longer has the focus
  w.Post(257, 4);
  w.Post(523);
  w.Post(561);
  DispatchQueued(w);
  EXPECT_EQ(w.Bodies(), (std::vector<std::string>{"257/4", "561/0"}));
  EXPECT_EQ(w.events.accept.selected_field, 4);
  EXPECT_NE(std::find(w.log.begin(), w.log.end(), "resized"), w.log.end());
}

TEST_F(DispatchTest, AcceptAllVisitsBoundControlsThenCompletes) {
  FakeWindow w;
  w.UseBody();
  w.bound = {2, 5, 9};
  w.events.accept.accept_all = true;
  DispatchQueued(w);
  // Accept-all sends a code 1 event for each bound control, in creation order, then 549 to signal
  // completion, and then clears the flag.
  EXPECT_EQ(w.Bodies(), (std::vector<std::string>{"1/2", "1/5", "1/9", "549/0"}));
  EXPECT_FALSE(w.events.accept.accept_all);
}

TEST_F(DispatchTest, AcceptAllStopsAtARefusingControlAndFocusesIt) {
  FakeWindow w;
  w.UseBody();
  w.bound = {2, 5, 9};
  w.rejecting = {5};
  w.events.accept.accept_all = true;
  DispatchQueued(w);
  // Control 5 refuses, so the walk stops there, gives 5 the focus and sends no 549. Control 9 is
  // never reached, and accept_all is still cleared.
  EXPECT_EQ(w.Bodies(), (std::vector<std::string>{"1/2"}));
  EXPECT_EQ(w.focus, Ctl(5));
  EXPECT_FALSE(w.events.accept.accept_all);
}

TEST_F(DispatchTest, ANestedTimerNeitherRunsTheBodyNorClearsTheOuterBit) {
  FakeWindow w;
  std::vector<std::string> seen;
  BeginLoop(w.events, [&] {
    const Event* e = w.events.accept.current;
    seen.push_back(std::to_string(e->Code()));
    if (e->Is(EventCode::kTimer) && seen.size() == 1) {
      // A synchronous dispatch of another Timer inside the first one's body.
      DispatchOne(w, std::make_unique<Event>(Internal(EventCode::kTimer)));
      EXPECT_EQ(w.events.accept.in_progress & in_progress::kTimer, in_progress::kTimer)
          << "the bit belongs to the outer dispatch";
      DispatchOne(w, std::make_unique<Event>(Internal(EventCode::kSized)));
    }
    return kOutcomeNormal;
  }, &w);
  w.Post(523);
  DispatchQueued(w);
  EXPECT_EQ(seen, (std::vector<std::string>{"523", "561"}));
  // After the outer Timer ends its bit is clear, so the next 523 reaches the body again.
  EXPECT_EQ(w.events.accept.in_progress, 0);
  w.Post(523);
  DispatchQueued(w);
  EXPECT_EQ(seen.back(), "523");
}

TEST_F(DispatchTest, ANestedLoopGetsNestedLoopFirstAndHandsCloseWindowBack) {
  FakeWindow w;
  std::vector<std::string> seen;
  BeginLoop(w.events, [&] {
    const Event* e = w.events.accept.current;
    seen.push_back("outer " + std::to_string(e->Code()));
    if (e->Is(EventCode::kCloseWindow) && seen.size() == 1) {
      BeginLoop(w.events, [&] {
        seen.push_back("inner " + std::to_string(w.events.accept.current->Code()));
        return kOutcomeBreak;
      }, &w);
      // The inner loop's first event is 519, which the inner body answers with BREAK. That ends
      // the inner loop, and EndLoop must pair with its BeginLoop.
      EXPECT_EQ(DispatchQueued(w), PassResult::kEndLoop);
      EndLoop(w.events);
      return kOutcomeCycle;
    }
    return kOutcomeNormal;
  }, &w);
  w.Post(513);
  w.Post(1);
  EXPECT_EQ(DispatchQueued(w), PassResult::kEndLoop);
  // The CloseWindow that was current when the inner loop began is handed back to the outer loop.
  // The second time it is answered normally, which ends the loop and marks the window to close
  // before event 1 is reached.
  EXPECT_EQ(seen, (std::vector<std::string>{"outer 513", "inner 519", "outer 513"}));
  EXPECT_TRUE(w.events.accept.marked_to_close);
  EndLoop(w.events);
  EXPECT_FALSE(w.events.accept.Running());
}

TEST_F(DispatchTest, NothingDispatchesUnlessTheWindowIsItsThreadsTop) {
  FakeWindow w;
  w.UseBody();
  w.top = false;
  w.Post(1);
  // A window that is not its thread's top window dispatches nothing. The event stays queued for a
  // later pass.
  EXPECT_EQ(DispatchQueued(w), PassResult::kContinue);
  EXPECT_TRUE(w.Bodies().empty());
  EXPECT_EQ(w.events.queue.Size(), 1u);
}

TEST_F(DispatchTest, TheFrameAsksItsChildrenInTurnAndStopsAtARefusal) {
  struct Case {
    const char* what;
    std::vector<FakeWindow::Child> children;  // bottom to top
    std::vector<std::string> asked;
    bool closes;
    int beeps;
  } cases[] = {
      {"no children: closes", {}, {}, true, 0},
      {"two children that agree, topmost first",
       {{true, true, false}, {true, true, false}}, {"ask 2", "ask 1"}, true, 0},
      {"the topmost refuses", {{true, true, false}, {true, true, true}}, {"ask 2"}, false, 0},
      {"the lower refuses after the top closed",
       {{true, true, true}, {true, true, false}}, {"ask 2", "ask 1"}, false, 0},
      {"only disabled children: beep", {{true, false, false}}, {}, false, 1},
  };
  for (const Case& c : cases) {
    FakeWindow f;
    f.frame = true;
    f.UseBody();
    // Keys start at 1 because Ctl(0) is null, which TopmostEnabledMdiChild uses to mean that there
    // is no child.
    for (std::size_t i = 0; i < c.children.size(); ++i) f.children[static_cast<std::intptr_t>(i + 1)] = c.children[i];
    f.Post(513);
    PassResult r = DispatchQueued(f);
    // Each child answers between passes; a few passes settle the state.
    for (int pass = 0; pass < 4 && r == PassResult::kContinue; ++pass) r = DispatchQueued(f);
    std::vector<std::string> asked;
    for (const std::string& s : f.log)
      if (s.rfind("ask", 0) == 0) asked.push_back(s);
    EXPECT_EQ(asked, c.asked) << c.what;
    EXPECT_EQ(r == PassResult::kEndLoop, c.closes) << c.what;
    EXPECT_EQ(f.events.accept.marked_to_close, c.closes) << c.what;
    EXPECT_EQ(f.beeps, c.beeps) << c.what;
  }
}

TEST_F(DispatchTest, CloseDownAnswersTheFrame) {
  for (int outcome : {kOutcomeNormal, kOutcomeCycle}) {
    FakeWindow child;
    // CloseDown answers the frame: a NORMAL outcome answers close and CYCLE answers keep.
    child.UseBody({{514, outcome}});
    child.Post(514);
    DispatchQueued(child);
    const std::string expected = outcome == kOutcomeNormal ? "answer close" : "answer keep";
    EXPECT_NE(std::find(child.log.begin(), child.log.end(), expected), child.log.end());
  }
}

}  // namespace
}  // namespace tsl::window
