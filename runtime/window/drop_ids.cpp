// Drop-ID lists and the process's registry of drop targets. Portable.
#include "runtime/window/drop_ids.h"

#include <map>
#include <mutex>

namespace tsl::window {
namespace {

// The mutex guards the map because registration, lookup and removal may come from any thread; keys
// are native window handle values.
struct Registry {
  std::mutex lock;
  std::map<std::uintptr_t, std::vector<std::string>> targets;
};
Registry& TheRegistry() {
  // A function-local static is built on first use, and C++ makes that first initialisation
  // thread-safe.
  static Registry r;
  return r;
}

}  // namespace

std::vector<std::string> ReadDropIdList(const Description& d, std::uint32_t first) {
  std::vector<std::string> ids;
  std::size_t nodes = 0;
  // Each node holds the text offset at n and the next node offset at n + 4; a zero next offset
  // ends the list, and `nodes` stops a looping chain after kMaxDropIds visits.
  for (std::uint32_t n = first; n && nodes < kMaxDropIds; n = d.ULong(n + 4), ++nodes) {
    const std::string_view text = d.String(d.ULong(n));
    if (!text.empty()) ids.emplace_back(text);
  }
  return ids;
}

void RegisterDropIds(std::uintptr_t target, const std::vector<std::string>& ids) {
  if (ids.empty() || target == 0) return;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  // operator[] creates an empty list for a new target, and appending lets a second list on the
  // same control add to the first.
  auto& list = r.targets[target];
  list.insert(list.end(), ids.begin(), ids.end());
}

void UnregisterDropIds(std::uintptr_t target) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.targets.erase(target);
}

std::vector<std::string> DropIdsOf(std::uintptr_t target) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  auto it = r.targets.find(target);
  // Returns a copy, so the caller can use it after the lock is released.
  return it == r.targets.end() ? std::vector<std::string>{} : it->second;
}

std::size_t DropTargetCount() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  return r.targets.size();
}

}  // namespace tsl::window
