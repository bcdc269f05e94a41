// Exit procedures and the exit/halt state machine, with a recording platform.
#include "runtime/core/exit_path.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tsl::core {
namespace {

// Records the order in which procedures ran.
std::vector<int> g_ran;
// Each N makes a distinct function with its own address, so the table can tell the procedures
// apart.
template <int N>
void Proc() {
  g_ran.push_back(N);
}
// Expands to Proc<0> up to Proc<n-1>, in that order.
template <std::size_t... I>
std::vector<ExitProcedure> MakeProcs(std::index_sequence<I...>) {
  return {Proc<static_cast<int>(I)>...};
}

TEST(ExitProcedures, ThirtyThreeRunLastFirstAndTheThirtyFourthIsRefused) {
  ExitProcedureTable table;
  auto procs = MakeProcs(std::make_index_sequence<34>());
  // Register returns false when the procedure is accepted and true when it is refused. The table
  // takes 33 procedures.
  for (int i = 0; i < 33; ++i) ASSERT_FALSE(table.Register(procs[i])) << i;
  EXPECT_TRUE(table.Register(procs[33]));
  EXPECT_EQ(table.Count(), 33);
  g_ran.clear();
  table.RunAll();
  ASSERT_EQ(g_ran.size(), 33u);
  // The last procedure registered runs first, so Proc<32> leads and Proc<0> runs last.
  for (int i = 0; i < 33; ++i) EXPECT_EQ(g_ran[i], 32 - i);
  EXPECT_EQ(table.Count(), 0);
  g_ran.clear();
  table.RunAll();
  // RunAll also empties the table.
  EXPECT_TRUE(g_ran.empty()) << "each procedure runs once";
}

TEST(ExitProcedures, UnregisterRemovesTheFirstMatchAndClosesTheGap) {
  ExitProcedureTable table;
  table.Register(Proc<1>);
  table.Register(Proc<2>);
  table.Register(Proc<3>);
  table.Register(Proc<2>);
  // Of the two Proc<2> entries, the earlier one is removed and the later ones shift down, leaving
  // 1, 3, 2, which run as 2, 3, 1. An unknown procedure changes nothing.
  table.Unregister(Proc<2>);
  table.Unregister(Proc<9>);
  g_ran.clear();
  table.RunAll();
  EXPECT_EQ(g_ran, (std::vector<int>{2, 3, 1}));
}

TEST(ExitProcedures, MovingToAnotherTableKeepsTheOrderAndStopsWhenItIsFull) {
  auto procs = MakeProcs(std::make_index_sequence<34>());
  ExitProcedureTable own, shared;
  own.Register(procs[1]);
  own.Register(procs[2]);
  shared.Register(procs[0]);
  // The moved procedures go on top of the other table's own, keeping their order, so they run
  // first: 2, 1 and then 0.
  own.MoveTo(shared);
  EXPECT_EQ(own.Count(), 0);
  g_ran.clear();
  shared.RunAll();
  EXPECT_EQ(g_ran, (std::vector<int>{2, 1, 0}));

  // Only as many as the other table has room for.
  for (int i = 0; i < 32; ++i) shared.Register(procs[i]);
  own.Register(procs[32]);
  own.Register(procs[33]);
  own.MoveTo(shared);
  EXPECT_EQ(shared.Count(), 33);
  g_ran.clear();
  shared.RunAll();
  EXPECT_EQ(g_ran.front(), 32);
}

// Thrown where the process would end, carrying the exit code.
struct Ended {
  std::int32_t code;
};
// Thrown where a thread would wait forever for the process to end.
struct Parked {};

// Ends "the process" by throwing, so the test sees where the path stopped.
class FakePlatform : public ExitPlatform {
 public:
  // These three flags choose which branch of the exit path the coordinator takes.
  bool guarded = false;
  bool on_main = true;
  bool main_takes_over = true;
  ExitCoordinator* coordinator = nullptr;
  std::vector<std::string> events;
  // Counts the calls to EndProcess. It is atomic because several threads may reach it at once.
  std::atomic<int> ends{0};

