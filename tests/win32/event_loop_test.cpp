// The event loop on real windows under Wine: a recording body sees the events the engine
// makes (open, timers, close, keys, dialog navigation, IMM commands), posts from other
// threads (with priority, into a message box's loop, to ended threads), nested loops,
// the release of started threads, the session-end box and the registered queries.
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/core/win32/thread_record.h"
#include "runtime/core/win32/threads.h"
#include "runtime/window/activation_state.h"
#include "runtime/window/event_queue.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/menu_commands_win32.h"
#include "runtime/window/win32/properties.h"
#include "runtime/core/string_stack.h"
#include "runtime/window/win32/window_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tsl::window::win32 {
namespace {

using testing::GuiThread;
using testing::PumpFor;
using testing::PumpUntil;
using testing::TakeReports;
using testing::Watchdog;

// Thirty-two 64-byte buffers that every test shares as the bound variables of the windows it
// declares. Their contents are not reset, so a value left by one test is still there in the next.
char g_variables[32][64];
// Gives one address per buffer, in index order. Open, ChildLoop and the other-thread windows all
// pass this same list to their declarations.
std::vector<void*> Uses() {
  std::vector<void*> uses;
  for (auto& v : g_variables) uses.push_back(v);
  return uses;
}

// "code" or "code/field" of each event the body saw.
std::string Seen() {
  // For example, event 515 with field 0 gives "515", and event 258 for control 4 gives "258/4".
  // The expected lists below compare against these strings.
  const std::int32_t f = Field();
  return std::to_string(Event()) + (f ? "/" + std::to_string(f) : "");
}

// A body that records every event and answers through `decide` (normal by default).
struct Recorder {
  // Holds the events in the order the body received them, after the optional filter.
  std::vector<std::string> seen;
  // Picks the outcome for each event. When it is empty the body answers kOutcomeNormal.
  std::function<int()> decide;
  bool quiet_window_events = false;  // leave out activation, move and size events
  // The lambda captures this, so the Recorder must outlive every Accept that runs its body. Each
  // call builds a new lambda over the same seen vector.
  LoopBody Body() {
    return [this] {
      const std::uint32_t e = Event();
      // Events 517, 518, 560 and 561 are dropped from seen only when quiet_window_events is set.
      // decide still runs for them.
      if (!quiet_window_events || (e != 517 && e != 518 && e != 560 && e != 561))
        seen.push_back(Seen());
      return decide ? decide() : kOutcomeNormal;
    };
  }
  // Counts only exact matches, so "523/4" would not count toward "523".
  int Count(const std::string& s) const {
    int n = 0;
    for (const auto& x : seen) n += x == s;
    return n;
  }
};

// Polls every 20 ms for a top-level window of the dialog class with this caption. It returns
// nullptr once timeout_ms has passed. The unsigned DWORD subtraction keeps the elapsed time right
// even if the tick count wraps.
HWND FindBox(const std::string& caption, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < timeout_ms) {
    if (HWND h = FindWindowA("#32770", caption.c_str())) return h;
    Sleep(20);
  }
  return nullptr;
}

// Used as an EnumChildWindows callback. The std::string arrives through the LPARAM and ends up
// holding the longest child text. On a tie the first text is kept, and texts are cut at 255
// characters. Returning TRUE lets the enumeration visit every child.
BOOL CALLBACK LongestText(HWND child, LPARAM out) {
  char buffer[256] = "";
  GetWindowTextA(child, buffer, sizeof buffer);
  auto* best = reinterpret_cast<std::string*>(out);
  if (std::string(buffer).size() > best->size()) *best = buffer;
  return TRUE;
}

// For a path ending in "\\t\\event_loop_test.exe" this gives "event_loop_test". With no separator,
// npos + 1 wraps to 0 and nothing is erased. With no dot, rfind's npos makes substr keep the whole
// name.
std::string ModuleBaseName() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string name = path;
  name.erase(0, name.find_last_of("\\/") + 1);
  return name.substr(0, name.rfind('.'));
}

class EventLoop : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The GUI runtime and the control classes stay
  // started for every later test, including FrameEvents.
  static void SetUpTestSuite() {
    testing::StartGuiRuntime();
    controls::win32::StartControls();
  }
  void SetUp() override {
    // Throws away reports left by earlier tests, so a test's TakeReports sees only its own. The
    // live-event count taken here is the baseline TearDown compares against.
    TakeReports();
    m_live = LiveEvents();
  }
  void TearDown() override {
    // Disposes the windows newest first. The 50 ms pump then lets posted events be delivered or
    // deleted before the live-event count must be back at its baseline.
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) DisposeWindow(std::move(*it));
    m_windows.clear();
    PumpFor(50);
    EXPECT_EQ(LiveEvents(), m_live) << "events lost in transit or leaked";
  }
  // Declares from the EVENTTEST module, opens the window and keeps ownership in m_windows. The
  // returned pointer stays valid until TearDown. EXPECT rather than ASSERT lets the test go on and
  // fail on its own checks.
  Window* Open(const char* label) {
    auto w = DeclareWindow("EVENTTEST", label, Uses());
    OpenWindow(w.get());
    EXPECT_NE(w->hwnd, nullptr) << label;
    m_windows.push_back(std::move(w));
    return m_windows.back().get();
  }
  std::vector<std::unique_ptr<Window>> m_windows;
  long m_live = 0;
  // The watchdog gets a 60000 ms limit, named after this fixture.
  Watchdog m_watchdog{"EventLoop test", 60000};
};

TEST_F(EventLoop, AcceptWithoutAWindowIsError537) {
  Recorder r;
  // With no window open the body must not run at all. The one expected report carries the error
  // text checked below.
  Accept(r.Body());
  EXPECT_TRUE(r.seen.empty());
  const auto reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("ACCEPT loop requires a window"), std::string::npos) << reports[0];
}

TEST_F(EventLoop, OpenWindowComesFirstThenSizedOnAnImmWindow) {
  Window* w = Open("W$EVENTS");
  // Posted before the loop starts, so it waits behind the window's own opening events. Breaking on
  // it bounds the loop.
  Post(1023);
  Recorder r;
  r.decide = [] { return Event() == 1023 ? kOutcomeBreak : kOutcomeNormal; };
  Accept(r.Body());
  ASSERT_GE(r.seen.size(), 3u);
  EXPECT_EQ(r.seen[0], "515");
  // On W$EVENTS, 561 follows 515 directly. The plain window below shows no such event.
  EXPECT_EQ(r.seen[1], "561");
  EXPECT_EQ(r.seen.back(), "1023");
  EXPECT_TRUE(IsWindowVisible(w->hwnd)) << "the first pass shows the window";
  EXPECT_NE(w->hwnd, nullptr) << "BREAK leaves the window open";

  Window* plain = Open("W$PLAIN");
  // Event 1 for control 0. On W$PLAIN the loop must show exactly 515 and then 1, and BREAK again
  // leaves the window open.
  Post(1, 0);
  Recorder p;
  p.decide = [] { return Event() == 1 ? kOutcomeBreak : kOutcomeNormal; };
  Accept(p.Body());
  EXPECT_EQ(p.seen, (std::vector<std::string>{"515", "1"})) << "Post of Accepted for control 0";
  EXPECT_NE(plain->hwnd, nullptr);
}

