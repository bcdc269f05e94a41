// Icon directories and icon size rules (portable).
#include "runtime/images/icon_size.h"

#include <algorithm>

#include "runtime/images/byte_reader.h"

namespace tsl::images {
namespace {

constexpr std::size_t kIconDirHeader = 6;
constexpr std::size_t kFileEntrySize = 16;
constexpr std::size_t kGroupEntrySize = 14;
// Width and height bytes of 0 stand for 256 on every system this build runs on.
constexpr int kZeroSideMeans = 256;

int StockSide(int requested) {
  if (requested <= 23) return 16;
  if (requested > 40) return 48;
  return 32;
}

}  // namespace

std::optional<IconDirectory> ParseIconDirectory(const std::uint8_t* bytes, std::size_t size, bool group) {
  ByteReader r(bytes, size);
  std::uint16_t reserved = r.U16(), type = r.U16(), count = r.U16();
  if (!r.ok() || reserved != 0 || (type != 1 && type != 2) || count == 0 || count > kMaxIconEntries)
    return std::nullopt;
  const std::size_t entry = group ? kGroupEntrySize : kFileEntrySize;
  if (kIconDirHeader + count * entry > size) return std::nullopt;
  IconDirectory dir;
  dir.cursor = type == 2;
  for (std::uint16_t i = 0; i < count; ++i) {
    IconDirEntry e;
    e.width = r.U8();
    e.height = r.U8();
    e.colours = r.U8();
    r.U8();
    e.planes = r.U16();
    e.bit_count = r.U16();
    e.bytes = r.U32();
    if (group) {
      e.id = r.U16();
    } else {
      e.offset = r.U32();
      if (e.bytes == 0 || e.offset > size || e.bytes > size - e.offset) return std::nullopt;
    }
    if (e.width == 0) e.width = kZeroSideMeans;
    if (e.height == 0) e.height = kZeroSideMeans;
    dir.entries.push_back(e);
  }
  if (!r.ok()) return std::nullopt;
  return dir;
}

int ChooseIconSide(const std::vector<int>& values, int requested) {
  int below = 0, above = 0;
  for (int v : values) {
    if (v == requested) return v;
    if (v < requested) below = std::max(below, v);
    else if (above == 0 || v < above) above = v;
  }
  return below ? below : above;
}

// With s the smaller side, l the larger and r the request for the side that has s, the
// threshold t is l - l/4 when s + s/2 < l, else (s + l) / 2; a request above t takes l
// for both sides, any other s.
IconSize ReconcileIconSides(IconSize chosen, IconSize requested) {
  if (chosen.width == chosen.height) return chosen;
  const bool width_smaller = chosen.width < chosen.height;
  const int s = width_smaller ? chosen.width : chosen.height;
  const int l = width_smaller ? chosen.height : chosen.width;
  const int r = width_smaller ? requested.width : requested.height;
  const int t = s + s / 2 < l ? l - l / 4 : (s + l) / 2;
  const int side = t < r ? l : s;
  return {side, side};
}

IconSize ChooseIconSize(const IconDirectory& dir, IconSize requested) {
  std::vector<int> widths, heights;
  for (const IconDirEntry& e : dir.entries) {
    widths.push_back(e.width);
    heights.push_back(e.height);
  }
  IconSize chosen{ChooseIconSide(widths, requested.width), ChooseIconSide(heights, requested.height)};
  return ReconcileIconSides(chosen, requested);
}

IconSize ChooseStockIconSize(IconSize requested) {
  return ReconcileIconSides({StockSide(requested.width), StockSide(requested.height)}, requested);
}

int FindIconEntry(const IconDirectory& dir, IconSize size) {
  int best = -1;
  for (std::size_t i = 0; i < dir.entries.size(); ++i) {
    const IconDirEntry& e = dir.entries[i];
    if (e.width != size.width || e.height != size.height) continue;
    if (best < 0 || e.bit_count > dir.entries[static_cast<std::size_t>(best)].bit_count) best = static_cast<int>(i);
  }
  return best;
}

}  // namespace tsl::images