  bool MainThreadGuarded() override { return guarded; }
  bool OnMainThread() override { return on_main; }
  [[noreturn]] void RaiseExitRequest(ExitKind kind) override {
    events.push_back(kind == ExitKind::kExit ? "raise-exit" : "raise-halt");
    // Models the main thread's guard frame by carrying out the request at once. Parked is thrown
    // only if the carry-out returns without ending the process.
    coordinator->CarryOutOnMainThread(kind);
    throw Parked{};
  }
  bool HandOverToMainThread(ExitKind kind) override {
    events.push_back("hand-over");
    return main_takes_over;
  }
  void TerminateModules() override { events.push_back("terminate-modules"); }
  void EndMainThreadRecord() override { events.push_back("end-main-record"); }
  [[noreturn]] void EndProcess(std::int32_t code) override {
    ++ends;
    events.push_back("end " + std::to_string(code));
    throw Ended{code};
  }
  [[noreturn]] void WaitForProcessEnd() override {
    events.push_back("park");
    throw Parked{};
  }
  std::uint32_t CurrentThreadId() override {
    // On its first call in each thread, the thread gets the next value of a shared counter, so
    // every thread gets its own nonzero id.
    static std::atomic<std::uint32_t> next{1};
    thread_local std::uint32_t id = next++;
    return id;
  }
};

class ExitPathTest : public ::testing::Test {
 public:
  // `exit` is declared after `platform` and `procedures`, so both exist before it is built. The
  // back pointer lets RaiseExitRequest reach the coordinator.
  ExitPathTest() : exit(platform, procedures) { platform.coordinator = &exit; }
  void RecordExitProcedures() {
    // A is registered before B, so B runs first.
    procedures.Register(+[] { Current()->platform.events.push_back("exit-proc A"); });
    procedures.Register(+[] { Current()->platform.events.push_back("exit-proc B"); });
  }
  // Captureless lambdas, made into function pointers with `+`, cannot capture the fixture, so they
  // reach it through this static pointer.
  static ExitPathTest*& Current() {
    static ExitPathTest* t;
    return t;
  }
  void SetUp() override { Current() = this; }