TEST_F(EventLoop, TwoTimerPostsDeliverOnceAndOnlyWhileTheTimerRuns) {
  Window* w = Open("W$PLAIN");
  SetWindowTimer(*w, 6000);  // a minute: the native timer stays quiet
  // Two posts of the same timer event collapse into one delivery while a window timer runs. The
  // long period keeps the native timer from adding its own.
  Post(523);
  Post(523);
  Post(1023);
  Recorder r;
  r.decide = [] { return Event() == 1023 ? kOutcomeBreak : kOutcomeNormal; };
  Accept(r.Body());
  EXPECT_EQ(r.Count("523"), 1);

  // With the timer stopped, a posted 523 is dropped rather than queued, so the second loop sees
  // only 1023.
  SetWindowTimer(*w, 0);
  Post(523);
  Post(1023);
  Recorder stopped;
  stopped.decide = r.decide;
  Accept(stopped.Body());
  EXPECT_EQ(stopped.Count("523"), 0) << "no timer running: no delivery";
}

TEST_F(EventLoop, TenTicksThenZeroStopsTheTimer) {
  Window* w = Open("W$PLAIN");
  SetWindowTimer(*w, 1);
  int ticks = 0;
  Recorder r;
  r.decide = [&] {
    // The timer stops on the tenth tick, and 1023 is posted behind it. If any tick arrived after
    // stopping, the count would pass 10.
    if (Event() == 523 && ++ticks == 10) {
      SetWindowTimer(*w, 0);
      Post(1023);
    }
    if (Event() == 1023) {
      Sleep(100);  // ten periods: a running timer would tick meanwhile
      // 1024 is posted only after the sleep, so any tick queued during the sleep would reach the
      // body before the break.
      Post(1024);
    }
    return Event() == 1024 ? kOutcomeBreak : kOutcomeNormal;
  };
  Accept(r.Body());
  EXPECT_EQ(r.Count("523"), 10);
  // Stopping the timer also clears the window's timer_id.
  EXPECT_EQ(w->timer_id, 0u);
}

TEST_F(EventLoop, ALoopTimerTicksWhileItsLoopRuns) {
  Window* w = Open("W$PLAIN");
  int ticks = 0;
  // The second argument, 1, gives this loop its own timer. The body counts ticks and breaks at the
  // third.
  Accept([&] {
    if (Event() == 523) ++ticks;
    return ticks == 3 ? kOutcomeBreak : kOutcomeNormal;
  }, 1);
  EXPECT_EQ(ticks, 3);
  // The loop's timer went with its loop: without a window timer no Timer arrives.
  Sleep(50);
  Post(1023);
  Recorder r;
  r.decide = [] { return Event() == 1023 ? kOutcomeBreak : kOutcomeNormal; };
  Accept(r.Body());
  // After the loop ends, a fresh loop with no timer argument gets no 523. The 50 ms sleep gives
  // any leftover tick time to show up.
  EXPECT_EQ(r.Count("523"), 0);
  EXPECT_EQ(w->timer_id, 0u);
}

// A thread timer that ends a loop which would otherwise wait forever.
VOID CALLBACK PostStop(HWND, UINT, UINT_PTR id, DWORD) {
  // Killing the thread timer first makes it fire once. The callback runs on the thread that set
  // the timer, so the 1023 goes to that thread's loop.
  KillTimer(nullptr, id);
  Post(1023);
}

TEST_F(EventLoop, ANestedLoopTimerGivesTheOuterLoopItsTimerBack) {
  Open("W$PLAIN");
  // A three-second guard. If the inner loop never reaches two ticks, PostStop's 1023 breaks the
  // loop that is waiting, so the test fails on its counts instead of hanging.
  const UINT_PTR guard = SetTimer(nullptr, 0, 3000, PostStop);
  int outer_ticks = 0, inner_ticks = 0;
  Accept([&] {
    if (Event() == 1023) return kOutcomeBreak;
    if (Event() == 515)  // (a Timer being handled would hold back the nested loop's ticks)
      Accept([&] {
        if (Event() == 523) ++inner_ticks;
        return inner_ticks == 2 || Event() == 1023 ? kOutcomeBreak : kOutcomeNormal;
      }, 2);
    // Once the nested loop has returned, the outer body goes on counting its own ticks. Reaching
    // two proves the outer timer was restored.
    if (Event() != 523) return kOutcomeNormal;
    return ++outer_ticks == 2 ? kOutcomeBreak : kOutcomeNormal;
  }, 1);
  // Harmless if the guard already fired, since PostStop kills it.
  KillTimer(nullptr, guard);
  EXPECT_EQ(inner_ticks, 2);
  EXPECT_EQ(outer_ticks, 2) << "the outer loop's timer stopped with the nested loop";
}

TEST_F(EventLoop, ALoopTimerLetsTimerEventsThroughOnItsOwnWindowOnly) {
  Open("W$PLAIN");
  Recorder other;
  other.decide = [] { return Event() == 1023 ? kOutcomeBreak : kOutcomeNormal; };
  // The outer loop's timer period of 6000 is long enough that it never ticks during the test. Only
  // its ownership of a loop timer matters here.
  Accept([&] {
    if (Event() != 515) return kOutcomeNormal;
    Open("W$PLAIN");  // the thread's top window now, without a timer
    Post(523);
    Post(1023);
    Accept(other.Body());
    // Breaking after the inner loop returns ends the outer loop too. The posted 523 must have been
    // dropped because the new top window has no timer.
    return kOutcomeBreak;
  }, 6000);
  EXPECT_EQ(other.seen, (std::vector<std::string>{"515", "1023"}));
}

TEST_F(EventLoop, WhileAnotherThreadHoldsTheActivationStateTheLoopDispatchesNothing) {
  Open("W$PLAIN");
  std::atomic<bool> held{false}, released{false};
  // Holds the activation state for about 300 ms from another thread. The atomics tell the test
  // when it has been taken and when it is about to be released.
  std::thread holder([&] {
    HoldActivation();
    held = true;
    Sleep(300);
    released = true;
    ReleaseActivation();
  });
  while (!held) Sleep(1);
  // Posted only once the state is held, so the loop has an event to deliver as soon as it is
  // allowed to.
  Post(1023);
  std::vector<bool> after_release;
  Accept([&] {
    // Records whether the holder had released before each body ran. The first entry must be true,
    // which proves the loop waited.
    after_release.push_back(released.load());
    return Event() == 1023 ? kOutcomeBreak : kOutcomeNormal;
  });
  holder.join();
  ASSERT_FALSE(after_release.empty());
  EXPECT_TRUE(after_release.front()) << "a body ran while another thread held the state";

  // The holder's own loop goes on dispatching.
  HoldActivation();
  // This thread now holds the state itself. The event must still reach the body, giving at least
  // one pass.
  Post(1023);
  int bodies = 0;
  Accept([&] {
    ++bodies;
    return Event() == 1023 ? kOutcomeBreak : kOutcomeNormal;
  });
  // Released before the checks so later tests start with the state free.
  ReleaseActivation();
  EXPECT_GE(bodies, 1);
}

