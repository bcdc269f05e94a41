// The picture editor of entry controls: what a compiled picture means for a user typing
// (maximum length, fixed layout, the cells that take characters) and the check that turns
// typed text into a plain value. Portable.
//
// Plain values are texts as DEFORMAT gives them: the digits of a number with an optional
// "-" and ".", a date serial number, a time value, or the text itself. A PictureEditor is
// a plain value; copy it freely.
#pragma once

#include <string>
#include <string_view>

#include "runtime/format/picture.h"

namespace tsl::controls {

// Why typed text was refused (read back through the RejectCode property). Listed in the
// controls README.
enum class RejectCode : int {
  kNone = 0,
  kBadCharacter = 1,    // a character the picture does not take
  kValueRefused = 2,    // the variable cannot hold the value (the binding refused it)
  kTooLong = 3,         // longer than the picture
  kUnreadableDate = 4,  // a date or time that cannot be read
};

class PictureEditor {
 public:
  // An empty picture text edits free text without a maximum length.
  PictureEditor() = default;
  explicit PictureEditor(std::string_view picture);

  bool has_picture() const { return m_has_picture; }
  const format::CompiledPicture& picture() const { return m_picture; }
  // The picture's width; 0 when it has none (no picture, or an invalid one).
  int max_length() const { return m_has_picture ? m_picture.width : 0; }
  // Patterns, key-in, date and time pictures lay their text out cell by cell.
  bool fixed_layout() const { return m_fixed_layout; }
  // Whether the text can be edited cell by cell over the picture (MASK).
  bool allows_in_place() const { return m_fixed_layout; }
  // Numbers, dates and times: an empty text reads as 0 and a zero is blank for REQ.
  bool numeric() const;

  // The text shown for a plain value. String pictures and free text drop trailing blanks.
  std::string Format(std::string_view value) const;

  // Reads typed text into a plain value; kNone when it is valid. Stricter than DEFORMAT,
  // which skips what it cannot read: any character the picture has no place for is
  // kBadCharacter. Numbers are read as typed (sign or brackets, digits, grouping symbols,
  // one decimal mark), not cell by cell. An empty text is valid: "" for texts, "0" else.
  RejectCode Check(std::string_view text, std::string* value) const;

  // In-place editing over the cells (only meaningful when allows_in_place()).
  bool IsEditable(int pos) const;
  // The first editable cell at or after `pos`, or the width when there is none.
  int NextEditable(int pos) const;
  // The last editable cell before `pos`, or -1.
  int PreviousEditable(int pos) const;
  // Whether cell `pos` takes `ch`; *stored receives the character as the cell keeps it
  // (key-in cells change case).
  bool Accepts(int pos, char ch, char* stored) const;
  // What an editable cell shows when it is cleared.
  char BlankAt(int pos) const;

 private:
  RejectCode CheckNumber(std::string_view text, std::string* value) const;
  RejectCode CheckDateTime(std::string_view text, std::string* value) const;
  RejectCode CheckPattern(std::string_view text, std::string* value) const;
  bool Overflows(std::string_view value) const;

  format::CompiledPicture m_picture{};
  bool m_has_picture = false;
  bool m_fixed_layout = false;
};

}  // namespace tsl::controls
