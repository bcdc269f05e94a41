// Icon directories and the choice of icon sizes (portable). The Win32 icon loader loads
// what these rules choose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tsl::images {

struct IconDirEntry {
  int width = 0, height = 0;  // 0 in the file means 256
  int colours = 0;
  int planes = 0, bit_count = 0;
  std::uint32_t bytes = 0;
  std::uint32_t offset = 0;   // file entries: where the image starts
  std::uint16_t id = 0;       // resource entries: the icon resource's identifier
};

struct IconDirectory {
  bool cursor = false;
  std::vector<IconDirEntry> entries;
};

// Largest number of entries a directory may list.
inline constexpr std::size_t kMaxIconEntries = 512;

// Parses an icon or cursor file's directory (16-byte entries; each image must lie within
// the bytes) or an icon group resource (14-byte entries). Nothing when malformed.
std::optional<IconDirectory> ParseIconDirectory(const std::uint8_t* bytes, std::size_t size, bool group_resource);

struct IconSize {
  int width = 0, height = 0;
};

// One side: the entry equal to the request, else the largest below it, else the smallest
// above. Zero when there are no values.
int ChooseIconSide(const std::vector<int>& values, int requested);
// When the chosen sides differ, one of them is taken for both (see icon_size.cpp).
IconSize ReconcileIconSides(IconSize chosen, IconSize requested);
// The size to load from a directory for a requested size.
IconSize ChooseIconSize(const IconDirectory& dir, IconSize requested);
// The size of a stock icon for a requested size: 16, 32 or 48 a side.
IconSize ChooseStockIconSize(IconSize requested);
// The entry of the directory that has the chosen size (the deepest colour among equals),
// or -1.
int FindIconEntry(const IconDirectory& dir, IconSize size);

}  // namespace tsl::images
