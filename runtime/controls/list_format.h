// The list control's format language: a validator, a parser into columns and groups, and
// the printer that writes the columns back as format text (the Format property).
// Portable; pure functions over texts, safe on any input.
//
// format   -> { column | group }
// column   -> width align [ "(" offset ")" ] { modifier }
// group    -> "[" column { column } "]" [ "(" offset ")" ] { modifier }
// modifier -> "#" n "#" | "@" picture "@" | "~" text "~" [ align [ "(" offset ")" ] ]
//           | "*" | "B(" colour ")" | "E(" colour { "," colour } ")" | "F" | "M" | "_"
//           | "|" | "S" [ "(" n ")" ] | "H(" n ")" | "HB(" colour ")" | "HT(" colour ")"
//           | "I" | "J" | "T" [ "(" tree-options ")" ] | "Y" | "Z(" n ")" | "P"
//           | "Q" quoted | "?" | "/"
// Numbers are optionally signed decimals; one ending in "H" is hexadecimal (colours).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::controls {

// Column flag bits, as drawing and hit testing read them. The low two bits hold the
// alignment (kAlign*), bits 0x0C the header's.
inline constexpr uint32_t kColumnAlignMask = 0x03;
inline constexpr uint32_t kHeaderAlignMask = 0x0C;
inline constexpr uint32_t kColumnNewLine = 0x4010;    // "/"
inline constexpr uint32_t kColumnUnderline = 0x20;    // "_"
inline constexpr uint32_t kColumnFixed = 0x40;        // "F"
inline constexpr uint32_t kColumnScroll = 0x80;       // "S"
inline constexpr uint32_t kColumnResizable = 0x100;   // "M"
inline constexpr uint32_t kColumnRightBorder = 0x200; // "|"
inline constexpr uint32_t kColumnLocator = 0x400;     // "?"
inline constexpr uint32_t kColumnIcon = 0x800;        // "I"; "J" adds kColumnTransparent
inline constexpr uint32_t kColumnTree = 0x8000;       // "T"
inline constexpr uint32_t kColumnRowColours = 0x10000;  // "*"
inline constexpr uint32_t kColumnHeaderHeight = 0x20000;  // "H("
inline constexpr uint32_t kTreeNoLines = 0x40000;     // tree option "L"
inline constexpr uint32_t kTreeNoButtons = 0x80000;   // tree option "B"
inline constexpr uint32_t kTreeIndent = 0x100000;     // tree option "I"
inline constexpr uint32_t kTreeOffset1 = 0x200000;    // tree option "1"
inline constexpr uint32_t kTreeNoRoot = 0x400000;     // tree option "R"
inline constexpr uint32_t kColumnCellStyle = 0x800000;  // "Y"
inline constexpr uint32_t kColumnTransparent = 0x1000000;  // "J"
inline constexpr uint32_t kColumnCellTip = 0x2000000;  // "P"
inline constexpr uint32_t kColumnTip = 0x4000000;      // "Q"

enum class Align : uint8_t { kLeft = 0, kRight = 1, kCentre = 2, kDecimal = 3 };

inline constexpr int32_t kNoColour = -1;
inline constexpr int kDefaultScrollWidth = 100;
// Format texts longer than this, or with more columns, are refused at the limit.
inline constexpr size_t kMaxFormatLength = 65536;
inline constexpr size_t kMaxColumns = 1024;

// What a column and a group header share: the modifiers.
struct ListPart {
  uint32_t flags = 0;
  bool has_offset = false;
  int32_t offset = 0;
  int32_t field = 0;  // "#n#"; 0 when not given
  std::string picture;  // with its leading "@"; empty when none
  bool has_header = false;
  std::string header;  // may hold line feeds, one per extra header line
  bool header_align_given = false;
  bool has_header_offset = false;
  int32_t header_offset = 0;
  bool has_colours = false;  // "E(...)"
  int32_t colours[4] = {kNoColour, kNoColour, kNoColour, kNoColour};
  bool has_bar_colour = false;
  int32_t bar_colour = kNoColour;
  int32_t header_text_colour = kNoColour;        // "HT("
  int32_t header_background_colour = kNoColour;  // "HB("
  int32_t header_height = 0;
  bool has_scroll_width = false;
  int32_t scroll_width = kDefaultScrollWidth;
  bool has_style = false;
  int32_t style = 0;
  std::string tip;  // "Q"

  Align align() const { return Align(flags & kColumnAlignMask); }
  Align header_align() const { return Align((flags & kHeaderAlignMask) >> 2); }
  int header_lines() const;
  bool operator==(const ListPart& other) const;
};

struct ListColumn : ListPart {
  int32_t width = 0;       // window units
  int32_t source_field = 1;  // the queue field shown: "#n#" or the next after the previous
  int group = -1;          // index into ListFormat::groups, -1 when in none

  bool operator==(const ListColumn& other) const;
};

struct ListGroup : ListPart {
  int first_column = 0;
  int column_count = 0;

  bool operator==(const ListGroup& other) const;
};

struct ListFormat {
  std::vector<ListColumn> columns;
  std::vector<ListGroup> groups;

  bool operator==(const ListFormat& other) const;
};

// 0 when `text` is a valid format (the empty text is), otherwise the 1-based position of
// the first error; an error at the end reports the length + 1.
size_t ValidateListFormat(std::string_view text);

// Parses a format; false (and `out` emptied) when it does not validate.
bool ParseListFormat(std::string_view text, ListFormat* out);

// The format text of the columns, such that parsing it gives the same columns.
std::string PrintListFormat(const ListFormat& format);

// Columns for a source without a usable format: one left-aligned column per field.
ListFormat DefaultListFormat(const std::vector<int32_t>& field_widths);

}  // namespace tsl::controls
