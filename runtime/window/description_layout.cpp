// The layout table of window-description records. Portable.
//
// Two fields have no place in the base layouts and sit at offsets the other kinds leave
// free: REGION keeps its colour block at 37, and ITEM keeps its check flag byte at 69 and
// its standard behaviour number (STD) at 77.
#include "runtime/window/description_layout.h"

#include <algorithm>
#include <array>

namespace tsl::window {
namespace {

using FT = FieldType;
using FS = FlagSet;
using CC = ChainClass;

// The inline message block: msg, tip, hlp, key, alerts.
#define TSL_MSG_BLOCK(at)                                                         \
  {"msg", (at), FT::kString}, {"tip", (at) + 4, FT::kString},                     \
      {"hlp", (at) + 8, FT::kString}, {"key", (at) + 12, FT::kU32},               \
      {"alert", (at) + 16, FT::kValueList}

// The attr word takes the flag set passed in, so controls, bars and menus share one header; its
// four four-byte fields fill 5 to 20, and each body begins at 21.
#define TSL_CONTROL_HEADER(attrs)                                                 \
  {"attr", 5, FT::kU32, (attrs)}, {"dropid", 9, FT::kStringList},                 \
      {"feq", 13, FT::kI32}, {"name", 17, FT::kString}

// Shared by WINDOW and REPORT; its three chains lead to the controls, the menu bar and the
// toolbar, and ChainAccepts admits only the matching kinds to each.
constexpr FieldLayout kWindowFields[] = {
    {"attr", 5, FT::kU32, FS::kWindowAttributes},
    {"dropid", 9, FT::kStringList},
    {"at", 13, FT::kPosition},
    {"controls", 29, FT::kChain, FS::kNone, CC::kControls},
    {"label", 33, FT::kString},
    {"font", 37, FT::kFont},
    {"caption", 41, FT::kString},
    {"colors", 53, FT::kColours},
    {"layout", 57, FT::kU8},
    {"icon", 58, FT::kString},
    {"msg", 62, FT::kString},
    {"hlp", 70, FT::kString},
    {"alert", 78, FT::kValueList},
    {"style", 82, FT::kU32, FS::kWindowStyle},
    {"palette", 86, FT::kU32},
    {"timer", 90, FT::kU32},
    {"menubar", 94, FT::kChain, FS::kNone, CC::kMenuBar},
    {"toolbar", 98, FT::kChain, FS::kNone, CC::kToolbar},
    {"cursor", 102, FT::kString},
    {"status", 106, FT::kValueList},
    {"wallpaper", 110, FT::kWallpaper},
    {"dock", 115, FT::kU8},
    {"docked", 116, FT::kU8},
};

// Like STRING with a use descriptor at 21, which moves at, offset and font four bytes on (at 25
// against 21, font 49 against 45); layout at 80 ends the record at 81.
constexpr FieldLayout kStringVarFields[] = {
    TSL_CONTROL_HEADER(FS::kControlAttributes),
    {"use", 21, FT::kUse},
    {"at", 25, FT::kPosition},
    {"offset", 41, FT::kI32},
    {"picture", 45, FT::kString},
    {"font", 49, FT::kFont},
    {"type", 53, FT::kU8},
    {"cursor", 62, FT::kString},
    {"colors", 66, FT::kColours},
    {"angle", 74, FT::kI16},
    {"extend", 76, FT::kString},
    {"layout", 80, FT::kU8},
};

// A STRING has no use field; ending with layout at 63 gives it size 64.
constexpr FieldLayout kStringFields[] = {
    TSL_CONTROL_HEADER(FS::kControlAttributes),
    {"at", 21, FT::kPosition},
    {"offset", 37, FT::kI32},
    {"text", 41, FT::kString},
    {"font", 45, FT::kFont},
    {"cursor", 49, FT::kString},
    {"colors", 53, FT::kColours},
    {"angle", 57, FT::kI16},
    {"extend", 59, FT::kString},
    {"layout", 63, FT::kU8},
};

// The last field, layout at 50, sets the IMAGE size to 51.
constexpr FieldLayout kImageFields[] = {
    TSL_CONTROL_HEADER(FS::kControlAttributes),
    {"at", 21, FT::kPosition},
    {"image", 37, FT::kString},
    {"cursor", 41, FT::kString},
    {"mode", 45, FT::kU8},
    {"extend", 46, FT::kString},
    {"layout", 50, FT::kU8},
};

// The message block at 60 runs through alert at 76, four bytes, so REGION's size is 80.
constexpr FieldLayout kRegionFields[] = {
    TSL_CONTROL_HEADER(FS::kControlAttributes),
    {"at", 21, FT::kPosition},
    {"colors", 37, FT::kColours},
    {"cursor", 45, FT::kString},
    {"dropid2", 49, FT::kStringList},
    {"bevel", 53, FT::kBevel},
    {"layout", 59, FT::kU8},
    TSL_MSG_BLOCK(60),
};

// Shared by LINE and BOX as they are, and by PANEL, which adds a bevel after layout at 49; the
// base size is 50.
#define TSL_SHAPE_FIELDS                                                          \
  TSL_CONTROL_HEADER(FS::kControlAttributes), {"at", 21, FT::kPosition},          \
      {"colors", 37, FT::kColours}, {"width", 41, FT::kI32},                      \
      {"extend", 45, FT::kString}, {"layout", 49, FT::kU8}

constexpr FieldLayout kShapeFields[] = {TSL_SHAPE_FIELDS};
constexpr FieldLayout kPanelFields[] = {TSL_SHAPE_FIELDS, {"bevel", 50, FT::kBevel}};

// Adds a use descriptor at 21 and a message block from 41 to 60, so after colors at 69 the kind's
// own fields start at 73.
#define TSL_EDIT_FIELDS                                                           \
  TSL_CONTROL_HEADER(FS::kControlAttributes), {"use", 21, FT::kUse},              \
      {"at", 25, FT::kPosition}, TSL_MSG_BLOCK(41), {"font", 61, FT::kFont},      \
      {"cursor", 65, FT::kString}, {"colors", 69, FT::kColours}

// The two flag bytes at 81 and 82 take separate flag sets; layout at 83 ends the record at 84.
constexpr FieldLayout kEntryFields[] = {
    TSL_EDIT_FIELDS,
    {"picture", 73, FT::kString},
    {"offset", 77, FT::kI32},
    {"flags", 81, FT::kU8, FS::kEntryFlags},
    {"flags2", 82, FT::kU8, FS::kEntryFlags2},
    {"layout", 83, FT::kU8},
};

// ENTRY's fields, then low, high and step as doubles and delay and repeat as 16-bit counts; from
// at 112 is a second use descriptor whose four bytes end the record at 116.
constexpr FieldLayout kSpinFields[] = {
    TSL_EDIT_FIELDS,
    {"picture", 73, FT::kString},
    {"offset", 77, FT::kI32},
    {"flags", 81, FT::kU8, FS::kEntryFlags},
    {"flags2", 82, FT::kU8, FS::kEntryFlags2},
    {"layout", 83, FT::kU8},
    {"low", 84, FT::kF64},
    {"high", 92, FT::kF64},
    {"delay", 100, FT::kU16},
    {"repeat", 102, FT::kU16},
    {"step", 104, FT::kF64},
    {"from", 112, FT::kUse},
};

// Same flag bytes as ENTRY but with TEXT's own flag sets; extend at 84 ends the record at 88.
constexpr FieldLayout kTextFields[] = {
    TSL_EDIT_FIELDS,
    {"flags", 81, FT::kU8, FS::kTextFlags},
    {"flags2", 82, FT::kU8, FS::kTextFlags2},
    {"layout", 83, FT::kU8},
    {"extend", 84, FT::kString},
};

// No use descriptor: the message block follows the position at 37, and text at 69 ends the shared
// part at 73.
#define TSL_PUSH_FIELDS                                                           \
  TSL_CONTROL_HEADER(FS::kControlAttributes), {"at", 21, FT::kPosition},          \
      TSL_MSG_BLOCK(37), {"font", 57, FT::kFont}, {"cursor", 61, FT::kString},    \
      {"colors", 65, FT::kColours}, {"text", 69, FT::kString}

// std is a 32-bit number at 86; repeat at 94, two bytes, ends BUTTON at 96.
constexpr FieldLayout kButtonFields[] = {
    TSL_PUSH_FIELDS,
    {"icon", 73, FT::kString},
    {"layout", 85, FT::kU8},
    {"std", 86, FT::kI32},
    {"flags", 90, FT::kU8, FS::kButtonFlags},
    {"delay", 92, FT::kU16},
    {"repeat", 94, FT::kU16},
};

// RADIO ends with layout at 85, size 86.
constexpr FieldLayout kRadioFields[] = {
    TSL_PUSH_FIELDS,
    {"icon", 73, FT::kString},
    {"value", 77, FT::kString},
    {"extend", 81, FT::kString},
    {"layout", 85, FT::kU8},
};

// Its controls chain makes a GROUP a container; layout at 87 ends it at 88.
constexpr FieldLayout kGroupFields[] = {
    TSL_PUSH_FIELDS,
    {"controls", 73, FT::kChain, FS::kNone, CC::kControls},
    {"bevel", 77, FT::kBevel},
    {"extend", 83, FT::kString},
    {"layout", 87, FT::kU8},
};

// Uses STRING's offsets for at, text, font, cursor, colors and layout, without STRING's offset,
// angle and extend.
constexpr FieldLayout kPromptFields[] = {
    TSL_CONTROL_HEADER(FS::kControlAttributes),
    {"at", 21, FT::kPosition},
    {"text", 41, FT::kString},
    {"font", 45, FT::kFont},
    {"cursor", 49, FT::kString},
    {"colors", 53, FT::kColours},
    {"layout", 63, FT::kU8},
};

// An OPTION is a container like GROUP, but with a use descriptor from the edit fields; size 92.
constexpr FieldLayout kOptionFields[] = {
    TSL_EDIT_FIELDS,
    {"text", 73, FT::kString},
    {"controls", 77, FT::kChain, FS::kNone, CC::kControls},
    {"bevel", 81, FT::kBevel},
    {"extend", 87, FT::kString},
    {"layout", 91, FT::kU8},
};

// true and false are string offsets; layout at 97 gives size 98.
constexpr FieldLayout kCheckFields[] = {
    TSL_EDIT_FIELDS,
    {"text", 73, FT::kString},
    {"icon", 77, FT::kString},
    {"true", 85, FT::kString},
    {"false", 89, FT::kString},
    {"extend", 93, FT::kString},
    {"layout", 97, FT::kU8},
};

// LIST, DROPLIST and COMBO: `mark` is a second descriptor bound to the next use variable;
// the VCR buttons act on the control named at 92 or numbered at 96; `grid` is the grid
// colour (-1 none).
#define TSL_LIST_FIELDS                                                           \
  TSL_CONTROL_HEADER(FS::kControlAttributes), {"use", 21, FT::kUse},              \
      {"format", 25, FT::kString}, {"at", 29, FT::kPosition}, TSL_MSG_BLOCK(45),  \
      {"font", 65, FT::kFont}, {"cursor", 69, FT::kString},                       \
      {"colors", 73, FT::kColours}, {"drop", 77, FT::kU8}, {"mark", 78, FT::kUse}, \
      {"dropwidth", 82, FT::kU16}, {"from", 84, FT::kUse}, {"offset", 88, FT::kI32}, \
      {"vcrtarget", 92, FT::kString}, {"vcrfeq", 96, FT::kI32},                   \
      {"flags", 100, FT::kU8, FS::kListFlags}, {"dropid2", 101, FT::kStringList}, \
      {"grid", 105, FT::kI32}, {"layout", 109, FT::kU8}

// Shared by LIST and DROPLIST; extend at 110, four bytes, gives size 114.
constexpr FieldLayout kListFields[] = {TSL_LIST_FIELDS, {"extend", 110, FT::kString}};
// A COMBO keeps its entry picture where a LIST keeps its extend text.
constexpr FieldLayout kComboFields[] = {TSL_LIST_FIELDS, {"picture", 110, FT::kString}};

// tabs is a chain of the kTabs class, so a SHEET holds TAB records, which a controls chain
// refuses.
constexpr FieldLayout kSheetFields[] = {
    TSL_EDIT_FIELDS,
    {"tabs", 77, FT::kChain, FS::kNone, CC::kTabs},
    {"layout", 91, FT::kU8},
    {"tabsize", 92, FT::kI32},
    {"flags", 96, FT::kU8, FS::kSheetFlags},
};

// The message block sits right after the header at 21; controls at 59 lets each TAB hold its own
// controls.
constexpr FieldLayout kTabFields[] = {
    TSL_CONTROL_HEADER(FS::kControlAttributes),
    TSL_MSG_BLOCK(21),
    {"flags", 41, FT::kU8, FS::kTabFlags},
    {"font", 43, FT::kFont},
    {"colors", 47, FT::kColours},
    {"text", 51, FT::kString},
    {"icon", 55, FT::kString},
    {"controls", 59, FT::kChain, FS::kNone, CC::kControls},
    {"layout", 63, FT::kU8},
};

// Bar attributes instead of control ones; its controls chain holds controls like any container.
constexpr FieldLayout kToolbarFields[] = {
    TSL_CONTROL_HEADER(FS::kBarAttributes),
    {"at", 21, FT::kPosition},
    TSL_MSG_BLOCK(37),
    {"font", 57, FT::kFont},
    {"cursor", 61, FT::kString},
    {"colors", 65, FT::kColours},
    {"controls", 69, FT::kChain, FS::kNone, CC::kControls},
    {"wallpaper", 73, FT::kWallpaper},
    {"layout", 78, FT::kU8},
};

// items is a menu-item chain, accepting MENU and ITEM records only.
constexpr FieldLayout kMenuBarFields[] = {
    TSL_CONTROL_HEADER(FS::kBarAttributes),
    {"items", 21, FT::kChain, FS::kNone, CC::kMenuItems},
    {"at", 25, FT::kPosition},
    TSL_MSG_BLOCK(41),
    {"font", 61, FT::kFont},
};

// Menu attribute names for attr, then use at 21, text, position and message block, ending with
// font at 65.
#define TSL_MENU_FIELDS                                                           \
  TSL_CONTROL_HEADER(FS::kMenuAttributes), {"use", 21, FT::kUse},                 \
      {"text", 25, FT::kString}, {"at", 29, FT::kPosition}, TSL_MSG_BLOCK(45),    \
      {"font", 65, FT::kFont}

// items at 89 lets a MENU hold further MENU and ITEM records; its four bytes end the record at 93.
constexpr FieldLayout kMenuFields[] = {
    TSL_MENU_FIELDS,
    {"colors", 73, FT::kColours},
    {"icon", 81, FT::kString},
    {"measure", 85, FT::kI32},
    {"items", 89, FT::kChain, FS::kNone, CC::kMenuItems},
};

// ITEM has no chain field, so nothing nests under an item; measure at 85 ends it at 89.
constexpr FieldLayout kItemFields[] = {
    TSL_MENU_FIELDS,
    {"check", 69, FT::kU8},
    {"colors", 73, FT::kColours},
    {"std", 77, FT::kI32},
    {"icon", 81, FT::kString},
    {"measure", 85, FT::kI32},
};

using RC = RecordClass;
// Searched linearly by kind or keyword, the first match winning; record_class feeds ChainAccepts,
// where only kControl kinds enter a controls chain.
constexpr RecordLayout kLayouts[] = {
    {Kind::kStringVar, "varstring", "kind 1", RC::kControl, 81, kStringVarFields},
    {Kind::kString, "string", "STRING", RC::kControl, 64, kStringFields},
    {Kind::kImage, "image", "IMAGE", RC::kControl, 51, kImageFields},
    {Kind::kRegion, "region", "REGION", RC::kControl, 80, kRegionFields},
    {Kind::kLine, "line", "LINE", RC::kControl, 50, kShapeFields},
    {Kind::kBox, "box", "BOX", RC::kControl, 50, kShapeFields},
    {Kind::kEntry, "entry", "ENTRY", RC::kControl, 84, kEntryFields},
    {Kind::kButton, "button", "BUTTON", RC::kControl, 96, kButtonFields},
    {Kind::kPrompt, "prompt", "PROMPT", RC::kControl, 64, kPromptFields},
    {Kind::kOption, "option", "OPTION", RC::kControl, 92, kOptionFields},
    {Kind::kCheck, "check", "CHECK", RC::kControl, 98, kCheckFields},
    {Kind::kGroup, "group", "GROUP", RC::kControl, 88, kGroupFields},
    {Kind::kList, "list", "LIST", RC::kControl, 114, kListFields},
    {Kind::kSpin, "spin", "SPIN", RC::kControl, 116, kSpinFields},
    {Kind::kText, "text", "TEXT", RC::kControl, 88, kTextFields},
    {Kind::kMenu, "menu", "MENU", RC::kMenu, 93, kMenuFields},
    {Kind::kItem, "item", "ITEM", RC::kMenu, 89, kItemFields},
    {Kind::kRadio, "radio", "RADIO", RC::kControl, 86, kRadioFields},
    {Kind::kMenuBar, "menubar", "MENUBAR", RC::kMenu, 73, kMenuBarFields},
    {Kind::kToolbar, "toolbar", "TOOLBAR", RC::kControl, 79, kToolbarFields},
    {Kind::kWindow, "window", "WINDOW", RC::kWindow, kWindowRecordSize, kWindowFields},
    {Kind::kReport, "report", "REPORT", RC::kWindow, kWindowRecordSize, kWindowFields},
    {Kind::kDropList, "droplist", "DROPLIST", RC::kControl, 114, kListFields},
    {Kind::kCombo, "combo", "COMBO", RC::kControl, 114, kComboFields},
    {Kind::kSheet, "sheet", "SHEET", RC::kControl, 97, kSheetFields},
    {Kind::kTab, "tab", "TAB", RC::kControl, 64, kTabFields},
    {Kind::kPanel, "panel", "PANEL", RC::kControl, 56, kPanelFields},
};

// Multi-bit fields come before single bits so that decoding names the field as a whole.
constexpr FlagName kJustification[] = {
    {"decimal", 0x0c, 0x1c}, {"center", 0x10, 0x1c}, {"left", 0x04, 0x1c}, {"right", 0x08, 0x1c}};

// pixels 0x300 holds both the mm 0x100 and thous 0x200 bits under mask 0x300, so it is listed
// first; the rest are single bits.
constexpr FlagName kWindowAttributeNames[] = {
    {"pixels", 0x300, 0x300}, {"mm", 0x100, 0x300}, {"thous", 0x200, 0x300},
    {"hscroll", 0x1, 0x1},    {"vscroll", 0x2, 0x2}, {"center", 0x10, 0x10},
    {"hide", 0x400, 0x400},   {"imm", 0x800, 0x800},
};

// noframe 0x60 holds the resize 0x20 and double 0x40 bits under mask 0x60 and comes before them.
constexpr FlagName kWindowStyleNames[] = {
    {"noframe", 0x60, 0x60}, {"resize", 0x20, 0x60},     {"double", 0x40, 0x60},
    {"auto", 0x2, 0x2},      {"mdi", 0x4, 0x4},          {"mask", 0x80, 0x80},
    {"toolbox", 0x400, 0x400}, {"max", 0x800, 0x800},    {"system", 0x1000, 0x1000},
    {"gray", 0x2000, 0x2000}, {"maximize", 0x4000, 0x4000}, {"iconize", 0x8000, 0x8000},
};

// Starts with the four justification entries, which share mask 0x1c, ahead of the single bits;
// decimal 0x0c holds both the left and the right bit.
constexpr FlagName kControlAttributeNames[] = {
    kJustification[0], kJustification[1], kJustification[2], kJustification[3],
    {"hscroll", 0x1, 0x1},   {"vscroll", 0x2, 0x2},   {"skip", 0x20, 0x20},
    {"disable", 0x40, 0x40}, {"scroll", 0x80, 0x80},  {"round", 0x100, 0x100},
    {"boxed", 0x200, 0x200}, {"hide", 0x400, 0x400},  {"imm", 0x800, 0x800},
    {"trn", 0x1000, 0x1000}, {"full", 0x2000, 0x2000}, {"flat", 0x4000, 0x4000},
};

// Bit 0x1 of a menu bar or toolbar: the frame does not take it as its own.
constexpr FlagName kBarAttributeNames[] = {
    {"notown", 0x1, 0x1},    {"vscroll", 0x2, 0x2},  {"hide", 0x400, 0x400},
    {"imm", 0x800, 0x800},   {"trn", 0x1000, 0x1000}, {"flat", 0x4000, 0x4000},
};

// Single-bit names only; hide at 0x400 is the same bit as in the control and bar sets.
constexpr FlagName kMenuAttributeNames[] = {
    {"separator", 0x10, 0x10}, {"rightjust", 0x8, 0x8}, {"gray", 0x40, 0x40},
    {"hide", 0x400, 0x400},
};

// Single bits from 0x02 to 0x80, each its own mask.
constexpr FlagName kEntryFlagNames[] = {
    {"req", 0x02, 0x02},  {"ins", 0x04, 0x04},      {"ovr", 0x08, 0x08},
    {"cap", 0x10, 0x10},  {"upr", 0x20, 0x20},      {"password", 0x40, 0x40},
    {"readonly", 0x80, 0x80},
};
constexpr FlagName kEntryFlag2Names[] = {{"mask", 0x04, 0x04}};
constexpr FlagName kTextFlagNames[] = {
    {"req", 0x02, 0x02}, {"upr", 0x20, 0x20}, {"single", 0x40, 0x40}, {"readonly", 0x80, 0x80}};
constexpr FlagName kTextFlag2Names[] = {{"rtf", 0x01, 0x01}};
constexpr FlagName kButtonFlagNames[] = {{"default", 0x01, 0x01}, {"req", 0x02, 0x02}};
// flip 0x60 holds up 0x20 and down 0x40 under mask 0x60 and is listed before them.
constexpr FlagName kSheetFlagNames[] = {
    {"flip", 0x60, 0x60},    {"up", 0x20, 0x60},      {"down", 0x40, 0x60},
    {"nosheet", 0x02, 0x02}, {"join", 0x04, 0x04},    {"wizard", 0x08, 0x08},
    {"spread", 0x10, 0x10},
};
constexpr FlagName kTabFlagNames[] = {{"req", 0x02, 0x02}};
constexpr FlagName kListFlagNames[] = {{"vcr", 0x02, 0x02}};

// Pairs a core type code with the name UseTypeName gives it.
struct UseTypeEntry {
  core::TypeCode code;
  const char* name;
};
// Read in both directions, the first match winning; the kField code goes by the name "record".
constexpr UseTypeEntry kUseTypes[] = {
    {core::TypeCode::kByte, "byte"},         {core::TypeCode::kShort, "short"},
    {core::TypeCode::kUshort, "ushort"},     {core::TypeCode::kDate, "date"},
    {core::TypeCode::kTime, "time"},         {core::TypeCode::kLong, "long"},
    {core::TypeCode::kUlong, "ulong"},       {core::TypeCode::kSreal, "sreal"},
    {core::TypeCode::kReal, "real"},         {core::TypeCode::kDecimal, "decimal"},
    {core::TypeCode::kPdecimal, "pdecimal"}, {core::TypeCode::kBfloat4, "bfloat4"},
    {core::TypeCode::kBfloat8, "bfloat8"},   {core::TypeCode::kAny, "any"},
    {core::TypeCode::kString, "string"},     {core::TypeCode::kCstring, "cstring"},
    {core::TypeCode::kPstring, "pstring"},   {core::TypeCode::kGroup, "group"},
    {core::TypeCode::kField, "record"},      {core::TypeCode::kQueue, "queue"},
};

}  // namespace

// Compares each layout's kind with the record's kind byte; null for a byte with no layout.
const RecordLayout* LayoutOfKind(std::uint8_t kind) {
  for (const RecordLayout& l : kLayouts)
    if (static_cast<std::uint8_t>(l.kind) == kind) return &l;
  return nullptr;
}

// Exact, case-sensitive comparison; null when no layout has this keyword.
const RecordLayout* LayoutOfKeyword(std::string_view keyword) {
  for (const RecordLayout& l : kLayouts)
    if (keyword == l.keyword) return &l;
  return nullptr;
}

// The first field of that name in table order; null when the layout has none.
const FieldLayout* FieldNamed(const RecordLayout& layout, std::string_view name) {
  for (const FieldLayout& f : layout.fields)
    if (name == f.name) return &f;
  return nullptr;
}

// Types without a case of their own take four bytes.
std::uint32_t FieldWidth(FieldType type) {
  switch (type) {
    case FT::kU8: return 1;
    case FT::kI16:
    case FT::kU16: return 2;
    case FT::kF64: return 8;
    case FT::kPosition: return kPositionSize;
    case FT::kBevel: return kBevelSize;
    case FT::kWallpaper: return kWallpaperSize;
    default: return 4;
  }
}

// The trailing return covers a value outside the enumerators.
std::span<const FlagName> FlagNames(FlagSet set) {
  switch (set) {
    case FS::kNone: return {};
    case FS::kWindowAttributes: return kWindowAttributeNames;
    case FS::kWindowStyle: return kWindowStyleNames;
    case FS::kControlAttributes: return kControlAttributeNames;
    case FS::kBarAttributes: return kBarAttributeNames;
    case FS::kMenuAttributes: return kMenuAttributeNames;
    case FS::kEntryFlags: return kEntryFlagNames;
    case FS::kEntryFlags2: return kEntryFlag2Names;
    case FS::kTextFlags: return kTextFlagNames;
    case FS::kTextFlags2: return kTextFlag2Names;
    case FS::kButtonFlags: return kButtonFlagNames;
    case FS::kSheetFlags: return kSheetFlagNames;
    case FS::kTabFlags: return kTabFlagNames;
    case FS::kListFlags: return kListFlagNames;
  }
  return {};
}

// A controls chain takes every kControl kind except TAB and TOOLBAR, so a BUTTON may sit in a
// GROUP while a TAB goes only into a SHEET's tabs; a kind without a layout is refused everywhere.
bool ChainAccepts(ChainClass chain, Kind child) {
  const RecordLayout* layout = LayoutOfKind(static_cast<std::uint8_t>(child));
  if (!layout) return false;
  switch (chain) {
    case CC::kNone: return false;
    case CC::kControls:
      return layout->record_class == RC::kControl && child != Kind::kTab &&
             child != Kind::kToolbar;
    case CC::kTabs: return child == Kind::kTab;
    case CC::kMenuItems: return child == Kind::kMenu || child == Kind::kItem;
    case CC::kMenuBar: return child == Kind::kMenuBar;
    case CC::kToolbar: return child == Kind::kToolbar;
  }
  return false;
}

int CreationSlotOfKind(std::uint8_t kind) {
  // The creation table covers the control kinds 1-18, 21 and 32-42; windows, menus,
  // menu bars and toolbars are built by the window engine itself.
  static constexpr std::array<std::uint8_t, kCreationSlots> kSlotKinds = {
      1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
      16, 17, 18, 21, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42};
  // The slot is the kind's position in kSlotKinds: kinds 1 to 18 give 0 to 17, 21 gives 18, 32 to
  // 42 give 19 to 29, and any other kind gives -1.
  auto it = std::find(kSlotKinds.begin(), kSlotKinds.end(), kind);
  return it == kSlotKinds.end() ? -1 : static_cast<int>(it - kSlotKinds.begin());
}

// Null for a type byte not in kUseTypes.
const char* UseTypeName(std::uint8_t type) {
  for (const UseTypeEntry& e : kUseTypes)
    if (std::uint8_t(e.code) == type) return e.name;
  return nullptr;
}

// -1 for a name not in kUseTypes; the match is case-sensitive.
int UseTypeOfName(std::string_view name) {
  for (const UseTypeEntry& e : kUseTypes)
    if (name == e.name) return int(e.code);
  return -1;
}

}  // namespace tsl::window
