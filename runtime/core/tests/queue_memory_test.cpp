// Queues when memory runs out: every allocation an operation makes is failed in turn (this
// program replaces the global allocation functions), and each time the operation either
// posts error 8 and leaves the queue as it was, or completes as it does with memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "runtime/core/error_record.h"
#include "runtime/core/queue.h"
#include "runtime/core/layout_builder.h"

namespace {

// The allocation to fail: 0 the next one, 1 the one after, ...; -1 none.
long g_fail_at = -1;

void* Allocate(std::size_t size) {
  if (g_fail_at >= 0 && g_fail_at-- == 0) return nullptr;
  return std::malloc(size ? size : 1);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace tsl::core {
namespace {

const std::vector<uint8_t>& Layout() {
  static const std::vector<uint8_t> layout = [] {
    LayoutBuilder b;
    b.Add(TypeCode::kLong, "N").Add(TypeCode::kString, "T", FieldShape().Size(4));
    return b.Build();
  }();
  return layout;
}

void SetBuffer(Queue* q, int32_t n, char t) {
  std::memcpy(QueueBuffer(q), &n, 4);
  std::memset(QueueBuffer(q) + 4, t, 4);
}

// A queue with 40 entries, sorted by N, a second order by T, and a current entry.
Queue* MakeQueue() {
  Queue* q = QueueNew(Layout().data());
  for (int i = 0; i < 40; ++i) {
    SetBuffer(q, i * 7 % 11, char('a' + i % 5));
    QueueAdd(q);
  }
  QueueSort(q, {1});
  SetBuffer(q, 0, 'c');
  QueueGetByKey(q, {2});
  QueueGet(q, 3);
  return q;
}

struct State {
  int32_t records, pointer;
  std::vector<std::string> contents;  // the current order
  bool operator==(const State&) const = default;
};

// Reading the contents moves the current entry, so the state is read once, at the end.
State Read(Queue* q) {
  State s;
  s.records = QueueRecords(q);
  s.pointer = QueuePointer(q);
  for (int32_t i = 1; i <= s.records; ++i) {
    QueueGet(q, i);
    s.contents.emplace_back(reinterpret_cast<char*>(QueueBuffer(q)), QueueBufferSize(q));
  }
  return s;
}

struct Operation {
  const char* name;
  std::function<void(Queue*)> run;
};

TEST(QueueMemory, EveryFailedAllocationPostsEightAndKeepsTheQueue) {
  const Operation operations[] = {
      {"add", [](Queue* q) { SetBuffer(q, 5, 'x'); QueueAdd(q); }},
      {"add by a new key", [](Queue* q) { SetBuffer(q, 5, 'x'); QueueAddByKey(q, {-1}); }},
      {"get by a new key", [](Queue* q) { SetBuffer(q, 3, 'b'); QueueGetByKey(q, {-2}); }},
      {"sort by a new key", [](Queue* q) { QueueSort(q, {2, 1}); }},
      {"put", [](Queue* q) { SetBuffer(q, 9, 'z'); QueuePut(q); }},
      {"put by a new key", [](Queue* q) { SetBuffer(q, 9, 'z'); QueuePutByKey(q, {2, -1}); }},
      {"delete", [](Queue* q) { QueueDelete(q); }},
      {"free", [](Queue* q) { QueueFree(q); }},
  };
  for (const Operation& op : operations) {
    Queue* before = MakeQueue();
    const State unchanged = Read(before);
    QueueDispose(before);
    Queue* done = MakeQueue();
    op.run(done);
    const int done_error = GetErrorCode();
    const State completed = Read(done);
    QueueDispose(done);

    bool reached_end = false;
    int refused = 0;  // runs that posted 8
    for (long n = 0; n < 500 && !reached_end; ++n) {
      Queue* q = MakeQueue();
      const uint32_t changes = QueueChanges(q);
      g_fail_at = n;
      op.run(q);
      const bool failed_one = g_fail_at < 0;
      g_fail_at = -1;
      const int error = GetErrorCode();
      reached_end = !failed_one;
      if (error == 8) {
        ++refused;
        EXPECT_EQ(QueueChanges(q), changes) << op.name << " allocation " << n;
        EXPECT_TRUE(Read(q) == unchanged) << op.name << " allocation " << n;
        // Still usable: after the same failure the operation completes as it does with
        // memory.
        Queue* again = MakeQueue();
        g_fail_at = n;
        op.run(again);
        g_fail_at = -1;
        op.run(again);
        EXPECT_EQ(GetErrorCode(), done_error) << op.name << " allocation " << n;
        EXPECT_TRUE(Read(again) == completed) << op.name << " allocation " << n;
        QueueDispose(again);
      } else {
        // The failure fell in optional work (or none was made): the same result.
        EXPECT_EQ(error, done_error) << op.name << " allocation " << n;
        EXPECT_TRUE(Read(q) == completed) << op.name << " allocation " << n;
      }
      QueueDispose(q);
    }
    EXPECT_TRUE(reached_end) << op.name;
    // Removing an entry needs no memory; everything else allocates something.
    if (std::string(op.name) != "delete") {
      EXPECT_GT(refused, 0) << op.name;
    }
  }
}

}  // namespace
}  // namespace tsl::core