TEST_F(EventLoop, MenuChangesABodyMakesRedrawTheBarAtTheIdleStep) {
  Window* w = Open("W$MENU");
  // Looks up the menu item with equate -21. The ASSERT stops the test if the W$MENU description
  // lacks it.
  MenuItem* file = FindMenuItem(*w, -21);
  ASSERT_NE(file, nullptr);
  ASSERT_NE(MenuStateOf(*w), nullptr);
  bool pending_in_body = false, pending_after_idle = true;
  Accept([&] {
    if (Event() == 515) {
      // Changing the item's text during the body marks its parent bar for redraw. The thread timer
      // set next lets the loop go idle for about 200 ms before 1023 arrives.
      MenuStateOf(*w)->SetText(*file, "&Files");
      pending_in_body = file->parent->redraw_pending;
      SetTimer(nullptr, 0, 200, PostStop);  // the loop idles meanwhile
    }
    if (Event() != 1023) return kOutcomeNormal;
    // Read when PostStop's 1023 arrives, after the loop has passed through its idle step.
    pending_after_idle = file->parent->redraw_pending;
    return kOutcomeBreak;
  });
  EXPECT_TRUE(pending_in_body) << "the bar was redrawn inside the body";
  EXPECT_FALSE(pending_after_idle) << "the idle step left the redraw pending";
}

TEST_F(EventLoop, CycleOnCloseWindowKeepsItOpenANormalEndCloses) {
  Window* w = Open("W$PLAIN");
  int closes = 0;
  Recorder r;
  r.decide = [&] {
    // The WM_CLOSE posted on 515 reaches the body as 513. The first 513 posts another close and
    // answers CYCLE, so the window must still exist. The second 513 answers normally and the loop
    // closes the window.
    if (Event() == 515) PostMessageA(w->hwnd, WM_CLOSE, 0, 0);
    if (Event() == 513 && ++closes == 1) {
      EXPECT_TRUE(IsWindow(w->hwnd));
      PostMessageA(w->hwnd, WM_CLOSE, 0, 0);
      return kOutcomeCycle;
    }
    return kOutcomeNormal;
  };
  Accept(r.Body());
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(w->hwnd, nullptr) << "closed by the loop";
}

TEST_F(EventLoop, AQuitFromTheWindowDependedOnEndsTheLoopAndCloses) {
  Window* w = Open("W$PLAIN");
  Recorder r;
  r.quiet_window_events = true;
  r.decide = [&] {
    // Message 45062 is posted straight to the window. The body answers normally to everything, yet
    // the loop ends and the window closes with no 513 reaching the body.
    if (Event() == 515) PostMessageA(w->hwnd, 45062, 0, 0);
    return kOutcomeNormal;
  };
  Accept(r.Body());
  EXPECT_EQ(w->hwnd, nullptr);
  EXPECT_EQ(r.seen, (std::vector<std::string>{"515"})) << "no CloseWindow asked: it quits";
}

TEST_F(EventLoop, ANestedLoopGetsNestedLoopFirstAndTheOuterSeesCloseWindowAgain) {
  Window* w = Open("W$PLAIN");
  std::vector<std::string> inner;
  int outer_closes = 0;
  Recorder r;
  r.decide = [&] {
    if (Event() == 515) PostMessageA(w->hwnd, WM_CLOSE, 0, 0);
    if (Event() == 513 && ++outer_closes == 1) {
      // A loop started inside the first 513 receives 519 as its first event and breaks at once.
      // The outer CYCLE keeps the window, and the close comes back as a second 513.
      Accept([&] {
        inner.push_back(Seen());
        return kOutcomeBreak;
      });
      return kOutcomeCycle;
    }
    return kOutcomeNormal;
  };
  Accept(r.Body());
  EXPECT_EQ(inner, (std::vector<std::string>{"519"}));
  EXPECT_EQ(outer_closes, 2);
  EXPECT_EQ(w->hwnd, nullptr);
}

TEST_F(EventLoop, PostsFromAnotherThreadArriveWithTheirPriority) {
  Open("W$PLAIN");
  // This thread's number, used as the target for posts and notifications sent from the helper
  // thread.
  const int me = core::win32::ThreadNumber();
  {
    GuiThread other;
    ASSERT_TRUE(other.Run([&] {
      // The last argument marks a post as priority. The expected order has 1031 ahead of even the
      // window's 515, while 1030, the notification (522) and 1032 keep their posting order.
      Post(1030, 0, me, false);
      Post(1031, 0, me, true);
      Notify(77, me, 1234);
      Post(1032, 0, me, false);
    }));
  }
  // Lets the cross-thread posts reach this thread before the loop starts, so their order is set
  // before the first pass.
  PumpFor(100);
  Recorder r;
  std::uint32_t code = 0;
  std::int32_t from = 0;
  std::intptr_t parameter = 0;
  r.decide = [&] {
    // Notification succeeds only while the current event is 522. It then gives the code, the
    // sending thread's number and the parameter.
    if (Event() == 522) EXPECT_TRUE(Notification(&code, &from, &parameter));
    else EXPECT_FALSE(Notification(&code, &from, &parameter));
    return Event() == 1032 ? kOutcomeBreak : kOutcomeNormal;
  };
  Accept(r.Body());
  EXPECT_EQ(r.seen, (std::vector<std::string>{"1031", "515", "1030", "522", "1032"}));
  EXPECT_EQ(code, 77u);
  EXPECT_NE(from, me);
  EXPECT_EQ(parameter, 1234);
}

TEST_F(EventLoop, PostsToEndedThreadsAndClosedWindowsAreDeleted) {
  int ended = 0;
  {
    GuiThread other;
    ASSERT_TRUE(other.Run([&] {
      // Saved so the posts below can target the helper thread after its window is gone.
      ended = core::win32::ThreadNumber();
      auto w = DeclareWindow("EVENTTEST", "W$PLAIN", Uses());
      OpenWindow(w.get());
      CloseWindow(w.get());
    }));
    // The thread lives on without a window: what reaches it is held until it ends.
    Post(1030, 0, ended);
    // Sent to the live helper thread, which has no window. These are held there until the thread
    // ends.
    Notify(5, ended, 0);
    PumpFor(100);
  }
  // Sent after the GuiThread scope has ended the thread. TearDown's live-event check confirms this
  // post, and those held above, were deleted rather than leaked.
  Post(1031, 0, ended);  // the thread has ended
  PumpFor(100);
  // TearDown checks that every one of them was deleted.
}