  FakePlatform platform;
  ExitProcedureTable procedures;
  ExitCoordinator exit;
};

using Events = std::vector<std::string>;

TEST_F(ExitPathTest, UnguardedExitRunsTheFinalStageOnTheCallingThread) {
  RecordExitProcedures();
  EXPECT_THROW(exit.ExitWithCode(4), Ended);
  EXPECT_EQ(platform.events,
            (Events{"exit-proc B", "exit-proc A", "terminate-modules", "end 4"}));
  // Once the final stage has run, exiting() reads -1.
  EXPECT_EQ(exit.exiting(), -1);
  platform.events.clear();
  exit.ExitWithCode(5);  // another exit is in progress: returns at once
  EXPECT_TRUE(platform.events.empty());
}

TEST_F(ExitPathTest, ExitOnTheGuardedMainThreadGoesThroughTheExitRequest) {
  platform.guarded = true;
  RecordExitProcedures();
  EXPECT_THROW(exit.ExitWithCode(2), Ended);
  EXPECT_EQ(platform.events, (Events{"raise-exit", "exit-proc B", "exit-proc A",
                                     "terminate-modules", "end 2"}));
}

TEST_F(ExitPathTest, ExitFromAWorkerIsHandedToTheMainThreadOrFinishedByTheWorker) {
  platform.guarded = true;
  // A worker thread, with a guard on the main thread.
  platform.on_main = false;
  RecordExitProcedures();
  // Main took over: the worker parks and runs nothing itself.
  EXPECT_THROW(exit.ExitWithCode(3), Parked);
  EXPECT_EQ(platform.events, (Events{"hand-over", "park"}));
  // ... and when the main thread then carries it out, the final stage runs there once.
  platform.events.clear();
  EXPECT_THROW(exit.CarryOutOnMainThread(ExitKind::kExit), Ended);
  EXPECT_EQ(platform.events,
            (Events{"exit-proc B", "exit-proc A", "terminate-modules", "end 3"}));

  // Main did not take over in time: the worker runs the final stage, and a late take-over
  // by the main thread finds it started and runs nothing.
  FakePlatform p2;
  p2.guarded = true;
  p2.on_main = false;
  p2.main_takes_over = false;
  ExitProcedureTable t2;
  ExitCoordinator e2(p2, t2);
  p2.coordinator = &e2;
  EXPECT_THROW(e2.ExitWithCode(6), Ended);
  EXPECT_EQ(p2.events, (Events{"hand-over", "terminate-modules", "end 6"}));
  p2.events.clear();
  e2.CarryOutOnMainThread(ExitKind::kExit);
  EXPECT_TRUE(p2.events.empty());
}

TEST_F(ExitPathTest, ConcurrentExitsRunOneFinalStage) {
  // The rounds are repeated so that a race between the two threads has many chances to show.
  for (int round = 0; round < 200; ++round) {
    FakePlatform p;
    ExitProcedureTable t;
    // It is static because the captureless lambda cannot capture it, and it is reset each round.
    // One thread runs the final stage and ends, and the other returns.
    static std::atomic<int> runs;
    runs = 0;
    t.Register(+[] { ++runs; });
    ExitCoordinator e(p, t);
    p.coordinator = &e;
    std::atomic<int> ended{0}, returned{0};
    auto body = [&](int code) {
      try {
        e.ExitWithCode(code);
        ++returned;
      } catch (const Ended&) {
        ++ended;
      }
    };
    std::thread a(body, 1), b(body, 2);
    a.join();
    b.join();
    ASSERT_EQ(runs.load(), 1);
    ASSERT_EQ(ended.load(), 1);
    ASSERT_EQ(returned.load(), 1);
  }
}

TEST_F(ExitPathTest, HaltRunsExitProceduresButDoesNotTerminateModules) {
  RecordExitProcedures();
  EXPECT_THROW(exit.Halt(7), Ended);
  // No "terminate-modules" step appears.
  EXPECT_EQ(platform.events, (Events{"exit-proc B", "exit-proc A", "end 7"}));
  // After a halt, the coordinator is shutting down and keeps the first code, 7.
  EXPECT_TRUE(exit.shutting_down());
  // Later exits and halts from other threads return at once.
  platform.events.clear();
  std::thread([this] {
    exit.ExitWithCode(1);
    exit.Halt(8);
  }).join();
  EXPECT_TRUE(platform.events.empty());
  EXPECT_EQ(exit.exit_code(), 7);
}

TEST_F(ExitPathTest, HaltOnTheGuardedMainThreadEndsTheMainRecordFirst) {
  platform.guarded = true;
  RecordExitProcedures();
  EXPECT_THROW(exit.Halt(7), Ended);
  // On the guarded main thread, the main thread's record is ended before the exit procedures run.
  EXPECT_EQ(platform.events, (Events{"raise-halt", "end-main-record", "exit-proc B",
                                     "exit-proc A", "end 7"}));
}

TEST_F(ExitPathTest, HaltDuringTheExitFinalStageEndsTheProcessAtOnce) {
  // This procedure is registered first, so it would run last. The halt below ends the process
  // before it can run.
  procedures.Register(+[] { Current()->platform.events.push_back("never"); });
  procedures.Register(+[] { Current()->exit.Halt(9); });
  EXPECT_THROW(exit.ExitWithCode(1), Ended);
  EXPECT_EQ(platform.events, (Events{"end 9"}));
}

TEST_F(ExitPathTest, HaltOnTheThreadRunningAHaltsFinalStageEndsTheProcessAtOnce) {
  // An exit procedure that halts (or fails with a run-time error, which halts with 2)
  // cannot wait for the halt it runs in: the process ends with its code.
  procedures.Register(+[] { Current()->platform.events.push_back("never"); });
  procedures.Register(+[] {
    Current()->exit.ExitWithCode(5);  // the exit path is shut: returns
    Current()->platform.events.push_back("exit returned");
    Current()->exit.Halt(2);
    Current()->platform.events.push_back("halt returned");
  });
  EXPECT_THROW(exit.Halt(3), Ended);
  EXPECT_EQ(platform.events, (Events{"exit returned", "end 2"}));
  EXPECT_EQ(platform.ends, 1);

  // The same on the main thread, where the halt's final stage is carried out by its
  // guard frame.
  FakePlatform p2;
  p2.guarded = true;
  ExitProcedureTable t2;
  ExitCoordinator e2(p2, t2);
  p2.coordinator = &e2;
  // The lambda cannot capture `e2`, so it reaches it through this static pointer.
  static ExitCoordinator* inner;
  inner = &e2;
  t2.Register(+[] { inner->Halt(2); });
  EXPECT_THROW(e2.Halt(3), Ended);
  EXPECT_EQ(p2.events, (Events{"raise-halt", "end-main-record", "end 2"}));
}

TEST_F(ExitPathTest, HaltFromAnotherThreadDuringAHaltReturnsAndTheFirstHaltFinishes) {
  procedures.Register(+[] { Current()->platform.events.push_back("first"); });
  procedures.Register(+[] {
    // A halt or exit from another thread during the halt returns. The first halt then runs its
    // remaining procedure and ends the process once, with 3.
    std::thread other([] {
      Current()->exit.Halt(4);
      Current()->exit.ExitWithCode(5);
    });
    other.join();
    Current()->platform.events.push_back("other returned");
  });
  EXPECT_THROW(exit.Halt(3), Ended);
  EXPECT_EQ(platform.events, (Events{"other returned", "first", "end 3"}));
  EXPECT_EQ(platform.ends, 1);
}

}  // namespace
}  // namespace tsl::core
