// The property name table: every property name with its code and type word, looked up by
// name without regard to letter case and with or without a "PROP:" prefix. Portable.
// The table is built on first use, once, whichever threads race for it; afterwards it is
// only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::window {

// The type word: the value kind in the low byte, then flags.
namespace prop_type {
inline constexpr std::uint16_t kCompound = 0;   // a group that expands to several codes
inline constexpr std::uint16_t kText = 1;
inline constexpr std::uint16_t kNumber = 2;
inline constexpr std::uint16_t kAttribute = 3;  // on/off, read as "1" or ""
inline constexpr std::uint16_t kVariable = 4;   // a variable reference
inline constexpr std::uint16_t kQueue = 5;      // a queue reference
inline constexpr std::uint16_t kKindMask = 0xFF;
inline constexpr std::uint16_t kIndexed = 0x100;
inline constexpr std::uint16_t kSystem = 0x200;        // belongs to the SYSTEM object
inline constexpr std::uint16_t kProgramValue = 0x400;  // names a variable or queue of the program
}  // namespace prop_type

struct PropertyName {
  std::string_view name;
  std::uint16_t code;
  std::uint16_t type;
};

// 330 names, then the six entered as aliases of another entry (ToolTip, CreateFromFile,
// CreateLinkToFile, TileImage, CenterImage, GradientFromColor).
inline constexpr std::size_t kPropertyNameCount = 336;
std::span<const PropertyName> PropertyNames();

// The entry for a name: a leading "PROP:" in any case is ignored, trailing blanks do not
// count, letters compare through the runtime's case folding. Null when not found.
const PropertyName* FindPropertyName(std::string_view text);
// Every entry with this code, in table order (several names share codes).
std::vector<const PropertyName*> NamesOfCode(std::int32_t code);
// The letters of a type word: s n b g v q, then i (indexed), y (SYSTEM), x (program value).
std::string PropertyTypeLetters(std::uint16_t type);

}  // namespace tsl::window