TEST_F(EventLoop, ClosingAWindowMovesItsNotifyEventsToTheWindowBelow) {
  Window* lower = Open("W$PLAIN");
  Window* upper = Open("W$EVENTS");
  // With upper on top, these posts and the notification go to it. Only the notification turns up
  // on lower once upper closes.
  Post(1023);
  Notify(9, 0, 99);
  Post(1024);
  CloseWindow(upper);
  EXPECT_EQ(upper->hwnd, nullptr);
  std::uint32_t code = 0;
  Recorder r;
  r.quiet_window_events = true;
  r.decide = [&] {
    if (Event() == 522) Notification(&code, nullptr, nullptr);
    // Posting 1025 on every pass puts the break at the end. The expected list shows the moved 522
    // ahead of lower's own 515, and no 1023 or 1024.
    Post(1025);
    return Event() == 1025 ? kOutcomeBreak : kOutcomeNormal;
  };
  Accept(r.Body());
  EXPECT_EQ(r.seen, (std::vector<std::string>{"522", "515", "1025"}));
  EXPECT_EQ(code, 9u);
  EXPECT_NE(lower->hwnd, nullptr);
}

TEST_F(EventLoop, AnEventPostedDuringAMessageBoxStillArrives) {
  Open("W$PLAIN");
  const int me = core::win32::ThreadNumber();
  GuiThread helper;
  HANDLE done = nullptr;
  // Runs on the helper thread. It waits for the box, posts 1040 while the box's own message loop
  // is running, then presses OK.
  std::function<void()> job = [&] {
    HWND box = FindBox("Modal", 5000);
    Post(1040, 0, me);
    Sleep(200);  // the box's own loop takes the post meanwhile
    if (box) PostMessageA(box, WM_COMMAND, IDOK, 0);
  };
  Recorder r;
  r.quiet_window_events = true;
  r.decide = [&] {
    if (Event() == 515) {
      done = helper.RunAsync(job);
      // The body blocks here until the helper closes the box. The 1040 posted meanwhile must still
      // arrive afterwards, exactly once.
      MessageBoxA(nullptr, "waiting", "Modal", MB_OK);
    }
    return Event() == 1040 ? kOutcomeBreak : kOutcomeNormal;
  };
  Accept(r.Body());
  EXPECT_EQ(r.seen, (std::vector<std::string>{"515", "1040"}));
  // Waiting on the helper keeps it from touching job, helper or the locals it captures by
  // reference after the test returns.
  if (done) {
    WaitForSingleObject(done, 5000);
    CloseHandle(done);
  }
}

// Manual-reset and initially unset, so a single SetEvent from the started procedure stays visible
// to later waits.
HANDLE g_started_ran = nullptr;
void StartedProcedure() { SetEvent(g_started_ran); }

