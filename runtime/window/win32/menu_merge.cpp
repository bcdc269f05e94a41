// An MDI child's menu bar merged into the frame's while the child is active. The merge and
// the frame's redraw run on the frame's thread (QUERY_MERGE); a closing child takes its
// entries out before its menus are destroyed. Win32.
#include "runtime/window/win32/menu_commands_win32.h"

#include "runtime/window/win32/engine_internal.h"
#include "runtime/window/win32/menu_bar.h"

#include <mutex>
#include <vector>

namespace tsl::window::win32 {
namespace {

// What the frame's bar holds of a child: the child and the entries inserted for it.
struct Merged {
  Window* child = nullptr;
  std::vector<std::uintptr_t> entries;  // drop-down handles or command identifiers
};
std::mutex g_merge_mutex;  // the frame's lock for its merged menu
Merged g_merged;

std::vector<MenuItem*> TopEntries(MenuBar* bar) {
  std::vector<MenuItem*> top;
  if (!bar || !bar->state) return top;
  for (const auto& item : bar->state->Items())
    if (item->parent && item->parent->is_bar) top.push_back(item.get());
  return top;
}

int NativePositionOf(HMENU bar, std::uintptr_t entry) {
  for (int pos = GetMenuItemCount(bar) - 1; pos >= 0; --pos) {
    HMENU sub = GetSubMenu(bar, pos);
    if (sub ? reinterpret_cast<std::uintptr_t>(sub) == entry : GetMenuItemID(bar, pos) == entry)
      return pos;
  }
  return -1;
}

std::uintptr_t EntryOf(const MenuItem& item) {
  return item.is_menu ? item.submenu : item.CommandId();
}

void RemoveMerged(HMENU bar) {
  for (std::uintptr_t entry : g_merged.entries) {
    const int pos = NativePositionOf(bar, entry);
    if (pos >= 0) RemoveMenu(bar, pos, MF_BYPOSITION);
  }
  g_merged.entries.clear();
  g_merged.child = nullptr;
}

// Frame's thread, under the lock: makes the bar show `child`'s entries (none for null or
// a child without a menu bar).
void MergeLocked(Window& frame, Window* child) {
  if (!frame.menubar || g_merged.child == child) return;
  HMENU bar = frame.menubar->handle;
  RemoveMerged(bar);
  const std::vector<MenuItem*> own = TopEntries(frame.menubar);
  const std::vector<MenuItem*> theirs = child ? TopEntries(child->menubar) : std::vector<MenuItem*>{};
  g_merged.child = child;
  if (!theirs.empty()) {
    std::vector<MergeEntry> f, c;
    for (std::size_t i = 0; i < own.size(); ++i)
      f.push_back({false, own[i]->attributes, static_cast<int>(i)});
    for (std::size_t i = 0; i < theirs.size(); ++i)
      c.push_back({true, theirs[i]->attributes, static_cast<int>(i)});
    // Entries before the frame's first own entry (a maximised child's system menu) stay
    // in front.
    int pos = 0;
    const int count = GetMenuItemCount(bar);
    auto known = [&](int p) {
      for (MenuItem* m : own)
        if (!m->Hidden() && NativePositionOf(bar, EntryOf(*m)) == p) return true;
      return false;
    };
    if (count > 0 && !known(0) && GetSubMenu(bar, 0)) pos = 1;
    for (const MergeEntry& e : MergeOrder(f, c)) {
      MenuItem* item = e.from_child ? theirs[e.index] : own[e.index];
      if (item->Hidden()) continue;
      if (e.from_child) {
        const UINT flags = MF_BYPOSITION | item->native_flags | (item->is_menu ? MF_POPUP : 0);
        InsertMenuA(bar, pos, flags, EntryOf(*item), item->text.c_str());
        g_merged.entries.push_back(EntryOf(*item));
      }
      ++pos;
    }
  }
  DrawMenuBar(frame.hwnd);
}

}  // namespace

void MergeActiveChildMenu(Window& frame) {
  Window* child = nullptr;
  if (HWND client = MdiClientWindow())
    child = WindowFromHandle(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)));
  if (child && (child->closing || !child->IsMdiChild())) child = nullptr;
  std::lock_guard<std::mutex> lock(g_merge_mutex);
  MergeLocked(frame, child);
}

void UnmergeChildMenu(Window& frame, Window& child) {
  std::lock_guard<std::mutex> lock(g_merge_mutex);
  if (g_merged.child != &child || !frame.menubar) return;
  RemoveMerged(frame.menubar->handle);
  DrawMenuBar(frame.hwnd);
}

void ForgetChildMenu(Window& child) {
  HWND frame = FrameWindow();
  Window* f = CurrentFrame();
  if (!frame || !f) return;
  if (GetWindowThreadProcessId(frame, nullptr) == GetCurrentThreadId())
    UnmergeChildMenu(*f, child);
  else
    SendMessageA(frame, kQueryMerge, 1, reinterpret_cast<LPARAM>(&child));
}

Window* MergedChild() {
  std::lock_guard<std::mutex> lock(g_merge_mutex);
  return g_merged.child;
}

}  // namespace tsl::window::win32
