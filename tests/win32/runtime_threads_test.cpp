// In-process tests of the runtime under Wine: the published process record, module
// registration, per-thread blocks, StartThread and its handshake, synchronisation
// objects, guard-frame reports on worker threads, a second module in a DLL, and a
// bounded stress of thread starts. The test program itself is the program module.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/process_names.h"
#include "runtime/core/scoped_hook.h"
#include "runtime/files/ascii_driver.h"
#include "runtime/files/error_port.h"
#include "runtime/core/fault_safe_lock.h"
#include "runtime/files/file_call.h"
#include "runtime/files/opcodes.h"
#include "runtime/files/trace_log.h"
#include "runtime/format/evaluator.h"
#include "runtime/format/pattern_match.h"
#include "runtime/core/win32/guard_frame.h"
#include "runtime/core/win32/runtime_init.h"
#include "runtime/core/win32/sync_objects.h"
#include "tests/win32/fake_values.h"
#include "runtime/core/win32/thread_record.h"
#include "runtime/core/win32/threads.h"
#include "runtime/core/win32/windows_api.h"

// Every operator-new block of the program is counted, so that a test can tell whether
// threads leave memory behind.
std::atomic<long> g_live_blocks{0};
// Every allocation of the program passes through here: a zero-byte request is rounded up to one
// byte so that malloc still returns a distinct block, a failed malloc throws without touching the
// count, and only a successful block is counted.
void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  ++g_live_blocks;
  return p;
}
// The array form goes through the scalar operator new, so each array block is counted once, like
// any other.
void* operator new[](std::size_t size) { return operator new(size); }
// A null pointer returns before the decrement, because operator new never counted one; each real
// block lowers the count by one before it is freed.
void operator delete(void* p) noexcept {
  if (!p) return;
  --g_live_blocks;
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
// The sized forms ignore the size and forward to the unsized delete, so whichever form the
// compiler picks, a block is uncounted exactly once.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace tsl::core::win32 {
namespace {

using testing::FakeValues;

// Guards g_log, because the thread initialisation and termination callbacks append to it from
// worker threads while tests read it from the main thread.
std::mutex g_log_lock;
std::vector<std::string> g_log;
void Log(const std::string& s) {
  std::lock_guard<std::mutex> hold(g_log_lock);
  g_log.push_back(s);
}
// Exact-match linear search under the same lock; an entry is never removed, so a marker stays
// found for the rest of the run.
bool Logged(const std::string& s) {
  std::lock_guard<std::mutex> hold(g_log_lock);
  for (auto& e : g_log)
    if (e == s) return true;
  return false;
}

// Declared ahead because g_data's header points at g_module, which can only be built later from
// g_data's own addresses.
extern ModuleDescriptor g_module;
// The layout matches the ranges MakeDescriptor sets: the header, counter and name form the
// initialised part copied from the template, and zeroed is the part each new copy gets filled with
// zeros.
struct TestData {
  TlsHeader header;
  int counter;
  char name[8];
  int zeroed[64];
};
// The slot starts unregistered until RuntimeInit assigns one; counter 41 is chosen so that a fresh
// copy reads 42 once ThreadInit has added one.
TestData g_data = {{kUnregisteredSlot, &g_module}, 41, "tmpl", {}};
// Translates the template's address into the calling thread's copy; the tests expect the first
// call on a thread to give it a record, a block and a run of ThreadInit.
TestData* Mine() { return PerThread(&g_data, &g_data.header); }

void ProcessInit() { Log("P"); }
// Runs once for each thread on that thread's fresh copy, so the increment shows in the copy and
// never in the template; the "T<n>" marker lets tests check that it ran for thread n.
void ThreadInit() {
  ++Mine()->counter;
  Log("T" + std::to_string(ThreadNumber()));
}
// Logs "t<n>" when thread n ends, which tests use to see that a thread finished normally.
void ThreadTerm() { Log("t" + std::to_string(ThreadNumber())); }
// The program module's only init record; tests rely on its process, thread-initialisation and
// thread-termination callbacks.
const InitRecord g_table[] = {{10, ProcessInit, nullptr, ThreadInit, ThreadTerm, nullptr, nullptr}};

// Builds a descriptor whose thread-local range covers the whole TestData: bytes from the header up
// to zeroed are copied from the template, and bytes from zeroed to the struct's end are
// zero-filled. The beta test looks for message text made from the version and build fields set
// here.
ModuleDescriptor MakeDescriptor(TestData* data, const InitRecord* b, const InitRecord* e,
                                bool program) {
  ModuleDescriptor d{};
  d.init_table_begin = b;
  d.init_table_end = e;
  d.tls_begin = &data->header;
  d.tls_init_end = data->zeroed;
  d.tls_zero_begin = data->zeroed;
  d.tls_end = data + 1;
  d.is_program = program ? 1 : 0;
  d.version = 10000;
  d.build = 12567;
  d.rtl_number = 900;
  d.rtl_signature = kRtlSignature;
  return d;
}
// The program module: the only descriptor with is_program set, and the only one with an init
// table.
ModuleDescriptor g_module = MakeDescriptor(&g_data, std::begin(g_table), std::end(g_table), true);

// Receives the text of the last version message, through the hook installed in the environment's
// SetUp.
std::string g_version_text;

class RuntimeEnvironment : public ::testing::Environment {
 public:
  // Runs once before any test: the fake values must be installed and the version hook set before
  // RuntimeInit, since that call runs the process and main-thread initialisation. The null
  // instance is what the process-record test later expects to be filled with the program's own
  // module handle.
  void SetUp() override {
    testing::InstallFakeValues();
    SetVersionMessageHook([](const char* text, const char*) { g_version_text = text; });
    ASSERT_TRUE(RuntimeInit(nullptr, &g_module));
  }
};
::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

// The tests use the strings vector of this state as the argument stack that StartThread takes its
// arguments from and that a started procedure reads.
FakeValues* MyValues() { return static_cast<FakeValues*>(CurrentThreadValueState()); }

// Waits until `done` holds, at most `ms`.
template <class F>
bool WaitFor(F done, int ms = 10000) {
  // Polls every 5 ms, for ms/5 rounds (10000 ms gives 2000 polls); the check after the loop still
  // counts a condition that turned true during the last sleep.
  for (int i = 0; i < ms / 5; ++i) {
    if (done()) return true;
    Sleep(5);
  }
  return done();
}

// The number of thread records in use; tests wait for it to reach 0 so that no worker from an
// earlier test affects thread numbers or counts.
LONG RecordsInUse() { return CurrentProcess()->records_in_use; }

TEST(ProcessRecord, IsPublishedUnderTheProcessNameWithItsSemaphoreAndMutex) {
  ProcessRecord* p = CurrentProcess();
  ASSERT_NE(p, nullptr);
  const DWORD pid = GetCurrentProcessId();
  // The environment variable named after the process holds the record's address in encoded form,
  // and decoding it must give the same pointer that CurrentProcess returns.
  std::string name = ProcessName(pid);
  char text[32] = {};
  DWORD n = GetEnvironmentVariableA(name.c_str(), text, sizeof text);
  EXPECT_EQ(n, static_cast<DWORD>(kEncodedAddressChars));
  EXPECT_EQ(DecodeRecordAddress(std::string_view(text, n)),
            reinterpret_cast<std::uintptr_t>(p));
  EXPECT_EQ(std::string(p->magic, 4), "OvQX");
  EXPECT_EQ(p->marker, 0x45454545u);
  EXPECT_GE(p->users, 1);
  // A semaphore with the same name as the environment variable, and a mutex with its own derived
  // name, must both exist and open.
  HANDLE sem = OpenSemaphoreA(SYNCHRONIZE, FALSE, name.c_str());
  EXPECT_NE(sem, nullptr);
  if (sem) CloseHandle(sem);
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, SyncMutexName(pid).c_str());
  EXPECT_NE(mutex, nullptr);
  if (mutex) CloseHandle(mutex);

  // The main thread is number 1, and its record is embedded in the process record; a lookup by
  // number 0 resolves to it too.
  EXPECT_EQ(ThreadNumber(), 1);
  EXPECT_EQ(CurrentThreadRecord(), &p->main_thread);
  EXPECT_EQ(FindThreadByNumber(1), &p->main_thread);
  EXPECT_EQ(FindThreadByNumber(0), &p->main_thread);
  EXPECT_EQ(FindThreadById(GetCurrentThreadId()), &p->main_thread);
  // Number 40 belongs to no live thread, so the lookup gives null.
  EXPECT_EQ(FindThreadByNumber(40), nullptr);
  // RuntimeInit ran the process and the thread initialisation for the main thread.
  EXPECT_TRUE(Logged("P"));
  EXPECT_TRUE(Logged("T1"));
  EXPECT_EQ(g_module.tls_begin->slot, 0);
  EXPECT_EQ(g_module.instance, GetModuleHandleA(nullptr));
}

TEST(Modules, ASecondModuleTakesTheNextSlotOnceAndAnIncompatibleOneIsRefused) {
  // Static, because the module stays referenced by the process record across the calls below; its
  // header's module link is set afterwards because the descriptor can only be built from data2's
  // own addresses.
  static TestData data2 = {{kUnregisteredSlot, nullptr}, 7, "two", {}};
  static ModuleDescriptor m2 = MakeDescriptor(&data2, nullptr, nullptr, false);
  data2.header.module = &m2;
  ProcessRecord* p = CurrentProcess();
  // Any loaded module's handle serves as the instance of a non-program module; the runtime only
  // records it, as the later checks show.
  HINSTANCE instance = GetModuleHandleA("kernel32.dll");
  ASSERT_TRUE(RuntimeInit(instance, &m2));
  int slot = data2.header.slot;
  // Slot 0 is held by the program module, so the first other module gets slot 1.
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(p->module_by_slot[slot], &m2);
  EXPECT_EQ(p->module_list, &m2);
  EXPECT_EQ(m2.attach_flags, kAttachedWithInstance);
  EXPECT_EQ(m2.has_thread_data, 1);
  EXPECT_EQ(m2.instance, instance);
  // With a registered module, a lookup with a null header finds the same copy by its address
  // alone, and that copy is distinct from the template.
  EXPECT_EQ(PerThread(&data2.counter, &data2.header), PerThread(&data2.counter, nullptr));
  EXPECT_NE(PerThread(&data2.counter, &data2.header), &data2.counter);
  // A module that already holds a slot is refused a second registration.
  EXPECT_FALSE(RuntimeInit(instance, &m2)) << "registered twice";
  // Termination must free the slot, reset the header and unlink the module, leaving the program
  // module at the head of the list.
  RuntimeTerm(&m2);
  EXPECT_EQ(data2.header.slot, kUnregisteredSlot);
  EXPECT_TRUE(p->slot_bitmap.IsFree(slot));
  EXPECT_EQ(p->module_list, &g_module);
  EXPECT_EQ(CurrentProcess(), p) << "the copy keeps its hold while its program module lives";
  // A terminated module is not translated: its variables are its template again.
  EXPECT_EQ(PerThread(&data2.counter, &data2.header), &data2.counter);

  static TestData data3 = {{kUnregisteredSlot, nullptr}, 0, "", {}};
  static ModuleDescriptor beta = MakeDescriptor(&data3, nullptr, nullptr, false);
  // A build kind of 1 marks a beta build, which RuntimeInit refuses; the refusal is reported
  // through the version hook and leaves the slot unassigned.
  beta.build_kind = 1;
  g_version_text.clear();
  EXPECT_FALSE(RuntimeInit(instance, &beta));
  EXPECT_NE(g_version_text.find("was built using the beta version of Tessel 10.000.12567"),
            std::string::npos)
      << g_version_text;
  EXPECT_EQ(data3.header.slot, kUnregisteredSlot);
}

TEST(ThreadLocal, EachThreadGetsAFreshCopyAfterItsThreadInitialisation) {
  TestData* mine = Mine();
  // The main thread works on its own copy, never on the template itself.
  ASSERT_NE(mine, &g_data);
  EXPECT_EQ(mine->counter, 42) << "41 from the template, +1 by the thread initialisation";
  EXPECT_STREQ(mine->name, "tmpl");
  mine->counter = 99;
  mine->zeroed[0] = 5;
  EXPECT_EQ(g_data.counter, 41) << "the template is never written";
  // A lookup by address alone, with no header, finds the element at the same offset in this
  // thread's copy.
  EXPECT_EQ(PerThread(&g_data.zeroed[3], nullptr), &mine->zeroed[3]);
  // A null address gives null, even when a header is given.
  EXPECT_EQ(ThreadLocalAddress(nullptr, &g_data.header), nullptr);
  int outside = 0;
  // An address outside every module's range is returned unchanged.
  EXPECT_EQ(ThreadLocalAddress(&outside, nullptr), &outside);

  LONG records = RecordsInUse();
  int number = 0;
  TestData seen{};
  bool init_logged_first = false;
  // A thread the runtime did not start is adopted on its first thread-local access; its record
  // goes back to the pool when it ends.
  std::thread([&] {
    TestData* other = Mine();  // first touch: record, block, thread initialisation
    number = ThreadNumber();
    // Checked right after the first access returns, so it shows that the thread initialisation ran
    // during that access.
    init_logged_first = Logged("T" + std::to_string(number));
    seen = *other;
    EXPECT_NE(other, mine);
  }).join();
  EXPECT_GE(number, 2);
  EXPECT_TRUE(init_logged_first);
  EXPECT_EQ(seen.counter, 42);
  EXPECT_EQ(seen.zeroed[0], 0);
  EXPECT_STREQ(seen.name, "tmpl");
  EXPECT_TRUE(Logged("t" + std::to_string(number))) << "thread termination at the thread's end";
  // The record count returns to its value from before the thread, so the adopted record was handed
  // back.
  EXPECT_EQ(RecordsInUse(), records) << "the adopted record went back to the pool";
  EXPECT_EQ(mine->counter, 99);
}

// Shared between the started procedures and the tests; g_done is created per test, and each
// procedure signals it as its last step.
std::atomic<bool> g_ran{false};
std::atomic<int> g_finished{0};
std::vector<std::string> g_arguments;
int g_started_number = 0;
HANDLE g_done = nullptr;

void RecordingProcedure() {
  // Copies whatever arguments were moved onto this thread's value stack, or nothing if the thread
  // has no value state, before the event lets the test read the copy.
  g_arguments = MyValues() ? MyValues()->strings : std::vector<std::string>{};
  g_started_number = ThreadNumber();
  g_ran = true;
  SetEvent(g_done);
}

TEST(StartThread, ArgumentsMoveInOrderAndTheThreadWaitsForItsRelease) {
  // Waiting for no records in use makes the next start get number 2.
  ASSERT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  g_done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  g_ran = false;
  // StartThread moves the top two strings, in order, to the new thread, and "keep" stays on the
  // starter's stack.
  MyValues()->strings = {"keep", "alpha", "beta"};
  // A stack size of 0 gives kMinimumStackSize, as the check below expects.
  int n = StartThread(RecordingProcedure, 0, 2);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(MyValues()->strings, std::vector<std::string>{"keep"});
  ThreadRecord* t = FindThreadByNumber(n);
  ASSERT_NE(t, nullptr);
  // A started thread stays parked until ReleaseStartedThreads, so its procedure cannot run yet.
  EXPECT_EQ(t->state, static_cast<LONG>(ThreadState::kWaitingRelease));
  EXPECT_EQ(t->stack_size, kMinimumStackSize);
  // Gives a thread that ran too early enough time to set g_ran.
  Sleep(150);
  EXPECT_FALSE(g_ran) << "ran before its starter released it";

  // With a count of 0 no arguments move; an explicit stack size is kept as given.
  int n2 = StartThread(RecordingProcedure, 25000, 0);
  EXPECT_EQ(n2, 3);
  EXPECT_EQ(FindThreadByNumber(n2)->stack_size, 25000u);

  ReleaseStartedThreads();
  // g_done is auto-reset, so each of the two threads must signal it once and is waited for
  // separately.
  ASSERT_EQ(WaitForSingleObject(g_done, 10000), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(g_done, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(g_ran);
  // Both threads ran; thread 2 got the two arguments, in order.
  ASSERT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  EXPECT_TRUE(Logged("T2"));
  EXPECT_TRUE(Logged("t2"));
  EXPECT_TRUE(Logged("T3"));

  // After thread 2 has ended, its number is given again.
  MyValues()->strings = {"solo"};
  // Numbers are handed out again once their threads have ended, so the lowest free number, 2, is
  // given again.
  int again = StartThread(RecordingProcedure, 0, 1);
  EXPECT_EQ(again, 2);
  ReleaseStartedThreads();
  ASSERT_EQ(WaitForSingleObject(g_done, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(g_arguments, std::vector<std::string>{"solo"});
  EXPECT_EQ(g_started_number, 2);
  EXPECT_TRUE(MyValues()->strings.empty());
  ASSERT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  CloseHandle(g_done);
}

TEST(StartThread, ArgumentsArriveInOrder) {
  g_done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  MyValues()->strings = {"a", "b", "c"};
  // Three arguments move, and the started thread must see them in the order they had on the
  // starter's stack.
  ASSERT_NE(StartThread(RecordingProcedure, 0, 3), 0);
  ReleaseStartedThreads();
  ASSERT_EQ(WaitForSingleObject(g_done, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(g_arguments, (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  CloseHandle(g_done);
}

TEST(StartThread, AFailedSetUpDropsTheArgumentsAndRunsNothing) {
  ASSERT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  g_done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  g_ran = false;
  MyValues()->strings = {"keep", "x", "y"};
  // Counts the fake values alive now, so that the arguments dropped by the failed start can be
  // checked as freed.
  int live = testing::g_live_values;
  // Makes the thread's set-up fail, so StartThread must answer 0, still pop its two arguments and
  // run nothing.
  testing::g_fail_create = true;
  EXPECT_EQ(StartThread(RecordingProcedure, 0, 2), 0);
  testing::g_fail_create = false;
  EXPECT_EQ(MyValues()->strings, std::vector<std::string>{"keep"});
  ReleaseStartedThreads();
  EXPECT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  EXPECT_FALSE(g_ran);
  EXPECT_EQ(testing::g_live_values, live);
  MyValues()->strings.clear();
  CloseHandle(g_done);
}

// A new thread that ends before its start-up handshake (a fault in its first instructions,
// TerminateThread) is a failed start: StartThread answers 0, the arguments are gone from
// the starter's stack, and neither its record nor its handles stay behind. The starter runs
// on a thread of its own, so that a starter left waiting fails the test instead of hanging.
TEST(StartThread, AThreadThatEndsBeforeItsHandshakeIsAFailedStart) {
  ASSERT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  DWORD handles_before = 0;
  // The handle count is taken before the start, to show that the dead thread leaves neither its
  // handle nor its handshake objects open.
  GetProcessHandleCount(GetCurrentProcess(), &handles_before);
  const int live = testing::g_live_values;
  g_ran = false;
  std::atomic<int> answer{-1};
  std::atomic<size_t> left_on_stack{99};
  std::thread starter;
  bool returned = false;
  {
    // While this hook is installed, every new thread exits with code 7 before its handshake; the
    // hook is removed at the end of this block, after the wait.
    ScopedHook<&SetThreadStartHook> end_at_start([] { ExitThread(7); });
    starter = std::thread([&] {
      MyValues()->strings = {"a", "b"};
      const int n = StartThread(RecordingProcedure, 0, 2);
      left_on_stack = MyValues()->strings.size();
      answer = n;
    });
    // Five seconds covers a normal failed start; a starter that never returns makes the test fail
    // instead of hanging.
    returned = WaitFor([&] { return answer != -1; }, 5000);
  }
  if (!returned) {
    // Detached, because joining it would block for ever; the test cannot continue safely after
    // that.
    starter.detach();  // still waiting for a thread that is gone
    FAIL() << "StartThread waits for ever for a thread that ended before its handshake";
  }
  starter.join();
  EXPECT_EQ(answer, 0);
  // Both arguments left the starter's stack even though no thread took them.
  EXPECT_EQ(left_on_stack, 0u);
  ReleaseStartedThreads();
  EXPECT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  EXPECT_FALSE(g_ran);
  EXPECT_EQ(testing::g_live_values, live) << "the arguments moved to the dead thread were freed";
  DWORD handles_after = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handles_after);
  // Leaves room for two handles opened by unrelated system activity.
  EXPECT_LE(handles_after, handles_before + 2) << handles_before << " -> " << handles_after;

  // Threads start normally again afterwards.
  g_done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  // A later start with no arguments must succeed, so the failed start left the runtime usable.
  ASSERT_NE(StartThread(RecordingProcedure, 0, 0), 0);
  ReleaseStartedThreads();
  EXPECT_EQ(WaitForSingleObject(g_done, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  CloseHandle(g_done);
}

// The main thread's final wait covers every other thread, however many more than one wait
// can take (63 handles): 100 threads, released only once the wait has begun.
HANDLE g_gate = nullptr;
void GatedProcedure() {
  // The gate is manual-reset: one SetEvent releases every waiting thread, and 20 s bounds the wait
  // if the gate is never set.
  WaitForSingleObject(g_gate, 20000);
  // Staggered by thread number, for example 9 % 7 = 2 gives 20 ms, so the threads end in several
  // groups rather than all at once.
  Sleep(static_cast<DWORD>(ThreadNumber() % 7) * 10);  // they end at different moments
  ++g_finished;
}

TEST(FinalWait, WaitsForMoreThreadsThanOneWaitTakes) {
  ASSERT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  constexpr int kThreads = 100;
  // 100 threads is more than the 63 handles one wait can take, so the final wait has to split the
  // threads over several waits.
  g_gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  g_finished = 0;
  for (int i = 0; i < kThreads; ++i) ASSERT_NE(StartThread(GatedProcedure, 0, 0), 0);
  ReleaseStartedThreads();
  HANDLE gate = g_gate;
  // The gate opens only after 300 ms, by which time WaitForOtherThreads has already begun waiting
  // on every thread.
  std::thread opener([gate] {
    Sleep(300);
    SetEvent(gate);
  });
  // Returns only after every other thread has ended, so g_finished must already equal kThreads.
  WaitForOtherThreads(CurrentThreadRecord());
  EXPECT_EQ(g_finished, kThreads) << "the wait returned before every thread had ended";
  opener.join();
  EXPECT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  CloseHandle(g_gate);
}

// The final wait holds a reference on each record it waits for, so a thread that ends
// during the wait cannot close the handle the wait is using: each handle is still open when
// the wait returns. The threads end one after another, so the wait returns several times.
FinalWait g_system_final_wait = nullptr;
std::atomic<int> g_handles_closed_in_wait{0};
// Wraps the wait it replaced: after each return it checks every handle it was given, and a handle
// GetHandleInformation rejects counts as closed during the wait.
DWORD CheckingFinalWait(DWORD count, const HANDLE* handles) {
  const DWORD w = g_system_final_wait(count, handles);
  for (DWORD i = 0; i < count; ++i) {
    DWORD flags = 0;
    if (!GetHandleInformation(handles[i], &flags)) ++g_handles_closed_in_wait;
  }
  return w;
}

TEST(FinalWait, ThreadsEndingDuringTheWaitLeaveItsHandlesOpen) {
  ASSERT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  constexpr int kThreads = 8;
  g_gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  g_finished = 0;
  g_handles_closed_in_wait = 0;
  for (int i = 0; i < kThreads; ++i) ASSERT_NE(StartThread(GatedProcedure, 0, 0), 0);
  ReleaseStartedThreads();
  HANDLE gate = g_gate;
  std::thread opener([gate] {
    Sleep(300);
    SetEvent(gate);
  });
  {
    // The hook only lasts for this block; previous() is the wait it replaced, and the wrapper
    // calls that wait.
    ScopedHook<&SetFinalWaitHook> checking(CheckingFinalWait);
    g_system_final_wait = checking.previous();
    WaitForOtherThreads(CurrentThreadRecord());
  }
  EXPECT_EQ(g_finished, kThreads);
  EXPECT_EQ(g_handles_closed_in_wait, 0) << "a thread's end closed a handle the wait held";
  opener.join();
  EXPECT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  CloseHandle(g_gate);
}

TEST(SyncObjects, MutexResults) {
  DWORD error = 0;
  // With the third argument true, a name that does not exist gives null and ERROR_FILE_NOT_FOUND;
  // with an existing name, as for same below, the existing mutex is opened.
  EXPECT_EQ(CreateMutexObject("TslTestNoSuchMutex", false, true, &error), nullptr);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  MutexObject* m = CreateMutexObject("TslTestMutexA", false, false, &error);
  ASSERT_NE(m, nullptr);
  MutexObject* same = CreateMutexObject("TslTestMutexA", false, true, &error);
  ASSERT_NE(same, nullptr);
  EXPECT_NE(same->Handle(), nullptr);

  // Owned by another thread: TryAcquire(0) reports the time-out at once.
  HANDLE owned = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Holds the mutex on another thread until release is set, so the test thread's TryAcquire has to
  // wait.
  std::thread owner([&] {
    m->Acquire();
    SetEvent(owned);
    WaitForSingleObject(release, 10000);
    m->Leave();
  });
  WaitForSingleObject(owned, 10000);
  // The bound is loose on purpose (a loaded machine stalls threads for a while); a wait
  // that took 0 as "no limit" would not return at all before the release below.
  auto t0 = std::chrono::steady_clock::now();
  // A time-out of 0 must answer at once instead of waiting without a limit.
  EXPECT_EQ(same->TryAcquire(0), AcquireResult::kTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  SetEvent(release);
  owner.join();
  // Once the owner has left, a 1000 ms try gets the mutex; LeaveTimes(1) gives back that single
  // acquisition.
  EXPECT_EQ(same->TryAcquire(1000), AcquireResult::kAcquired);
  same->LeaveTimes(1);

  // An owner that ends without releasing: acquired, reported as abandoned.
  std::thread([&] { m->Acquire(); }).join();
  EXPECT_EQ(same->TryAcquire(1000), AcquireResult::kAbandoned);
  // An abandoned acquisition still owns the mutex, so it is left before both objects are disposed.
  same->Leave();
  same->Dispose();
  m->Dispose();
  CloseHandle(owned);
  CloseHandle(release);
}

std::atomic<int> g_sent{0};
// Counts the test message, which the sender thread sends; every other message goes to the default
// procedure.
LRESULT CALLBACK CountingProc(HWND h, UINT msg, WPARAM w, LPARAM l) noexcept {
  if (msg == WM_USER + 1) {
    ++g_sent;
    return 0;
  }
  return DefWindowProcA(h, msg, w, l);
}

TEST(SyncObjects, TryAcquireKeepsItsDeadlineWhileDeliveringSentMessages) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = CountingProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "TslCountingWindow";
  RegisterClassA(&wc);
  // A message-only window owned by the test thread: messages sent to it from another thread are
  // delivered only while this thread processes messages, here during TryAcquire.
  HWND window = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  MutexObject* m = CreateMutexObject(nullptr, false, false, nullptr);
  ASSERT_NE(m, nullptr);
  HANDLE owned = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> stop{false};
  std::thread owner([&] {
    m->Acquire();
    SetEvent(owned);
    while (!stop) Sleep(5);
    m->Leave();
  });
  WaitForSingleObject(owned, 10000);
  std::thread sender([&] {
    while (!stop) {
      // The 1 s time-out keeps the sender from blocking for ever if the test thread stops
      // processing messages.
      SendMessageTimeoutA(window, WM_USER + 1, 0, 0, SMTO_NORMAL, 1000, nullptr);
      Sleep(10);
    }
  });
  g_sent = 0;
  auto t0 = std::chrono::steady_clock::now();
  // 300 ms against an owner that never leaves during the wait; the check below allows 250 ms for
  // timer granularity.
  EXPECT_EQ(m->TryAcquire(300), AcquireResult::kTimeout);
  auto elapsed = std::chrono::steady_clock::now() - t0;
  stop = true;
  sender.join();
  owner.join();
  // A time-out restarted after each sent message would never end while the sender runs;
  // the upper bound only has to tell that from a slow machine.
  EXPECT_GE(elapsed, std::chrono::milliseconds(250));
  EXPECT_LT(elapsed, std::chrono::seconds(10)) << "the time-out restarted";
  // A sender that sends about every 10 ms over 300 ms should get well above 5 messages through.
  EXPECT_GT(g_sent.load(), 5) << "sent messages were not delivered during the wait";
  m->Dispose();
  DestroyWindow(window);
  CloseHandle(owned);
}

// The report fields a test compares; thread -1 marks a report that has not arrived.
struct Reported {
  DWORD code = 0;
  std::uintptr_t failure = 0;
  int thread = -1;
};
Reported g_report;
HANDLE g_reported = nullptr;

// Records the report, signals the test, and asks for only the failing thread to be closed.
ReportChoice RecordingReport(const RuntimeReport& r) {
  g_report = {r.exception_code, r.failure_code, r.thread_number};
  SetEvent(g_reported);
  return ReportChoice::kCloseThread;
}

void FaultingProcedure() {
  // The volatile pointer keeps the compiler from removing the write; the log line after it must
  // never run.
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
  Log("after fault");
}
void FailingProcedure() {
  RaiseFatalFailure(0x1234);
}

TEST(GuardFrame, FaultsAndFatalFailuresOnAWorkerReachTheReportAndEndOnlyTheThread) {
  ASSERT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  g_reported = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  // The recording hook stays installed for the whole test and is removed when the test ends.
  ScopedHook<&SetReportHook> recording(RecordingReport);
  struct Case {
    ThreadProcedure procedure;
    DWORD code;
    std::uintptr_t failure;
  } cases[] = {
      {FaultingProcedure, EXCEPTION_ACCESS_VIOLATION, 0},
      {FailingProcedure, static_cast<DWORD>(RuntimeException::kFatalFailure), 0x1234},
  };
  for (const Case& c : cases) {
    // Cleared before each case, so values left from the previous case cannot make a check pass.
    g_report = {};
    int n = StartThread(c.procedure, 0, 0);
    ASSERT_NE(n, 0);
    ReleaseStartedThreads();
    ASSERT_EQ(WaitForSingleObject(g_reported, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(g_report.code, c.code);
    EXPECT_EQ(g_report.failure, c.failure);
    // The report names the thread that failed, which is the number StartThread returned.
    EXPECT_EQ(g_report.thread, n);
    // The closed thread's record must be released, just as when a thread ends normally.
    EXPECT_TRUE(WaitFor([] { return RecordsInUse() == 0; })) << "the thread's record was not ended";
  }
  EXPECT_FALSE(Logged("after fault"));
  CloseHandle(g_reported);
}

// Faults raised for real, each in its own function so that the compiler cannot move them.
__attribute__((noinline)) void AccessViolation() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}
__attribute__((noinline)) void DivideByZero() {
  volatile int zero = 0;
  // Volatile operands force the division to happen at run time.
  volatile int x = 10 / zero;
  (void)x;
}
__attribute__((noinline)) void Fatal1234() { RaiseFatalFailure(0x1234); }
// The two numbers reach the taking frame as the exception's first two arguments.
__attribute__((noinline)) void Signal79() { RaiseSignal(7, 9); }

enum class Taker { kNone, kInner, kOuter };
struct NestedOutcome {
  Taker taker = Taker::kNone;
  GuardFailure failure;
  bool inner_went_on = false;  // code after the failure inside the inner frame
  bool outer_went_on = false;  // code after the inner frame inside the outer frame
};

// An outer frame around an inner frame around `fault`.
NestedOutcome RunNested(std::uint32_t outer_mask, std::uint32_t inner_mask, void (*fault)()) {
  NestedOutcome o;
  GuardFailure inner_failure;
  // CurrentOrAdoptedThreadRecord works on a thread the runtime did not start; the innermost frame
  // is noted so the end can check that both frames are gone.
  GuardFrame* before = CurrentOrAdoptedThreadRecord()->innermost_frame;
  bool outer_ok = RunGuarded(
      outer_mask,
      [&] {
        bool inner_ok = RunGuarded(
            inner_mask,
            [&] {
              fault();
              o.inner_went_on = true;
            },
            &inner_failure);
        // RunGuarded returns false when its frame took a failure and filled the failure out;
        // execution then goes on after that RunGuarded call.
        if (!inner_ok) {
          o.taker = Taker::kInner;
          o.failure = inner_failure;
        }
        o.outer_went_on = true;
      },
      &o.failure);
  if (!outer_ok) o.taker = Taker::kOuter;
  EXPECT_EQ(CurrentThreadRecord()->innermost_frame, before) << "frames not unwound";
  return o;
}

struct NestedCase {
  const char* name;
  std::uint32_t outer_mask, inner_mask;
  void (*fault)();
  Taker taker;
  DWORD code;
  std::uintptr_t argument0, argument1;
};
// Each row names which frame, if any, takes the failure under the two masks, with the expected
// code and first two exception arguments.
const NestedCase kNestedCases[] = {
    {"access violation, inner takes faults", kTakesFaults, kTakesFaults, AccessViolation,
     Taker::kInner, EXCEPTION_ACCESS_VIOLATION, 1, 0},
    {"access violation passes an inner frame that takes fatal failures", kTakesFaults,
     kTakesFatalFailure, AccessViolation, Taker::kOuter, EXCEPTION_ACCESS_VIOLATION, 1, 0},
    {"division by zero passes an inner frame that takes nothing", kTakesFaults, kTakesNothing,
     DivideByZero, Taker::kOuter, EXCEPTION_INT_DIVIDE_BY_ZERO, 0, 0},
    {"fatal failure, inner takes it", kTakesFaults, kTakesFatalFailure, Fatal1234,
     Taker::kInner, static_cast<DWORD>(RuntimeException::kFatalFailure), 0x1234, 0},
    {"signal passes an inner frame that takes faults", kTakesSignal, kTakesFaults, Signal79,
     Taker::kOuter, static_cast<DWORD>(RuntimeException::kSignal), 7, 9},
    {"nothing fails", kTakesFaults, kTakesFaults, [] {}, Taker::kNone, 0, 0, 0},
};

void CheckNestedCases() {
  for (const NestedCase& c : kNestedCases) {
    SCOPED_TRACE(c.name);
    NestedOutcome o = RunNested(c.outer_mask, c.inner_mask, c.fault);
    EXPECT_EQ(o.taker, c.taker);
    // Code after the fault runs only when nothing failed; code after the inner frame runs unless
    // the outer frame took the failure.
    EXPECT_EQ(o.inner_went_on, c.taker == Taker::kNone);
    EXPECT_EQ(o.outer_went_on, c.taker != Taker::kOuter);
    if (c.taker == Taker::kNone) continue;
    EXPECT_EQ(o.failure.exception_code, c.code);
    // An access violation's first word tells a write (1); the runtime's own exceptions
    // carry their words.
    EXPECT_EQ(o.failure.arguments[0], c.argument0);
    EXPECT_EQ(o.failure.arguments[1], c.argument1);
    EXPECT_NE(o.failure.address, nullptr);
    // A taken failure carries a non-null fault address and at least one step.
    EXPECT_GE(o.failure.step_count, 1);
  }
}

TEST(GuardFrame, NestedFramesTakeWhatTheirMasksSayAndResumeAfterTheGuardedCall) {
  CheckNestedCases();
  // Taking failures leaves nothing behind: the frames work the same after many.
  for (int i = 0; i < 300; ++i) {
    NestedOutcome o = RunNested(kTakesFaults, kTakesNothing, AccessViolation);
    ASSERT_EQ(o.taker, Taker::kOuter) << i;
  }
}

TEST(GuardFrame, OnWorkerThreadsTooStartedOrAdopted) {
  ASSERT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  g_done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  // Static, because a lambda that converts to a plain procedure pointer cannot capture.
  static int worker_number;
  worker_number = 0;
  ASSERT_NE(StartThread(
                [] {
                  CheckNestedCases();
                  worker_number = ThreadNumber();
                  SetEvent(g_done);
                },
                0, 0),
            0);
  ReleaseStartedThreads();
  ASSERT_EQ(WaitForSingleObject(g_done, 20000), WAIT_OBJECT_0);
  ASSERT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  EXPECT_TRUE(Logged("t" + std::to_string(worker_number)))
      << "the thread ended normally after its failures";
  // Repeats the cases on a thread the runtime did not start, which RunNested adopts.
  std::thread(CheckNestedCases).join();
  EXPECT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  CloseHandle(g_done);
}

// Runs until the stack overflows, on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int Recurse(int depth) {
  // Each call takes at least 512 bytes of stack, and the addition after the call keeps it from
  // becoming a loop.
  volatile char pad[512];
  pad[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + pad[0];
}
#pragma GCC diagnostic pop

TEST(GuardFrame, AFrameThatTakesFaultsSurvivesStackOverflowsBelowIt) {
  // On a thread of its own: an overflow uses up the stack's guard page, which the frame
  // puts back, so that the next overflow on the thread is taken as well.
  std::vector<DWORD> codes;
  // Run on a separate thread; three overflows in a row show that each one is taken and that the
  // next overflow is taken too.
  std::thread([&] {
    for (int i = 0; i < 3; ++i) {
      GuardFailure failure;
      if (!RunGuarded(kTakesFaults, [] { Recurse(0); }, &failure))
        codes.push_back(failure.exception_code);
    }
  }).join();
  constexpr auto kOverflow = static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW);
  EXPECT_EQ(codes, (std::vector<DWORD>{kOverflow, kOverflow, kOverflow}));
}

// The calling thread's innermost system exception handler (i686).
#if defined(__i386__)
EXCEPTION_REGISTRATION_RECORD* HandlerChain() {
  EXCEPTION_REGISTRATION_RECORD* head;
  // On i686, fs:0 holds the head of the thread's exception-handler chain.
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}
void SetHandlerChain(EXCEPTION_REGISTRATION_RECORD* head) {
  asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

std::atomic<int> g_passing_handler_calls{0};
EXCEPTION_DISPOSITION NTAPI PassingHandler(EXCEPTION_RECORD* record, void*, CONTEXT*, void*) {
  // Unwinding calls are not counted, so the count shows only how many times the handler was asked
  // to handle the fault.
  if (!(record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)))
    ++g_passing_handler_calls;
  return ExceptionContinueSearch;
}

// What a system library's handler does with a fault it does not want: it looks and
// passes it on. The handler's record is left registered, as the abandoned call leaves it.
__attribute__((noinline)) void FaultUnderAHandlerThatPassesItOn() {
  EXCEPTION_REGISTRATION_RECORD record;
  record.Next = HandlerChain();
  record.Handler = PassingHandler;
  SetHandlerChain(&record);
  // The fault does not return, so the restore below is never reached and the record stays on the
  // chain.
  AccessViolation();
  SetHandlerChain(record.Next);
}
#endif

TEST(GuardFrame, FaultsThatSystemCodeHandlesItselfAreNeitherTakenNorReported) {
  static std::atomic<int> reports{0};
  reports = 0;
  // Any report counts and answers kContinue; a non-zero count means the runtime reported a fault
  // that system code handled itself.
  ScopedHook<&SetReportHook> counting([](const RuntimeReport&) {
    ++reports;
    return ReportChoice::kContinue;
  });
  auto probe = [] {
    // Both probe memory under a handler of their own and answer for the bad pointer.
    EXPECT_TRUE(IsBadReadPtr(reinterpret_cast<void*>(16), 4));
    EXPECT_EQ(lstrlenA(reinterpret_cast<LPCSTR>(16)), 0);
  };
  // Tried once under RunGuarded and once under a plain guard frame; in both cases the probe must
  // complete and nothing must be reported.
  EXPECT_TRUE(RunGuarded(kTakesFaults, [&] { probe(); }));
  {
    ScopedGuardFrame frame(CurrentThreadRecord());
    probe();
  }
  EXPECT_EQ(reports, 0);
}

// A handler inside the frame that passes the fault on sees it first; the frame then takes
// it at last chance, and the abandoned handler's record is off the chain. Handlers are
// registered on a chain only in the i686 build.
TEST(GuardFrame, AHandlerInsideTheFrameThatPassesAFaultOnSeesItFirst) {
#if !defined(__i386__)
  GTEST_SKIP() << "i686 only: the x86_64 build has no chain of exception handlers";
#else
  EXCEPTION_REGISTRATION_RECORD* before = HandlerChain();
  g_passing_handler_calls = 0;
  GuardFailure failure;
  // The frame must report the fault as taken, even though the fault passed through a handler that
  // looked at it first.
  EXPECT_FALSE(RunGuarded(kTakesFaults, [] { FaultUnderAHandlerThatPassesItOn(); }, &failure));
  EXPECT_EQ(failure.exception_code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
  EXPECT_EQ(g_passing_handler_calls, 1);
  // Taking the fault leaves the handler chain as it was before RunGuarded.
  EXPECT_EQ(HandlerChain(), before);
  EXPECT_TRUE(IsBadReadPtr(reinterpret_cast<void*>(16), 4)) << "the chain still works";
#endif
}

std::atomic<int> g_reports{0};
TEST(GuardFrame, AFailureNoFrameTakesIsReportedAndMayContinue) {
  ScopedHook<&SetReportHook> counting([](const RuntimeReport& r) {
    ++g_reports;
    EXPECT_EQ(r.exception_code, static_cast<DWORD>(RuntimeException::kSignal));
    EXPECT_TRUE(r.continuable);
    EXPECT_EQ(r.thread_number, 1);
    return ReportChoice::kContinue;
  });
  g_reports = 0;
  // The outer frame takes faults and the inner frame takes fatal failures, so neither takes the
  // signal: it is reported once, and kContinue resumes right after RaiseSignal.
  NestedOutcome o = RunNested(kTakesFaults, kTakesFatalFailure, Signal79);
  EXPECT_EQ(g_reports, 1);
  EXPECT_EQ(o.taker, Taker::kNone);
  EXPECT_TRUE(o.inner_went_on) << "continued after the signal";
}

// A driver that logs the opcodes it gets, from any thread.
std::mutex g_ops_lock;
std::vector<int32_t> g_ops;
// Answers 0 to every opcode; only the order of the opcodes is checked.
int32_t LoggingDriver(files::Opcode op, files::FileBlock&, files::CallArgs&) {
  std::lock_guard<std::mutex> hold(g_ops_lock);
  g_ops.push_back(static_cast<int32_t>(op));
  return 0;
}
// Returns the opcodes logged so far and empties the log, so each check sees only its own calls.
std::vector<int32_t> TakeOps() {
  std::lock_guard<std::mutex> hold(g_ops_lock);
  return std::exchange(g_ops, {});
}
// The opcode numbers the expected sequences below are written in.
constexpr int32_t kStartTran = 35, kCommit = 8, kRollback = 40, kEndTran = 39, kUnlock = 50;

TEST(ThreadEnd, TheThreadsOpenTransactionsAreCommitted) {
  ASSERT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  static files::FileBlock block;
  block.driver = &LoggingDriver;
  // Static, because the captureless thread procedure uses them. The two records differ only in
  // their last field; by the expected sequence, second, the innermost one and committed first, is
  // the one followed by kUnlock.
  static files::TransactionRecord first{false, &block, 0x42, true, true, false};
  static files::TransactionRecord second{false, &block, 0x42, true, true, true};
  TakeOps();
  ASSERT_NE(StartThread(
                [] {
                  files::BeginTransaction({&first});
                  files::BeginTransaction({&second});
                },
                0, 0),
            0);
  ReleaseStartedThreads();
  ASSERT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  // Innermost first, each one whole.
  EXPECT_EQ(TakeOps(), (std::vector<int32_t>{kStartTran, kCommit, kUnlock, kEndTran,
                                             kStartTran, kCommit, kEndTran}));
  // A committed transaction no longer takes part.
  EXPECT_FALSE(first.taking_part);
}

TEST(ThreadEnd, AGuardFrameThatTakesAFailureRollsBackTheTransactionsOpenedInsideIt) {
  files::FileBlock block;
  block.driver = &LoggingDriver;
  files::TransactionRecord outer{false, &block, 0x42, true, true, false};
  files::TransactionRecord inner{false, &block, 0x42, true, true, false};
  TakeOps();
  // Opened outside the guard frame, so the failure inside the frame must leave it open.
  files::BeginTransaction({&outer});
  bool completed = RunGuarded(kTakesFaults, [&] {
    files::BeginTransaction({&inner});
    AccessViolation();
  });
  EXPECT_FALSE(completed);
  // Only the inner transaction, opened inside the frame, is rolled back.
  EXPECT_EQ(TakeOps(), (std::vector<int32_t>{kStartTran, kRollback, kEndTran}));
  EXPECT_FALSE(inner.taking_part);
  EXPECT_TRUE(outer.taking_part) << "a transaction opened outside the frame stays open";
  // Committing after the frame gives the outer transaction its own complete sequence.
  files::EndTransaction(files::Opcode::kCOMMIT);
  EXPECT_EQ(TakeOps(), (std::vector<int32_t>{kStartTran, kCommit, kEndTran}));
}

// The evaluator's context, the compiled-pattern cache and the transaction stack, each
// created by its first use on the thread.
void UseThePerThreadStateOfTheLibraries() {
  // Each of the two checks adds one when the library answers as expected, so each thread adds 2 to
  // g_finished; the pattern is expected at position 3.
  if (format::ThreadEvalContext()) ++g_finished;
  if (format::StrPos("abcabc", "c{ab}", false) == 3) ++g_finished;
  // An empty transaction list is enough to create the thread's transaction stack.
  files::BeginTransaction({});
}

// A raw system thread, which gets its record from its first use of the libraries.
DWORD WINAPI PlainThread(void*) {
  UseThePerThreadStateOfTheLibraries();
  return 0;
}

TEST(ThreadEnd, TwoHundredThreadsLeaveNoPerThreadStateOfTheLibrariesBehind) {
  ASSERT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  auto wave = [](int threads) {
    g_finished = 0;
    for (int i = 0; i < threads; ++i)
      if (StartThread(UseThePerThreadStateOfTheLibraries, 0, 0) == 0) return false;
    ReleaseStartedThreads();
    return WaitFor([&] { return g_finished == 2 * threads && RecordsInUse() == 0; });
  };
  // The first wave is left out of the measurement, because the first uses create process-wide
  // tables that stay.
  ASSERT_TRUE(wave(5));  // first uses: the libraries' process-wide tables
  long before = g_live_blocks;
  // 10 waves of 20 threads each; a wave passes only when all its threads have added their 2 and
  // every record is back.
  for (int w = 0; w < 10; ++w) ASSERT_TRUE(wave(20)) << "wave " << w;
  long left = g_live_blocks - before;
  // At most 4 blocks may be left behind by all 200 threads together.
  EXPECT_LE(left, 4) << "blocks left behind by 200 ended threads";
  // The same for threads the runtime did not start: their first use gives them a record.
  before = g_live_blocks;
  for (int i = 0; i < 20; ++i) {
    HANDLE h = CreateThread(nullptr, 0, PlainThread, nullptr, 0, nullptr);
    ASSERT_NE(h, nullptr);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
  }
  // The plain threads' records must go back to the pool, and their blocks must be freed, just like
  // those of started threads.
  EXPECT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  EXPECT_LE(g_live_blocks - before, 4);
}

TEST(StartThread, TheSingleThreadSwitchRunsTheProcedureOnTheCallingThread) {
  static int ran_on = 0;
  static std::vector<std::string> seen;
  ran_on = 0;
  // With the switch on, StartThread runs the procedure at once on the calling thread and starts no
  // thread.
  SetSingleThreadSwitch(true);
  MyValues()->strings = {"keep", "arg"};
  int n = StartThread(
      [] {
        ran_on = ThreadNumber();
        seen = MyValues()->strings;
        // The procedure pops the argument itself, so only "keep" is left on the stack afterwards.
        MyValues()->strings.pop_back();  // the procedure takes its argument
      },
      0, 1);
  SetSingleThreadSwitch(false);
  // In this mode the answer is 0, and no record is taken, since the procedure ran on thread 1.
  EXPECT_EQ(n, 0);
  EXPECT_EQ(ran_on, 1) << "ran before StartThread returned, on this thread";
  EXPECT_EQ(seen, (std::vector<std::string>{"keep", "arg"}));
  EXPECT_EQ(MyValues()->strings, std::vector<std::string>{"keep"});
  MyValues()->strings.clear();
  EXPECT_EQ(RecordsInUse(), 0);
}

int32_t FaultingDriver(files::Opcode op, files::FileBlock&, files::CallArgs& args) {
  // An answer is written before the fault, to show that FileCall discards what a faulting driver
  // left.
  args.answer = "never";
  args.has_answer = true;
  // NAME faults with an access violation and OPEN with a division by zero; every other opcode
  // answers 5.
  if (op == files::Opcode::kNAME) AccessViolation();
  if (op == files::Opcode::kOPEN) DivideByZero();
  return 5;
}

TEST(FileDriverFaults, AFaultInsideADriverOperationBecomesError90WithItsStackListing) {
  files::FileBlock block;
  block.driver = &FaultingDriver;
  struct Case {
    files::Opcode opcode;
    const char* name;
    bool answers_string;
  } cases[] = {
      {files::Opcode::kNAME, "Access Violation", true},
      {files::Opcode::kOPEN, "General Protection Violation", false},
  };
  GuardFrame* before = CurrentThreadRecord()->innermost_frame;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files::errors::Clear();
    files::CallArgs args;
    // A faulting operation answers 0 and sets error 90, with a name for the fault and the file
    // block.
    EXPECT_EQ(files::FileCall(c.opcode, block, args), 0);
    EXPECT_EQ(files::errors::Code(), 90);
    EXPECT_EQ(files::errors::FileErrorCode(), c.name);
    EXPECT_EQ(files::errors::ErrorFile(), &block);
    if (c.answers_string) {
      EXPECT_TRUE(args.has_answer);
      EXPECT_EQ(args.answer, "") << "what the driver left is not the answer";
    }
    // The first line is the faulting instruction, in this program's first section.
    std::string text = files::errors::FileErrorText();
    std::size_t end = text.find("\r\n");
    ASSERT_NE(end, std::string::npos) << text;
    std::string first = text.substr(0, end);
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    EXPECT_NE(first.find("  0001:"), std::string::npos) << first;
    EXPECT_EQ(first.substr(first.size() - std::strlen(exe)), exe) << first;
    // The guard frame that took the fault is gone, so the thread's frames are as they were before.
    EXPECT_EQ(CurrentThreadRecord()->innermost_frame, before);
  }
  // An operation that does not fault answers as always.
  files::errors::Clear();
  files::CallArgs args;
  EXPECT_EQ(files::FileCall(files::Opcode::kCLOSE, block, args), 5);
  EXPECT_EQ(files::errors::Code(), 0);
}

// A fault while the ASCII driver reads a file's record layout happens under the driver's
// process-wide lock: the guard frame that takes it frees the lock, so other files of the
// driver (on any thread) and the same file again still get answers.
DWORD WINAPI OpenMissingAsciiFile(void* code) {
  // The layout points at a readable table, so this OPEN gets past the layout and fails only on the
  // missing directory.
  std::vector<uint8_t> record(10, ' ');
  static const uint8_t kLayout[] = {0x16, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                    0x15, 0x00, 0x00, 0x00, 0x12, 0x02, 0x0A, 0x54, 0x58, 0x54, 0x00};
  files::FileBlock other;
  other.driver = &files::AsciiDriverEntry;
  other.name = files::DeclText{"C:\\tsl-no-such-dir\\none.txt", -1};
  other.record = record.data();
  other.record_length = 10;
  other.layout = kLayout;
  files::CallArgs open;
  open.words[0] = 0x42;
  files::FileCall(files::Opcode::kOPEN, other, open);
  *static_cast<int*>(code) = files::errors::Code();
  files::FileCall(files::Opcode::kDESTROY, other);
  return 0;
}

TEST(FileDriverFaults, AFaultUnderTheDriverLockLeavesItFree) {
  std::vector<uint8_t> record(10, ' ');
  files::FileBlock bad;
  bad.driver = &files::AsciiDriverEntry;
  bad.name = files::DeclText{"BAD.TXT", -1};
  bad.record = record.data();
  bad.record_length = 10;
  // A low address no page is mapped at, so reading the layout faults while the driver holds its
  // lock.
  bad.layout = reinterpret_cast<const uint8_t*>(std::uintptr_t{0x10});  // unreadable
  // Two rounds: the second opens the same file again, which must not be blocked by a lock left
  // held in the first.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    files::errors::Clear();
    files::CallArgs open;
    open.words[0] = 0x42;
    files::FileCall(files::Opcode::kOPEN, bad, open);
    EXPECT_EQ(files::errors::Code(), 90);
    EXPECT_EQ(files::errors::FileErrorCode(), "Access Violation");
    // No fault-safe lock may still be held after the fault has been taken.
    EXPECT_EQ(core::FaultSafeLocksHeld(), 0);
    // Another file on another thread: answered, not left waiting for the lock.
    int code = -1;
    // Another file on another thread must get an answer from the same driver, which it could not
    // if the lock were still held.
    HANDLE h = CreateThread(nullptr, 0, OpenMissingAsciiFile, &code, 0, nullptr);
    ASSERT_NE(h, nullptr);
    const DWORD waited = WaitForSingleObject(h, 20000);
    // A thread stuck on the lock is ended, so the test fails instead of hanging.
    if (waited != WAIT_OBJECT_0) TerminateThread(h, 1);
    CloseHandle(h);
    ASSERT_EQ(waited, WAIT_OBJECT_0) << "the other file's OPEN waits for the driver lock";
    EXPECT_EQ(code, 3) << "Path Not Found";
  }
}

// The DLL's exports (a second module with its own copy of the runtime).
using IntFn = int (*)();
using PtrFn = void* (*)();
template <class F>
F Export(HMODULE m, const char* name) {
  // A missing export gives null, which the test checks before calling any of them.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

TEST(SecondModule, ADllAttachesToTheSameProcessRecordAndDetachesOnFreeLibrary) {
  ProcessRecord* p = CurrentProcess();
  LONG users = p->users;
  HMODULE dll = LoadLibraryA("attach_test_module.dll");
  ASSERT_NE(dll, nullptr) << GetLastError();
  auto record = Export<PtrFn>(dll, "TestModuleProcessRecord");
  auto slot = Export<IntFn>(dll, "TestModuleSlot");
  auto counter = Export<PtrFn>(dll, "TestModuleCounter");
  auto inits = Export<IntFn>(dll, "TestModuleThreadInits");
  auto number = Export<IntFn>(dll, "TestModuleThreadNumber");
  ASSERT_TRUE(record && slot && counter && inits && number);
  EXPECT_EQ(record(), p);
  // The DLL's own copy of the runtime joins the existing process record, raising its user count by
  // one.
  EXPECT_EQ(p->users, users + 1);
  int s = slot();
  // Slot 0 is the program's, and the earlier module test freed slot 1, so the DLL gets slot 1.
  EXPECT_EQ(s, 1);
  EXPECT_EQ(p->module_by_slot[s]->attach_flags & kAttachedWithInstance, kAttachedWithInstance);
  EXPECT_EQ(number(), 1) << "the DLL sees this thread's record";
  int* main_copy = static_cast<int*>(counter());
  // The DLL's exports are expected to hand back this thread's copy of its counter, which starts at
  // 500.
  EXPECT_EQ(*main_copy, 500);
  *main_copy = 7;
  int inits_before = inits();
  int* other_copy = nullptr;
  int other_value = 0;
  // A thread the runtime did not start gets its own copy of the DLL's counter, with the template's
  // value, and a run of the DLL's thread initialisation.
  std::thread([&] {
    other_copy = static_cast<int*>(counter());
    other_value = *other_copy;
  }).join();
  EXPECT_NE(other_copy, main_copy);
  EXPECT_EQ(other_value, 500);
  EXPECT_EQ(inits(), inits_before + 1) << "the DLL's thread initialisation ran for the thread";
  EXPECT_EQ(*main_copy, 7);
  ASSERT_TRUE(FreeLibrary(dll));
  EXPECT_EQ(p->users, users);
  EXPECT_TRUE(p->slot_bitmap.IsFree(s));
  EXPECT_EQ(p->module_list, &g_module);
  // After the DLL is freed, this thread's bit for the freed slot in word 0 of its attached bitmap
  // is clear.
  EXPECT_FALSE(CurrentThreadRecord()->attached[0] & (1u << s));
}

// Looking up a thread-local address by the address alone walks the module list, which a
// library that attaches and detaches changes meanwhile: every lookup still finds the
// program's own module (the oldest entry, behind the library's).
TEST(SecondModule, LookupsStayRightWhileALibraryAttachesAndDetaches) {
  std::atomic<bool> stop{false};
  std::atomic<long> wrong{0}, lookups{0};
  // The reader keeps translating the program module's address by the address alone while the main
  // thread loads and frees the library in a loop.
  std::thread reader([&] {
    TestData* mine = Mine();
    while (!stop) {
      if (ThreadLocalAddress(&g_data.counter, nullptr) != &mine->counter) ++wrong;
      ++lookups;
    }
  });
  int cycles = 0;
  for (; cycles < 300; ++cycles) {
    HMODULE dll = LoadLibraryA("attach_test_module.dll");
    // A failed load stops the loop, and the cycle count below then shows the failure.
    if (!dll) break;
    FreeLibrary(dll);
  }
  stop = true;
  reader.join();
  EXPECT_EQ(cycles, 300) << "LoadLibrary failed: " << GetLastError();
  EXPECT_EQ(wrong, 0) << "of " << lookups << " lookups";
  EXPECT_GT(lookups, 0);
}

void StressProcedure() {
  TestData* d = Mine();
  // A fresh copy reads 42 and 0; writing the thread number into zeroed[0] makes a copy reused by a
  // later thread fail this check.
  bool fresh = d->counter == 42 && d->zeroed[0] == 0;
  d->zeroed[0] = ThreadNumber();
  // Pushed onto the thread's own value stack; it must be freed when the thread ends, or the
  // live-value count below would grow.
  MyValues()->strings.push_back("local");
  // Only a fresh copy counts, so a wave's wait fails if any thread got a reused copy.
  if (fresh) ++g_finished;
}

TEST(Stress, TwoHundredThreadsInWavesLeaveNoRecordsOrHandles) {
  ASSERT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  DWORD handles_before = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handles_before);
  int live_before = testing::g_live_values;
  g_finished = 0;
  constexpr int kWaves = 10, kPerWave = 20;
  for (int w = 1; w <= kWaves; ++w) {
    for (int i = 0; i < kPerWave; ++i) {
      // One argument per start, which StartThread moves, so the starter's stack is empty again
      // after each start.
      MyValues()->strings.push_back("arg");
      ASSERT_NE(StartThread(StressProcedure, 0, 1), 0);
    }
    ReleaseStartedThreads();
    // The count is cumulative, so wave w waits for w × 20; for example, wave 3 waits for 60.
    ASSERT_TRUE(WaitFor([&] { return g_finished == w * kPerWave; })) << "wave " << w;
  }
  ASSERT_TRUE(WaitFor([] { return RecordsInUse() == 0; }));
  EXPECT_EQ(testing::g_live_values, live_before);
  EXPECT_TRUE(MyValues()->strings.empty());
  DWORD handles_after = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handles_after);
  // Leaves room for eight handles opened by unrelated system activity over the 200 starts.
  EXPECT_LE(handles_after, handles_before + 8) << handles_before << " -> " << handles_after;
}

}  // namespace
}  // namespace tsl::core::win32
