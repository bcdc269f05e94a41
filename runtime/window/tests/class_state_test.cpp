// Tests of the class-state protocol over a fake registration.
#include "runtime/window/class_state.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tsl::window {
namespace {

// Plays scripted outcomes in call order and repeats the last one once the list runs out. It counts
// calls and wait steps for the checks.
class FakeRegistrar : public ClassRegistrar {
 public:
  explicit FakeRegistrar(std::vector<ClassRegistration> outcomes) : m_outcomes(outcomes) {}
  ClassRegistration Register() override {
    // The atomic post-increment gives each racing caller a distinct index: 0, 1, and so on.
    const int call = m_calls++;
    // Long enough that racing callers find the state word at -1.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return m_outcomes[std::min<std::size_t>(call, m_outcomes.size() - 1)];
  }
  void WaitStep() override {
    ++m_waits;
    std::this_thread::yield();
  }
  int Calls() const { return m_calls; }
  int Waits() const { return m_waits; }

 private:
  std::vector<ClassRegistration> m_outcomes;
  std::atomic<int> m_calls{0};
  std::atomic<int> m_waits{0};
};

// Four threads race, but only one calls Register. The others spin through WaitStep and still see
// kRegistered, and the state word ends at 1.
TEST(ClassState, RegistersOnceAmongRacingThreads) {
  std::atomic<std::int32_t> state{0};
  FakeRegistrar r({ClassRegistration::kRegistered});
  std::vector<std::thread> threads;
  std::atomic<int> registered{0};
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      if (EnsureClassRegistered(state, r) == ClassRegistration::kRegistered) ++registered;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(r.Calls(), 1);
  EXPECT_EQ(registered.load(), 4);
  EXPECT_EQ(state.load(), 1);
  // Depends on the 20 ms sleep keeping the others waiting.
  EXPECT_GT(r.Waits(), 0);
}

// Each case runs on a fresh state and registrar. The two failures restore 0, so a second call
// registers and makes two calls in all. kRegisteredWithoutProcedure leaves 2, and the same outcome
// returns without calling Register again.
TEST(ClassState, FailureLeavesZeroAndTheNextCallerRetries) {
  struct Case {
    ClassRegistration first;
    std::int32_t state_after;
  } cases[] = {
      {ClassRegistration::kRegisterFailed, 0},
      {ClassRegistration::kBaseClassMissing, 0},
      {ClassRegistration::kRegisteredWithoutProcedure, 2},
  };
  for (const Case& c : cases) {
    std::atomic<std::int32_t> state{0};
    FakeRegistrar r({c.first, ClassRegistration::kRegistered});
    EXPECT_EQ(EnsureClassRegistered(state, r), c.first);
    EXPECT_EQ(state.load(), c.state_after);
    const ClassRegistration again = EnsureClassRegistered(state, r);
    if (c.state_after == 0) {
      EXPECT_EQ(again, ClassRegistration::kRegistered);
      EXPECT_EQ(r.Calls(), 2);
    } else {
      EXPECT_EQ(again, c.first);
      EXPECT_EQ(r.Calls(), 1);
    }
  }
}

}  // namespace
}  // namespace tsl::window
