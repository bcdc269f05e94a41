// The byte layout of every record kind of a compiled window description: one table shared
// by the description compiler, the dumper and the runtime reader. Portable.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/core/type_codes.h"

namespace tsl::window {

// Record kind codes: the first byte of every record, and what the Type property answers.
enum class Kind : std::uint8_t {
  kStringVar = 1,  // STRING showing a variable through a picture
  kString = 2,
  kImage = 3,
  kRegion = 4,
  kLine = 5,
  kBox = 6,
  kEntry = 8,
  kButton = 9,
  kPrompt = 10,
  kOption = 11,
  kCheck = 12,
  kGroup = 13,
  kList = 14,
  kSpin = 16,
  kText = 17,
  kMenu = 19,
  kItem = 20,
  kRadio = 21,
  kMenuBar = 22,
  kToolbar = 23,
  kWindow = 25,
  kReport = 26,
  kDropList = 33,
  kCombo = 34,
  kSheet = 37,
  kTab = 38,
  kPanel = 39,
};

// Fixed offsets every reader needs without consulting the table.
inline constexpr std::uint32_t kRecordNextOffset = 1;
inline constexpr std::uint32_t kRecordAttributesOffset = 5;
inline constexpr std::uint32_t kRecordDropIdsOffset = 9;
inline constexpr std::uint32_t kRecordHeaderSize = 13;
inline constexpr std::uint32_t kControlFeqOffset = 13;
inline constexpr std::uint32_t kControlUseNameOffset = 17;
inline constexpr std::uint32_t kBufferFirstWindowOffset = 2;
inline constexpr std::uint32_t kBufferHeaderEnd = 6;  // records start here at the earliest

// Window record offsets the engine reads directly.
inline constexpr std::uint32_t kWindowX = 13;
inline constexpr std::uint32_t kWindowWidth = 21;
inline constexpr std::uint32_t kWindowHeight = 25;
inline constexpr std::uint32_t kWindowFirstControl = 29;
inline constexpr std::uint32_t kWindowLabel = 33;
inline constexpr std::uint32_t kWindowFont = 37;
inline constexpr std::uint32_t kWindowTitle = 41;
inline constexpr std::uint32_t kWindowMsg = 62;
inline constexpr std::uint32_t kWindowHlp = 70;
inline constexpr std::uint32_t kWindowStyle = 82;
inline constexpr std::uint32_t kWindowTimer = 90;
inline constexpr std::uint32_t kWindowMenuBar = 94;
inline constexpr std::uint32_t kWindowToolbar = 98;
inline constexpr std::uint32_t kWindowStatus = 106;
inline constexpr std::uint32_t kWindowRecordSize = 117;

// Referenced blocks.
inline constexpr std::uint32_t kFontBlockSize = 16;     // typeface, size, charset, 0, colour, style
inline constexpr std::uint32_t kColourBlockSize = 12;   // three signed colours, -1 none
inline constexpr std::uint32_t kListNodeSize = 8;       // value, next
inline constexpr std::uint32_t kUseDescriptorSize = 9;  // type byte, size, offset
inline constexpr std::uint32_t kMessageBlockSize = 20;  // msg, tip, hlp, key, alerts
inline constexpr std::uint32_t kPositionSize = 16;
inline constexpr std::uint32_t kBevelSize = 6;
inline constexpr std::uint32_t kWallpaperSize = 5;

inline constexpr std::int32_t kNotGiven = static_cast<std::int32_t>(0x80000000u);

// A use descriptor's type byte is a record type code; these have a special meaning for
// binding.
inline constexpr std::uint8_t kUseTypeString = std::uint8_t(core::TypeCode::kString);
inline constexpr std::uint8_t kUseTypeGroupBinding = std::uint8_t(core::TypeCode::kGroup);
inline constexpr std::uint8_t kUseTypeInvalid = std::uint8_t(core::TypeCode::kArray);
inline constexpr std::uint8_t kUseTypeRecordGroup = std::uint8_t(core::TypeCode::kField);
inline constexpr std::uint8_t kUseTypeQueue = std::uint8_t(core::TypeCode::kQueue);

// How a field's bytes are stored and what they refer to.
enum class FieldType : std::uint8_t {
  kU8,
  kI16,
  kU16,
  kI32,
  kU32,
  kF64,
  kString,      // offset of a NUL-terminated string
  kFont,        // offset of a font block
  kColours,     // offset of a colour block
  kUse,         // offset of a use descriptor
  kValueList,   // offset of the first node of a list of 32-bit values
  kStringList,  // offset of the first node of a list of string offsets
  kChain,       // offset of the first record of a child chain
  kPosition,    // inline: x, y, width, height (signed, kNotGiven when not given)
  kBevel,       // inline: outer, inner (signed 16-bit), style (unsigned 16-bit)
  kWallpaper,   // inline: mode byte, then the offset of the image name
};

// Which flag names decode a numeric field.
enum class FlagSet : std::uint8_t {
  kNone,
  kWindowAttributes,
  kWindowStyle,
  kControlAttributes,
  kBarAttributes,   // MENUBAR and TOOLBAR
  kMenuAttributes,  // MENU and ITEM
  kEntryFlags,
  kEntryFlags2,
  kTextFlags,
  kTextFlags2,
  kButtonFlags,
  kSheetFlags,
  kTabFlags,
  kListFlags,
};

// What a child chain may hold.
enum class ChainClass : std::uint8_t {
  kNone,
  kControls,   // the controls of a client area, group, option, tab or toolbar
  kTabs,       // TAB records of a SHEET
  kMenuItems,  // MENU and ITEM records
  kMenuBar,    // the single MENUBAR record of a window
  kToolbar,    // the single TOOLBAR record of a window
};

struct FieldLayout {
  const char* name;  // the source keyword, also the decoded field's name
  std::uint16_t offset;
  FieldType type;
  FlagSet flags = FlagSet::kNone;
  ChainClass chain = ChainClass::kNone;
};

enum class RecordClass : std::uint8_t { kWindow, kControl, kMenu };

struct RecordLayout {
  Kind kind;
  const char* keyword;    // source keyword ("entry")
  const char* type_name;  // the kind's name in dumps ("ENTRY"; "kind 1" for a STRING with a variable)
  RecordClass record_class;
  std::uint16_t size;     // bytes of the fixed record
  std::span<const FieldLayout> fields;  // in offset order, header fields after offset 1 included
};

// A flag or enumerated value of a numeric field: (word & mask) == value names it.
struct FlagName {
  const char* name;
  std::uint32_t value;
  std::uint32_t mask;
};

// The layout of a kind code, or null for a kind no control module of this program supports.
const RecordLayout* LayoutOfKind(std::uint8_t kind);
// The layout for a source keyword, or null.
const RecordLayout* LayoutOfKeyword(std::string_view keyword);
// The field with this name, or null.
const FieldLayout* FieldNamed(const RecordLayout& layout, std::string_view name);
// Bytes a field takes in the record.
std::uint32_t FieldWidth(FieldType type);
// Names of the flags of a set, multi-bit fields (mask wider than value) first.
std::span<const FlagName> FlagNames(FlagSet set);
// Whether a record of class `child` may sit in a chain of class `chain`.
bool ChainAccepts(ChainClass chain, Kind child);
// Whether a kind code has a slot in the control creation table (30 slots).
int CreationSlotOfKind(std::uint8_t kind);
inline constexpr int kCreationSlots = 30;
// The use descriptor type names of the source format ("string" 18, ...), or null.
const char* UseTypeName(std::uint8_t type);
int UseTypeOfName(std::string_view name);

}  // namespace tsl::window
