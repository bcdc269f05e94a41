// The registry of per-thread state that other layers keep: thread-end procedures and
// frame stacks. Portable. Filled during static initialisation, so it is constant-
// initialised and lock-free: entries are written before the count that publishes them.
#include "runtime/core/thread_end.h"

#include <atomic>

namespace tsl::core {
namespace {

constexpr int kPerStage = 16;
constexpr int kStages = 2;

struct Table {
  std::atomic<int> reserved{0};
  std::atomic<int> published{0};
  std::atomic<void (*)()> procedures[kPerStage] = {};
};
Table g_stages[kStages];

std::atomic<int> g_stack_reserved{0};
std::atomic<int> g_stack_count{0};
FrameStack g_stacks[kMaxFrameStacks] = {};

}  // namespace

bool AddThreadEndProcedure(ThreadEndStage stage, void (*procedure)()) {
  Table& t = g_stages[static_cast<int>(stage)];
  int i = t.reserved.fetch_add(1);
  if (i >= kPerStage || !procedure) return false;
  t.procedures[i].store(procedure);
  // Publish in order: a later slot waits until the earlier ones are written.
  int expected = i;
  while (!t.published.compare_exchange_weak(expected, i + 1)) expected = i;
  return true;
}

void RunThreadEndProcedures(ThreadEndStage stage) {
  Table& t = g_stages[static_cast<int>(stage)];
  int n = t.published.load();
  for (int i = 0; i < n; ++i)
    if (auto p = t.procedures[i].load()) p();
}

bool AddFrameStack(const FrameStack& stack) {
  int i = g_stack_reserved.fetch_add(1);
  if (i >= kMaxFrameStacks || !stack.depth || !stack.unwind_to) return false;
  g_stacks[i] = stack;
  int expected = i;
  while (!g_stack_count.compare_exchange_weak(expected, i + 1)) expected = i;
  return true;
}

int MarkFrameStacks(std::size_t marks[kMaxFrameStacks]) {
  int n = g_stack_count.load();
  for (int i = 0; i < n; ++i) marks[i] = g_stacks[i].depth();
  return n;
}

void UnwindFrameStacks(const std::size_t marks[kMaxFrameStacks], int count) {
  for (int i = count - 1; i >= 0; --i)
    if (g_stacks[i].depth() > marks[i]) g_stacks[i].unwind_to(marks[i]);
}

}  // namespace tsl::core
