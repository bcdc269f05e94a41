// Tests of the lookup over modules and of the description lock.
#include "runtime/window/description_lookup.h"

#include "runtime/core/error_record.h"
#include "runtime/core/scoped_hook.h"
#include "runtime/window/tests/test_bytes.h"
#include "runtime/window/window_errors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tsl::window {
namespace {

using testing::BufferBuilder;

// Builds the resource for one module holding a single window labelled `label`, with `timer`
// written into that window's timer field. The lookup checks the leading string that `module`
// supplies, so a caller can make that check pass or fail by its choice of `module`.
std::vector<std::uint8_t> OneWindow(const std::string& module, const std::string& label,
                                    std::uint32_t timer = 0) {
  BufferBuilder b;
  const std::uint32_t w = b.Window(label);
  b.Put32(w + kWindowTimer, timer);
  return b.Resource(module);
}

// Reports go to the thread's error record only: the report dialog is not wanted here.
void QuietReport(const char*, const char*) {}

// Each test starts with no window error set and ends by releasing any description it still holds.
// Without that release, a test that stops midway while holding the lock would leave it held for
// the next test. Every lookup reads from m_source, and reports reach QuietReport instead of a
// dialog.
class Lookup : public ::testing::Test {
 protected:
  void SetUp() override { ClearLastWindowError(); }
  void TearDown() override { ReleaseWindowDescription(); }
  MemoryResourceSource m_source;
  // m_source is declared before this hook, so it is already built when the hook takes its address
  // and is destroyed after the hook, because members are destroyed in reverse order.
  core::ScopedHook<&SetResourceSource> m_source_hook{&m_source};
  core::ScopedHook<&core::SetRuntimeReport> m_quiet_reports{QuietReport};
};

// Timer 50 is written into the window and read back through CurrentDescription(). That shows the
// returned offset indexes the buffer that the lookup found and keeps until release.
TEST_F(Lookup, FindsTheWindowAndHoldsBufferAndLockUntilReleased) {
  m_source.AddModule(10);
  m_source.AddResource(10, "NBPOPUP_RSC", OneWindow("NBPOPUP", "P11$W", 50));
  const std::uint32_t w = LoadWindowDescription("NBPOPUP", "P11$W");
  ASSERT_NE(w, 0u);
  ASSERT_NE(CurrentDescription(), nullptr);
  EXPECT_EQ(CurrentDescription()->ULong(w + kWindowTimer), 50u);
  EXPECT_EQ(DescriptionModule(), 10u);
  EXPECT_TRUE(HoldsDescriptionLock());
  ReleaseWindowDescription();
  // Release drops both the lock and the current buffer, so a pointer from CurrentDescription()
  // must not be used after ReleaseWindowDescription.
  EXPECT_FALSE(HoldsDescriptionLock());
  EXPECT_EQ(CurrentDescription(), nullptr);
}

TEST_F(Lookup, ResourceNamesMatchWithoutCaseAndModuleStringsExactly) {
  m_source.AddModule(1);
  m_source.AddModule(2);
  // Module 1 has the resource, but its leading string names another module.
  m_source.AddResource(1, "glyphshow002_rsc", OneWindow("Glyphshow$Other", "P1$WINDOW"));
  // The resource name is written in lower case here, and it still matches "GLYPHSHOW002_RSC", the
  // name derived from the module. Module 1 is passed over only because its leading string differs.
  m_source.AddResource(2, "glyphshow002_rsc", OneWindow("Glyphshow$Glyphshow002", "P1$WINDOW"));
  ASSERT_NE(LoadWindowDescription("Glyphshow$Glyphshow002", "P1$WINDOW"), 0u);
  EXPECT_EQ(DescriptionModule(), 2u);
}

TEST_F(Lookup, TriesTheResourceInstanceFirstThenTheOthersOnce) {
  m_source.AddModule(1);
  m_source.AddModule(2);
  m_source.AddModule(3);
  // Module 2 becomes the source's resource instance. All three modules then hold a matching
  // window, and their timers are 101, 102 and 103.
  m_source.SetResourceInstance(2);
  for (ModuleId m : {1, 2, 3})
    m_source.AddResource(m, "NBUTIL_RSC", OneWindow("NBUTIL", "P91$SCREEN", 100 + static_cast<std::uint32_t>(m)));
  const std::uint32_t w = LoadWindowDescription("NBUTIL", "P91$SCREEN");
  ASSERT_NE(w, 0u);
  // Module 2 wins even though module 1 comes first in the list, because the resource instance is
  // tried before the others.
  EXPECT_EQ(DescriptionModule(), 2u);
  ReleaseWindowDescription();
  // A label only module 3 has: module 2 is not tried twice, module 1 fails, 3 matches.
  m_source.AddResource(3, "NBQUERY_RSC", OneWindow("NBQUERY", "P3$W"));
  // The expected order of tries is 2, then 1, then 3: module 2 lacks "NBQUERY_RSC", module 1 lacks
  // it too, and module 3 matches.
  ASSERT_NE(LoadWindowDescription("NBQUERY", "P3$W"), 0u);
  EXPECT_EQ(DescriptionModule(), 3u);
}

TEST_F(Lookup, ARegisteredAppInstanceComesBeforeTheSourcesDefault) {
  m_source.AddModule(1);
  m_source.AddModule(2);
  m_source.SetResourceInstance(1);
  for (ModuleId m : {1, 2, 7})
    m_source.AddResource(m, "NBPOPUP_RSC", OneWindow("NBPOPUP", "P11$W"));
  // Module 7 is not in the loaded list; registered, it is tried all the same, and first.
  core::ScopedHook<&SetAppResourceInstance> registered(7);
  // previous() returning 0 means that no app instance was registered before this hook.
  ASSERT_EQ(registered.previous(), 0u) << "no registration before the test";
  EXPECT_EQ(AppResourceInstance(), std::optional<ModuleId>(7));
  ASSERT_NE(LoadWindowDescription("NBPOPUP", "P11$W"), 0u);
  EXPECT_EQ(DescriptionModule(), 7u);
  ReleaseWindowDescription();
  // Changing the registration to 2 moves the first try to module 2, ahead of the source's default,
  // module 1.
  SetAppResourceInstance(2);
  ASSERT_NE(LoadWindowDescription("NBPOPUP", "P11$W"), 0u);
  EXPECT_EQ(DescriptionModule(), 2u);
  ReleaseWindowDescription();
  // Removing the registration restores the source's own resource instance.
  SetAppResourceInstance(0);
  // Registering 0 clears the registration, so AppResourceInstance falls back to the source's
  // instance, 1. This means 0 cannot serve as a registered module id.
  EXPECT_EQ(AppResourceInstance(), std::optional<ModuleId>(1));
  ASSERT_NE(LoadWindowDescription("NBPOPUP", "P11$W"), 0u);
  EXPECT_EQ(DescriptionModule(), 1u);
}

TEST_F(Lookup, NoMatchReportsWslDialAndLeavesTheLockFree) {
  m_source.AddModule(1);
  m_source.AddResource(1, "NBUTIL_RSC", OneWindow("NBUTIL", "P91$SCREEN"));
  // No window in module 1 is labelled "P99$SCREEN", so the lookup returns 0 and sets error 502
  // with detail "WSLDIAL".
  EXPECT_EQ(LoadWindowDescription("NBUTIL", "P99$SCREEN"), 0u);
  EXPECT_EQ(LastWindowError().number, 502);
  EXPECT_EQ(LastWindowError().detail, "WSLDIAL");
  EXPECT_EQ(core::GetErrorCode(), 502);  // posted on the thread's error record
  EXPECT_FALSE(HoldsDescriptionLock());
  // The lock is free: another thread can look up at once.
  std::atomic<std::uint32_t> found{0};
  // A lookup on another thread waits while the lock is held. If the failed lookup had kept the
  // lock, this thread would block and join would never return.
  std::thread t([&] {
    found = LoadWindowDescription("NBUTIL", "P91$SCREEN");
    ReleaseWindowDescription();
  });
  t.join();
  EXPECT_NE(found.load(), 0u);
}

TEST_F(Lookup, CorruptMatchReportsWslDescAndReleases) {
  BufferBuilder b;
  const std::uint32_t w = b.Window("P1$WINDOW");
  // The first control's offset is the window itself, so decoding the matched window fails. The
  // lookup then reports "WSLDESC" and frees the lock instead of returning the offset.
  b.Put32(w + kWindowFirstControl, w);  // the window's client chain starts at itself
  m_source.AddModule(1);
  m_source.AddResource(1, "X_RSC", b.Resource("X"));
  EXPECT_EQ(LoadWindowDescription("X", "P1$WINDOW"), 0u);
  EXPECT_EQ(LastWindowError().number, 502);
  EXPECT_EQ(LastWindowError().detail, "WSLDESC");
  EXPECT_FALSE(HoldsDescriptionLock());
}

TEST_F(Lookup, SecondLookupOnTheHoldingThreadIsAnErrorNotADeadlock) {
  m_source.AddModule(1);
  m_source.AddResource(1, "X_RSC", OneWindow("X", "A"));
  ASSERT_NE(LoadWindowDescription("X", "A"), 0u);
  // The same thread asks again while it holds the lock. The call returns 0 with "WSLLOCK" instead
  // of waiting on itself, and TearDown later releases the first hold.
  EXPECT_EQ(LoadWindowDescription("X", "A"), 0u);
  EXPECT_EQ(LastWindowError().detail, "WSLLOCK");
  EXPECT_TRUE(HoldsDescriptionLock());  // the first lookup's hold is untouched
}

TEST_F(Lookup, AnotherThreadWaitsUntilTheHolderReleases) {
  m_source.AddModule(1);
  m_source.AddResource(1, "X_RSC", OneWindow("X", "A"));
  ASSERT_NE(LoadWindowDescription("X", "A"), 0u);
  std::atomic<bool> got{false};
  std::thread t([&] {
    if (LoadWindowDescription("X", "A") != 0) got = true;
    ReleaseWindowDescription();
  });
  // After 30 ms the other thread is expected to be still waiting. This timing only shows that it
  // has not got the lock yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(got.load());
  // Releasing on this thread lets the waiting thread's lookup finish, and join waits until it has
  // released in turn.
  ReleaseWindowDescription();
  t.join();
  EXPECT_TRUE(got.load());
}

TEST_F(Lookup, ResourcesTooShortOrUnterminatedAreSkipped) {
  m_source.AddModule(1);
  m_source.AddModule(2);
  // 'X' and its terminator are followed by a single byte, fewer than the four header bytes, so
  // module 1's resource is skipped and module 2's is used.
  std::vector<std::uint8_t> short_one = {'X', 0, 1};
  m_source.AddResource(1, "X_RSC", short_one);
  m_source.AddResource(2, "X_RSC", OneWindow("X", "A"));
  ASSERT_NE(LoadWindowDescription("X", "A"), 0u);
  EXPECT_EQ(DescriptionModule(), 2u);
  ReleaseWindowDescription();
  // m_source is reassigned rather than replaced, so the hook's stored address still points at the
  // object the lookup reads.
  m_source = MemoryResourceSource();
  m_source.AddModule(1);
  // "XXX" has no terminator, and this is the only resource, so the lookup fails and leaves the
  // lock free.
  m_source.AddResource(1, "X_RSC", {'X', 'X', 'X'});
  EXPECT_EQ(LoadWindowDescription("X", "A"), 0u);
  EXPECT_FALSE(HoldsDescriptionLock());
}

}  // namespace
}  // namespace tsl::window
