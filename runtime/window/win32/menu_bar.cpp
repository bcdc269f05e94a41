// The plain native menu bar of a window. Win32.
#include "runtime/window/win32/menu_bar.h"

#include "runtime/window/description_layout.h"
#include "runtime/window/win32/window_engine.h"

#include <string>

namespace tsl::window::win32 {
namespace {

constexpr std::uint32_t kMenuBarFirst = 21;
constexpr std::uint32_t kMenuText = 25;
constexpr std::uint32_t kMenuFirstChild = 89;
constexpr std::uint32_t kItemCheck = 69;
constexpr std::uint32_t kItemStd = 77;

constexpr std::uint32_t kMenuHide = 0x400;
constexpr std::uint32_t kMenuSeparator = 0x10;
constexpr std::uint32_t kMenuRight = 0x8;
constexpr std::uint32_t kMenuGrayed = 0x40;

void AddChain(const Description& d, std::uint32_t first, HMENU menu, MenuBar& bar, Window* owner,
              bool top, int depth) {
  if (depth > kMaxNestingDepth) return;
  for (std::uint32_t r = first; r; r = d.Next(r)) {
    const std::uint32_t attrs = d.ULong(r + kRecordAttributesOffset);
    if (attrs & kMenuHide) continue;
    const std::string text(d.String(d.ULong(r + kMenuText)));
    const std::int32_t feq = d.Long(r + kControlFeqOffset);
    UINT flags = MF_STRING;
    if (attrs & kMenuGrayed) flags |= MF_GRAYED;
    if (top && (attrs & kMenuRight)) flags |= MF_RIGHTJUSTIFY;
    if (d.KindOf(r) == static_cast<std::uint8_t>(Kind::kMenu)) {
      HMENU sub = CreatePopupMenu();
      AddChain(d, d.FirstChild(r, kMenuFirstChild), sub, bar, owner, false, depth + 1);
      AppendMenuA(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text.c_str());
      continue;
    }
    if ((attrs & kMenuSeparator) || text.empty()) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    MenuItemInfo item;
    item.feq = feq;
    item.id = static_cast<UINT>(kControlIdBase + feq) & 0xFFFF;
    item.std_action = d.Long(r + kItemStd);
    item.check = d.Byte(r + kItemCheck) != 0;
    item.owner = owner;
    item.frame_own = bar.frame_own;
    AppendMenuA(menu, flags, item.id, text.c_str());
    bar.items.push_back(item);
  }
}

}  // namespace

MenuBar* BuildMenuBar(const Description& d, std::uint32_t record, Window* owner, bool frame) {
  if (!record) return nullptr;
  HMENU menu = CreateMenu();
  if (!menu) return nullptr;
  auto* bar = new MenuBar;
  bar->handle = menu;
  bar->frame_own = frame && !(d.ULong(record + kRecordAttributesOffset) & 0x1);
  AddChain(d, d.FirstChild(record, kMenuBarFirst), menu, *bar, owner, true, 0);
  return bar;
}

void DestroyMenuBar(MenuBar* bar) {
  if (!bar) return;
  if (!bar->attached && bar->handle) DestroyMenu(bar->handle);
  delete bar;
}

}  // namespace tsl::window::win32
