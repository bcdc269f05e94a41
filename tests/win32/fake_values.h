// A stand-in for the value layer in the thread tests: a string stack of std::strings
// behind the ThreadValueOps seam, with counters to catch leaks. The real stacks and
// error record (which the file layer and others post to) live beside it, so that the
// accessor finds a real ThreadState in the thread record.
#pragma once

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/thread_state.h"
#include "runtime/core/thread_values.h"
#include "runtime/core/win32/threads.h"

namespace tsl::core::win32::testing {

struct FakeValues {
  std::vector<std::string> strings;
  core::ThreadState state;
};

inline std::atomic<int> g_live_values{0};
inline std::atomic<bool> g_fail_create{false};

inline void InstallFakeValues() {
  ThreadValueOps ops;
  ops.create = []() -> void* {
    if (g_fail_create) return nullptr;
    ++g_live_values;
    return new FakeValues;
  };
  ops.destroy = [](void* s) {
    --g_live_values;
    delete static_cast<FakeValues*>(s);
  };
  ops.move_top = [](void* from, void* to, int n) {
    auto& a = static_cast<FakeValues*>(from)->strings;
    auto& b = static_cast<FakeValues*>(to)->strings;
    auto first = a.end() - n;
    b.insert(b.end(), first, a.end());
    a.erase(first, a.end());
  };
  ops.drop_top = [](void* s, int n) {
    auto& a = static_cast<FakeValues*>(s)->strings;
    a.resize(a.size() - static_cast<std::size_t>(n));
  };
  ops.pop_text = [](void* s, char* buffer, std::size_t size) {
    auto& a = static_cast<FakeValues*>(s)->strings;
    std::string t = a.back();
    a.pop_back();
    std::strncpy(buffer, t.c_str(), size - 1);
    buffer[size - 1] = 0;
  };
  SetThreadValueOps(ops);
  SetThreadStateProvider([]() -> core::ThreadState* {
    auto* values = static_cast<FakeValues*>(CurrentThreadValueState());
    return values ? &values->state : nullptr;
  });
}

}  // namespace tsl::core::win32::testing