TEST_F(EventLoop, AThreadStartedBeforeTheLoopRunsAfterItsFirstPass) {
  Open("W$PLAIN");
  g_started_ran = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(core::win32::StartThread(StartedProcedure, 0, 0), 0);
  // Gives the started thread time to run if it were free to. It must not have signalled, because
  // it waits for this thread's loop.
  Sleep(100);
  EXPECT_EQ(WaitForSingleObject(g_started_ran, 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "a started thread waits for its starter's loop";
  bool ran = false;
  Recorder r;
  r.decide = [&] {
    // On the first pass the started thread is released. It gets up to five seconds to signal.
    ran = WaitForSingleObject(g_started_ran, 5000) == WAIT_OBJECT_0;
    return kOutcomeBreak;
  };
  Accept(r.Body());
  EXPECT_TRUE(ran);
  CloseHandle(g_started_ran);
}

TEST_F(EventLoop, AnAlertedKeyQueuesAlertKeyAfterPreAlert) {
  Window* w = Open("W$EVENTS");
  ControlObject* name = w->ControlByFeq(2);
  ASSERT_NE(name, nullptr);
  Recorder r;
  r.quiet_window_events = true;
  std::vector<std::uint32_t> keys_at_prealert;
  int alerts = 0;
  r.decide = [&] {
    if (Event() == 515) {
      SetFocus(name->hwnd);
      // F1 and the left button are alerted on this window and F2 is not. Each alerted input gives
      // a PreAlert (16) delivered at once and then a queued AlertKey (15), both for control 2. The
      // key codes seen are VK_F1 (112) and VK_LBUTTON (1).
      PostMessageA(name->hwnd, WM_KEYDOWN, VK_F1, 0);
      PostMessageA(name->hwnd, WM_KEYDOWN, VK_F2, 0);  // not alerted
      PostMessageA(name->hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
    }
    if (Event() == 16) keys_at_prealert.push_back(KeyCode());
    // The loop ends at the second AlertKey, so no F2 event appears in between.
    return Event() == 15 && ++alerts == 2 ? kOutcomeBreak : kOutcomeNormal;
  };
  Accept(r.Body());
  // PreAlert is delivered at once, then the queued AlertKey; both for the focus control.
  EXPECT_EQ(r.seen, (std::vector<std::string>{"515", "16/2", "15/2", "16/2", "15/2"}));
  EXPECT_EQ(keys_at_prealert, (std::vector<std::uint32_t>{112, 1}));
}

TEST_F(EventLoop, MinimiseIsRefusedByCycleOnAnImmWindow) {
  Window* w = Open("W$EVENTS");
  bool refuse = true;
  Recorder r;
  r.decide = [&] {
    // 548 comes synchronously inside SendMessageA. Answering CYCLE while refuse is set stops the
    // minimise. The second send is let through and queues 564.
    if (Event() == 548) return refuse ? kOutcomeCycle : kOutcomeNormal;
    if (Event() == 515) {
      SendMessageA(w->hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      EXPECT_FALSE(IsIconic(w->hwnd)) << "CYCLE refuses the command";
      refuse = false;
      SendMessageA(w->hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      EXPECT_TRUE(IsIconic(w->hwnd));
      Post(1023);
    }
    return Event() == 1023 ? kOutcomeBreak : kOutcomeNormal;
  };
  Accept(r.Body());
  EXPECT_EQ(r.Count("548"), 2);
  EXPECT_GE(r.Count("564"), 1) << "Iconized queued";
}

TEST_F(EventLoop, TabWalksTabStopsInCreationOrderSkippingSkip) {
  Window* w = Open("W$EVENTS");
  ControlObject* name = w->ControlByFeq(2);
  ASSERT_NE(name, nullptr);
  int tabs = 0;
  bool refuse_next = false;
  Recorder r;
  r.decide = [&] {
    // Focuses the Name entry and posts 1023 to start the walk. Each tab is then sent from the
    // focused control when 1023 or a 257 arrives.
    if (Event() == 515) {
      SetFocus(name->hwnd);
      Post(1023);
    }
    // The fourth tab's 258, for Cancel (10), is refused with CYCLE. 1024 then ends the loop while
    // the focus stays on OK.
    if (Event() == 258 && refuse_next) {
      Post(1024);
      return kOutcomeCycle;
    }
    if (Event() == 1023 || Event() == 257) {
      HWND focus = GetFocus();
      // Tabs 1 to 3 move Name to Other, Other to the first radio, and the radio to OK.
      if (++tabs <= 3) {
        PostMessageA(focus, WM_KEYDOWN, VK_TAB, 0);
      } else if (tabs == 4) {
        refuse_next = true;  // Selecting refused: the focus stays
        PostMessageA(focus, WM_KEYDOWN, VK_TAB, 0);
      }
    }
    return Event() == 1024 ? kOutcomeBreak : kOutcomeNormal;
  };
  Accept(r.Body());
  std::vector<std::string> focus_events;
  for (const auto& s : r.seen)
    if (s.rfind("25", 0) == 0) focus_events.push_back(s);
  // Name (2) -> Other (4) -> first radio (6) -> OK (9); then Cancel is refused.
  EXPECT_EQ(focus_events, (std::vector<std::string>{"258/4", "257/4", "258/6", "257/6", "258/9",
                                                    "257/9", "258/10"}));
  // After the refusal the loop still reports OK as selected, and OK holds the window focus.
  EXPECT_EQ(SelectedControl(), 9);
  EXPECT_EQ(GetFocus(), w->ControlByFeq(9)->hwnd);
}

TEST_F(EventLoop, AClickOnAnotherControlAsksSelectingFirst) {
  Window* w = Open("W$EVENTS");
  ControlObject* name = w->ControlByFeq(2);
  ControlObject* other = w->ControlByFeq(4);
  ASSERT_TRUE(name && other);
  int clicks = 0;
  Recorder r;
  r.quiet_window_events = true;
  r.decide = [&] {
    if (Event() == 515) {
      SetFocus(name->hwnd);
      PostMessageA(other->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
      PostMessageA(other->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
    // The first Selecting from the click is refused, leaving focus on Name. The second click's
    // Selecting is accepted and leads to 257.
    if (Event() == 258 && ++clicks == 1) return kOutcomeCycle;  // the first click refused
    if (Event() == 258 && clicks == 2) return kOutcomeNormal;
    // 1023 arrives only after the first refusal. Its check shows the refused click moved no focus,
    // and it sends the second click.
    if (Event() == 1023) {
      EXPECT_EQ(GetFocus(), name->hwnd) << "a refused click leaves the focus";
      PostMessageA(other->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
      PostMessageA(other->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
    return Event() == 257 ? kOutcomeBreak : kOutcomeNormal;
  };
  // 1023 comes once the first click has been refused.
  Accept([&] {
    // r.Body() builds a fresh Recorder lambda that is called at once. The wrapper posts 1023 only
    // after the body has answered the first 258.
    const int outcome = r.Body()();
    if (Event() == 258 && clicks == 1) Post(1023);
    return outcome;
  });
  // (The window alerts the left button too: its PreAlert and AlertKey are left out here.)
  std::vector<std::string> focus;
  for (const auto& s : r.seen)
    if (s.rfind("15/", 0) != 0 && s.rfind("16/", 0) != 0) focus.push_back(s);
  EXPECT_EQ(focus, (std::vector<std::string>{"515", "258/4", "1023", "258/4", "257/4"}));
  EXPECT_EQ(GetFocus(), other->hwnd);
}

TEST_F(EventLoop, TheSessionEndIsRefusedWithAWarningBox) {
  Window* w = Open("W$PLAIN");
  GuiThread helper;
  std::string text;
  std::function<void()> job = [&] {
    // The warning box's caption is the executable's base name.
    HWND box = FindBox(ModuleBaseName(), 5000);
    if (!box) return;
    // The box's longest static text is its message.
    EnumChildWindows(box, LongestText, reinterpret_cast<LPARAM>(&text));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  };
  HANDLE done = nullptr;
  Recorder r;
  r.decide = [&] {
    if (Event() == 515) {
      done = helper.RunAsync(job);
      // Sending WM_QUERYENDSESSION blocks while the warning box is shown, until the helper presses
      // OK. The answer must be FALSE, which refuses the end of the session.
      EXPECT_EQ(SendMessageA(w->hwnd, WM_QUERYENDSESSION, 0, 0), FALSE);
      return kOutcomeBreak;
    }
    return kOutcomeNormal;
  };
  Accept(r.Body());
  if (done) {
    WaitForSingleObject(done, 5000);
    CloseHandle(done);
  }
  // Checked after waiting for the helper, so the text it copied is complete.
  EXPECT_EQ(text, "Application still active.\n\nQuit the application before quitting Windows.");
}

TEST_F(EventLoop, RegisteredQueriesAnswerWithTheObjects) {
  Window* w = Open("W$EVENTS");
  // RegisterWindowMessageA gives the same number for the same name within a session. Equal values
  // prove the engine registered these two names.
  const UINT screen = RegisterWindowMessageA("QX_QUERY_PSCREEN");
  const UINT field = RegisterWindowMessageA("QX_QUERY_PFIELD");
  EXPECT_EQ(screen, QueryScreenMessage());
  EXPECT_EQ(field, QueryFieldMessage());
  ControlObject* ok = w->ControlByFeq(9);
  ASSERT_NE(ok, nullptr);
  LRESULT from_other = 0;
  {
    GuiThread other;
    // The screen query, sent from another thread, answers with the Window object's address. The
    // field query, sent to a control, answers with its ControlObject.
    ASSERT_TRUE(other.Run([&] { from_other = SendMessageA(w->hwnd, screen, 0, 0); }));
  }
  EXPECT_EQ(from_other, reinterpret_cast<LRESULT>(w));
  EXPECT_EQ(SendMessageA(ok->hwnd, field, 0, 0), reinterpret_cast<LRESULT>(ok));
}

TEST_F(EventLoop, SelectWithoutAControlAcceptsEveryBoundControlThenCompletes) {
  Open("W$EVENTS");
  Recorder r;
  r.quiet_window_events = true;
  r.decide = [] {
    // Select() with no control. The loop gives event 1 to each bound control (2 to 5) in turn and
    // then 549, which ends it.
    if (Event() == 515) Select();
    return Event() == 549 ? kOutcomeBreak : kOutcomeNormal;
  };
  Accept(r.Body());
  // The entries and the option group are bound to variables; prompt, radios and buttons
  // are not.
  EXPECT_EQ(r.seen, (std::vector<std::string>{"515", "1/2", "1/3", "1/4", "1/5", "549"}));
}

// Refuses only control 4.
bool RefusesFour(ControlObject& c) { return c.feq == 4; }

TEST_F(EventLoop, AcceptAllStopsAtARefusingControlAndFocusesIt) {
  Window* w = Open("W$EVENTS");
  // SetRejectsCheck returns the previous check, which is restored after the loop.
  RejectsCheck before = SetRejectsCheck(RefusesFour);
  // Accept-all stops at control 4, so 549 never comes. The window timer's 523 ends the loop
  // instead.
  SetWindowTimer(*w, 2);
  Recorder r;
  r.quiet_window_events = true;
  r.decide = [] {
    if (Event() == 515) Select();
    return Event() == 523 ? kOutcomeBreak : kOutcomeNormal;
  };
  Accept(r.Body());
  SetRejectsCheck(before);
  EXPECT_EQ(r.seen, (std::vector<std::string>{"515", "1/2", "1/3", "523"}));
  // The refusing control gets the focus.
  EXPECT_EQ(GetFocus(), w->ControlByFeq(4)->hwnd);
}

TEST_F(EventLoop, ControlsRaiseTheirOwnEventsQueuedOrAtOnce) {
  Window* w = Open("W$EVENTS");
  ControlObject* ok = w->ControlByFeq(9);
  ASSERT_NE(ok, nullptr);
  int now_outcome = 99, foreign_outcome = 99;
  Recorder r;
  r.quiet_window_events = true;
  r.decide = [&] {
    if (Event() == 515) {
      // The queued event 1 is delivered after this body returns. The kNow event runs the body for
      // 21 at once, and its CYCLE answer comes straight back.
      FieldEvent(*ok, 1, FieldDelivery::kQueued);
      now_outcome = FieldEvent(*ok, 21, FieldDelivery::kNow);  // TabChanging: refused
      GuiThread other;
      // From another thread a synchronous field event does not run. It answers kOutcomeBreak and
      // leaves one report.
      other.Run([&] { foreign_outcome = FieldEvent(*ok, 21, FieldDelivery::kNow); });
    }
    if (Event() == 21) return kOutcomeCycle;
    return Event() == 1 ? kOutcomeBreak : kOutcomeNormal;
  };
  Accept(r.Body());
  EXPECT_EQ(r.seen, (std::vector<std::string>{"515", "21/9", "1/9"}));
  EXPECT_EQ(now_outcome, kOutcomeCycle);
  EXPECT_EQ(foreign_outcome, kOutcomeBreak) << "no synchronous event on another thread";
  const auto reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("modal event for not current thread"), std::string::npos) << reports[0];
}

std::vector<std::string> g_refreshes;
void RecordRefresh(Window& w, std::int32_t first, std::int32_t last, bool changed_only) {
  // Records "first..last" plus "changed" or "all". For example, Display(7, 3) is recorded as "3..7
  // all", low bound first.
  if (w.label != "W$EVENTS") return;  // the other thread's window refreshes too
  g_refreshes.push_back(std::to_string(first) + ".." + std::to_string(last) +
                        (changed_only ? " changed" : " all"));
}

TEST_F(EventLoop, DisplayAndOtherThreadsBodiesRefreshTheControls) {
  Open("W$EVENTS");
  g_refreshes.clear();
  // SetRefreshControls returns the previous callback, which is restored after the loop.
  RefreshControls before = SetRefreshControls(RecordRefresh);
  {
    // A body that runs on another thread asks every other thread's loop to refresh.
    GuiThread other;
    ASSERT_TRUE(other.Run([] {
      auto w = DeclareWindow("EVENTTEST", "W$PLAIN", Uses());
      OpenWindow(w.get());
      // A body that runs on this other thread makes its loop ask the other threads, this one
      // included, for a refresh.
      Accept([] { return kOutcomeBreak; });
      DisposeWindow(std::move(w));
    }));
  }
  PumpFor(100);  // the request reaches this thread's message-only window
  Recorder r;
  r.decide = [] {
    // The expected list puts "0..0 all" and "0..0 changed" ahead of these three calls. The calls
    // then record "3..7 all", "5..5 all" and "0..0 all".
    Display(7, 3);
    Display(5);
    Display();
    return kOutcomeBreak;
  };
  Accept(r.Body());
  SetRefreshControls(before);
  EXPECT_EQ(g_refreshes, (std::vector<std::string>{"0..0 all", "0..0 changed", "3..7 all",
                                                    "5..5 all", "0..0 all"}));
}

// A private message number that only the hook links below react to.
constexpr UINT kProbe = WM_APP + 5;
std::vector<std::string> g_chain;
UINT g_claim_at = 0;  // which link claims the probe: 1..4, 0 none
bool Link(MSG* m, UINT n, const char* name) {
  // Any other message passes through the link untouched. The probe is recorded and claimed only by
  // the link whose number matches g_claim_at.
  if (m->message != kProbe) return false;
  g_chain.push_back(name);
  return g_claim_at == n;
}
bool ThreadLink(MSG* m) { return Link(m, 1, "thread"); }
bool WindowLink(Window&, MSG* m) { return Link(m, 2, "window"); }
bool ToolbarLink(Window&, MSG* m) { return Link(m, 3, "toolbar"); }
bool GlobalLink(MSG* m) { return Link(m, 4, "global"); }
int g_idle_steps = 0;
void CountIdle(Window&) { ++g_idle_steps; }

TEST_F(EventLoop, MessagesPassTheHookChainInOrderUntilOneClaims) {
  Window* w = Open("W$PLAIN");
  // Each setter returns the previous hook, so every one can be restored after the loops.
  const MessageHook thread_before = SetThreadMessageHook(ThreadLink);
  const PreTranslate window_before = SetWindowPreTranslate(WindowLink);
  const PreTranslate toolbar_before = SetToolbarPreTranslate(ToolbarLink);
  const MessageHook global_before = SetGlobalMessageHook(GlobalLink);
  const IdleStep idle_before = SetIdleStep(CountIdle);
  std::vector<std::vector<std::string>> chains;
  g_idle_steps = 0;
  SetWindowTimer(*w, 2);
  // With claim 0 no link claims, so all four run in order. With 1 the chain stops after the thread
  // link, and with 3 after the toolbar link.
  for (UINT claim : {0u, 1u, 3u}) {
    g_chain.clear();
    g_claim_at = claim;
    // The probe is taken before the timer's message, which ends the loop.
    PostMessageA(w->hwnd, kProbe, 0, 0);
    // The window timer, period 2, gives the 523 that ends each loop.
    Accept([] { return Event() == 523 ? kOutcomeBreak : kOutcomeNormal; });
    chains.push_back(g_chain);
  }
  SetWindowTimer(*w, 0);
  SetThreadMessageHook(thread_before);
  SetWindowPreTranslate(window_before);
  SetToolbarPreTranslate(toolbar_before);
  SetGlobalMessageHook(global_before);
  SetIdleStep(idle_before);
  EXPECT_EQ(chains, (std::vector<std::vector<std::string>>{
                        {"thread", "window", "toolbar", "global"}, {"thread"},
                        {"thread", "window", "toolbar"}}));
  EXPECT_GT(g_idle_steps, 0) << "a pass with nothing waiting runs the idle step";
}

int g_handled = 0;
// Returning 5 lets the loop go on without running the body. BreakHandler's 3 ends the loop, which
// is why the first Accept stops with only 515 seen.
std::uint8_t CycleHandler(void*) {
  ++g_handled;
  return 5;
}
std::uint8_t BreakHandler(void*) { return 3; }

TEST_F(EventLoop, RegisteredHandlersRunInsteadOfTheBody) {
  Open("W$PLAIN");
  g_handled = 0;
  Register(1023, CycleHandler, nullptr);
  Register(1024, BreakHandler, nullptr);
  Post(1023);
  Post(1024);
  Recorder r;
  r.quiet_window_events = true;
  Accept(r.Body());
  EXPECT_EQ(r.seen, (std::vector<std::string>{"515"})) << "neither 1023 nor 1024 reached the body";
  EXPECT_EQ(g_handled, 1);
  // Once both handlers are removed, 1023 reaches the body like any other event, and g_handled
  // stays at 1.
  Unregister(1023, nullptr, nullptr, true, true);
  Unregister(1024, nullptr, nullptr, true, true);
  Post(1023);
  Post(1025);
  r.decide = [] { return Event() == 1025 ? kOutcomeBreak : kOutcomeNormal; };
  Accept(r.Body());
  EXPECT_EQ(r.seen, (std::vector<std::string>{"515", "1023", "1025"}));
  EXPECT_EQ(g_handled, 1);
}

TEST_F(EventLoop, YieldTurnsPendingWindowTimersIntoTimerEvents) {
  Window* w = Open("W$PLAIN");
  SetWindowTimer(*w, 1);
  bool queued = false, still_pending = true;
  Recorder r;
  r.decide = [&] {
    if (Event() == 515) {
      // With timer period 1, the 60 ms sleep leaves a WM_TIMER pending.
      Sleep(60);  // timer 1 is due meanwhile
      // Yield turns the pending WM_TIMER into a queued 523 and removes the message. The queue scan
      // and the PeekMessageA check below confirm both.
      Yield();
      w->events.queue.ForEach([&](const window::Event& e) { queued |= e.Code() == 523; });
      MSG m;
      still_pending = PeekMessageA(&m, w->hwnd, WM_TIMER, WM_TIMER, PM_NOREMOVE) != 0;
      // Stopped so no further 523 arrives before 1023.
      SetWindowTimer(*w, 0);
      Post(1023);
    }
    return Event() == 1023 ? kOutcomeBreak : kOutcomeNormal;
  };
  Accept(r.Body());
  EXPECT_TRUE(queued);
  EXPECT_FALSE(still_pending);
}

// An MDI child on a thread of its own, running its loop with a recording body.
struct ChildLoop {
  GuiThread thread;
  std::unique_ptr<Window> window;
  // Set by the child's thread once its window is open. The test thread pumps until it is non-null.
  std::atomic<HWND> hwnd{nullptr};
  // Written only on the child's thread. The test reads it only after Ended shows that thread's job
  // is done.
  std::vector<std::string> seen;  // read by the test after the loop ended
  std::atomic<int> close_downs{0};
  // Set before Start. The first this many 514 events are answered with CYCLE.
  int refusals = 0;               // CloseDown refused this many times first
  std::atomic<bool> refused{false};
  // Kept as a member so the job lives as long as this ChildLoop.
  std::function<void()> job;
  HANDLE done = nullptr;

  void Start() {
    job = [this] {
      // Declaring, opening, the loop and disposal all happen on the child's own thread.
      window = DeclareMdiWindow("EVENTTEST", "W$PLAIN", Uses());
      OpenWindow(window.get());
      hwnd = window->hwnd;
      Accept([this] {
        const std::uint32_t e = Event();
        seen.push_back(std::to_string(e));
        // close_downs counts every 514, including the accepted one. With refusals 1 the second 514
        // closes the child.
        if (e == 514 && ++close_downs <= refusals) {
          refused = true;
          return kOutcomeCycle;
        }
        return kOutcomeNormal;
      });
      DisposeWindow(std::move(window));
    };
    done = thread.RunAsync(job);
  }
  bool Ended(DWORD ms) { return WaitForSingleObject(done, ms) == WAIT_OBJECT_0; }
  // Only the handle is closed. It does not wait for the child's thread.
  ~ChildLoop() {
    if (done) CloseHandle(done);
  }
};

class FrameEvents : public EventLoop {
 protected:
  // Declares the application frame that holds the MDI client the children open into.
  Window* OpenFrame() {
    m_frame = DeclareApplication("Glyphshow$Glyphshow001", "P1$APPFRAME");
    OpenWindow(m_frame.get());
    EXPECT_NE(m_frame->hwnd, nullptr);
    return m_frame.get();
  }
  void TearDown() override {
    // The frame is disposed before the base TearDown, so the live-event check covers its events
    // too.
    if (m_frame) DisposeWindow(std::move(m_frame));
    EventLoop::TearDown();
  }
  std::unique_ptr<Window> m_frame;
};

TEST_F(FrameEvents, TheFrameAsksItsChildrenTopmostFirstAndARefusalEndsItsClose) {
  Window* frame = OpenFrame();
  ChildLoop lower, upper;
  lower.refusals = 1;
  lower.Start();
  ASSERT_TRUE(PumpUntil([&] { return lower.hwnd.load() != nullptr; }));
  upper.Start();
  ASSERT_TRUE(PumpUntil([&] { return upper.hwnd.load() != nullptr; }));
  // Makes the upper child the active, topmost one, so the frame asks it first.
  SendMessageA(MdiClientWindow(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(upper.hwnd.load()), 0);

  // Period 2 gives regular 523 passes, on which the body checks whether the first close has
  // finished.
  SetWindowTimer(*frame, 2);
  int frame_closes = 0;
  bool asked_again = false;
  Recorder r;
  r.decide = [&] {
    if (Event() == 515) PostMessageA(frame->hwnd, WM_CLOSE, 0, 0);
    if (Event() == 513) ++frame_closes;
    // Once the lower child has refused and the frame's close has ended, ask again.
    if (Event() == 523 && lower.refused && !asked_again &&
        !frame->events.frame_close.waiting_on.load() && !frame->events.accept.marked_to_close) {
      asked_again = true;
      EXPECT_TRUE(IsWindow(frame->hwnd)) << "a refusing child keeps the frame open";
      EXPECT_TRUE(upper.Ended(0)) << "the topmost child was asked first and closed";
      PostMessageA(frame->hwnd, WM_CLOSE, 0, 0);
    }
    return kOutcomeNormal;
  };
  Accept(r.Body());
  // The second close succeeds because the lower child accepts its second 514. The loop ends with
  // the frame.
  EXPECT_EQ(frame->hwnd, nullptr) << "the frame closed once no child was left";
  EXPECT_EQ(frame_closes, 2);
  EXPECT_TRUE(upper.Ended(5000));
  EXPECT_TRUE(lower.Ended(5000));
  EXPECT_EQ(upper.close_downs, 1);
  EXPECT_EQ(lower.close_downs, 2);
  EXPECT_EQ(upper.seen.front(), "515");
}

TEST_F(FrameEvents, ActivationPassingBetweenChildrenOfTwoThreadsGivesFocusEvents) {
  Window* frame = OpenFrame();
  ChildLoop a, b;
  a.Start();
  ASSERT_TRUE(PumpUntil([&] { return a.hwnd.load() != nullptr; }));
  b.Start();
  ASSERT_TRUE(PumpUntil([&] { return b.hwnd.load() != nullptr; }));
  // Gives both children time to finish opening before activation is moved between them.
  PumpFor(200);
  const HWND client = MdiClientWindow();
  SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a.hwnd.load()), 0);
  PumpFor(100);
  SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(b.hwnd.load()), 0);
  PumpFor(100);
  PostMessageA(a.hwnd, WM_CLOSE, 0, 0);
  PostMessageA(b.hwnd, WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return a.Ended(0) && b.Ended(0); }));
  // True when first appears in seen and then appears at or after that point. For A, 518 must come
  // before 517.
  auto after = [](const std::vector<std::string>& seen, const char* first, const char* then) {
    auto f = std::find(seen.begin(), seen.end(), first);
    return f != seen.end() && std::find(f, seen.end(), then) != seen.end();
  };
  EXPECT_TRUE(after(a.seen, "518", "517")) << "A gained, then lost to B";
  EXPECT_NE(std::find(b.seen.begin(), b.seen.end(), "518"), b.seen.end());
  CloseWindow(frame);
}

TEST_F(FrameEvents, TheIdleStepKeepsToolbarActionsInLineWithTheirMenuItems) {
  Window* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  constexpr std::int32_t kCut = -5, kButton = -9;
  ControlObject* button = frame->ControlByFeq(kButton);
  MenuItem* cut = FindMenuItem(*frame, kCut);
  ASSERT_NE(button, nullptr);
  ASSERT_NE(cut, nullptr);
  // Sharing the cut item's standard action ties the button's enabled state to the menu item.
  button->std_action = cut->std_action;  // the button cuts too
  std::vector<bool> enabled;  // at each stop, after the loop idled
  int stops = 0;
  Accept([&] {
    if (Event() == 515) {
      MenuStateOf(*frame)->SetDisabled(*cut, true);
      // The first stop comes after about 200 ms of idling. So does each later stop, through the
      // timer set at the end of each pass.
      SetTimer(nullptr, 0, 200, PostStop);
    }
    if (Event() != 1023) return kOutcomeNormal;
    enabled.push_back(IsWindowEnabled(button->hwnd) != FALSE);
    // The stops expect false (cut disabled), true (cut enabled), false (button and cut disabled),
    // then still false: the button's own disable holds once cut is enabled again.
    switch (++stops) {
      case 1: MenuStateOf(*frame)->SetDisabled(*cut, false); break;
      case 2:
        // The program's own Disable holds whatever the item does.
        EnableWindow(button->hwnd, FALSE);
        MenuStateOf(*frame)->SetDisabled(*cut, true);
        break;
      case 3: MenuStateOf(*frame)->SetDisabled(*cut, false); break;
      default: return kOutcomeBreak;
    }
    SetTimer(nullptr, 0, 200, PostStop);
    return kOutcomeNormal;
  });
  EXPECT_EQ(enabled, (std::vector<bool>{false, true, false, false}));
  CloseWindow(frame);
}

// Pushes the property name and queries field 0 of the window. The answer is popped as a string.
std::string GetOf(Window* w, const char* property) {
  core::PushTextCopy(property);
  GetProperty(0, 0, RefOf(w));
  return core::PopString();
}
// Pushes the name and then the value before SetProperty reads them for field 0.
void SetOf(Window* w, const char* property, const char* value) {
  core::PushTextCopy(property);
  core::PushTextCopy(value);
  SetProperty(0, 0, RefOf(w));
}

TEST_F(FrameEvents, FrameAndMdiChildAnswerByTheirClass) {
  Window* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  ChildLoop child;
  child.Start();
  ASSERT_TRUE(PumpUntil([&] { return child.hwnd.load() != nullptr; }));
  PumpFor(100);
  Window* w = child.window.get();
  const HWND hwnd = child.hwnd.load();
  EXPECT_EQ(GetOf(w, "Mdi"), "1");
  EXPECT_EQ(GetOf(frame, "Mdi"), "");
  // Setting Mdi to empty leaves the child reporting "1".
  SetOf(w, "Mdi", "");  // fixed by the declaration
  EXPECT_EQ(GetOf(w, "Mdi"), "1");
  // ClientHandle reads as the MDI client's handle written as a decimal number.
  EXPECT_EQ(GetOf(frame, "ClientHandle"), std::to_string(reinterpret_cast<std::intptr_t>(MdiClientWindow())));
  EXPECT_EQ(GetOf(w, "Thread"), std::to_string(w->thread_number));
  // Sets from the frame's thread are made on the child's: through the MDI client.
  SetOf(w, "Maximize", "1");
  EXPECT_TRUE(IsZoomed(hwnd));
  EXPECT_EQ(GetOf(w, "Maximize"), "1");
  SetOf(w, "Maximize", "");
  EXPECT_FALSE(IsZoomed(hwnd));
  SetOf(w, "Text", "Child title");
  char title[32] = "";
  GetWindowTextA(hwnd, title, sizeof title);
  EXPECT_STREQ(title, "Child title");
  EXPECT_EQ(GetOf(w, "Text"), "Child title");
  PostMessageA(hwnd, WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return child.Ended(0); }));
  CloseWindow(frame);
}

// What the MDI client saw of activation changes sent from other threads: for each, whether
// the sending thread held the activation state meanwhile.
WNDPROC g_client_proc = nullptr;
std::vector<std::pair<UINT, bool>> g_client_seen;
// ISMEX_SEND marks a message sent from another thread. Each such activation or destroy records
// whether a thread other than the client's own held the activation state.
LRESULT CALLBACK WatchClient(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if ((m == WM_MDIACTIVATE || m == WM_MDIDESTROY) && (InSendMessageEx(nullptr) & ISMEX_SEND))
    g_client_seen.emplace_back(m, ProcessActivation().HeldByOther(GetCurrentThreadId()));
  // Every message, recorded or not, goes on to the client's previous window procedure.
  return CallWindowProcA(g_client_proc, h, m, wp, lp);
}

TEST_F(FrameEvents, AChildHoldsTheActivationStateWhileItsFirstDisplayAndCloseActivate) {
  Window* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  const HWND client = MdiClientWindow();
  g_client_seen.clear();
  // Subclasses the MDI client. The previous procedure that SetWindowLongPtrA returns is kept so it
  // can be put back once both children have ended.
  g_client_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchClient)));
  ChildLoop a, b;
  a.Start();
  ASSERT_TRUE(PumpUntil([&] { return a.hwnd.load() != nullptr; }));
  b.Start();
  ASSERT_TRUE(PumpUntil([&] { return b.hwnd.load() != nullptr; }));
  PumpFor(200);
  // Closing B sends activation back to A from B's thread. Closing A adds the second destroy.
  PostMessageA(b.hwnd, WM_CLOSE, 0, 0);  // A becomes active again
  ASSERT_TRUE(PumpUntil([&] { return b.Ended(0); }));
  PostMessageA(a.hwnd, WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return a.Ended(0); }));
  SetWindowLongPtrA(client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_client_proc));

  int activations = 0, destroys = 0;
  for (const auto& [message, held] : g_client_seen) {
    (message == WM_MDIACTIVATE ? activations : destroys) += 1;
    EXPECT_TRUE(held) << (message == WM_MDIACTIVATE ? "WM_MDIACTIVATE" : "WM_MDIDESTROY")
                      << " sent without the activation state";
  }
  // Each child's first display adds an activation, which gives at least two. Exactly one destroy
  // is expected per child.
  EXPECT_GE(activations, 2) << "each child's first display activates it";
  EXPECT_EQ(destroys, 2);
  CloseWindow(frame);
}

}  // namespace
}  // namespace tsl::window::win32
