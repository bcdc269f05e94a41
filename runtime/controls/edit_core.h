// The edit core shared by ENTRY, SPIN, the single-line TEXT and the entry part of COMBO:
// the text with its caret and selection, the modes, typing and keys, and the accept cycle
// that checks typed text through the picture editor and stores it. Portable: the native
// edit window mirrors this model (win32/), and tests drive it directly.
//
// One EditCore per control, used on its window's thread only. The variable and event
// sinks are borrowed and must outlive the core.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/controls/edit_picture.h"

namespace tsl::controls {

// Field events the controls post (numbers as a procedure sees them).
enum class FieldEvent : int {
  kAccepted = 1,
  kNewSelection = 2,
  kScrollUp = 3,
  kScrollDown = 4,
  kPageUp = 5,
  kPageDown = 6,
  kScrollTop = 7,
  kScrollBottom = 8,
  kLocate = 9,
  kScrollDrag = 20,
  kTabChanging = 21,
  kExpanding = 22,
  kContracting = 23,
  kExpanded = 24,
  kContracted = 25,
  kRejected = 26,
  kDroppingDown = 27,
  kDroppedDown = 28,
  kScrollTrack = 29,
  kColumnResize = 30,
  kHeaderPressed = 31,
};

// Where a control posts its field events; `parameter` is the rejection code of
// kRejected and 0 otherwise.
class FieldEventSink {
 public:
  virtual ~FieldEventSink() = default;
  virtual void Post(FieldEvent event, int parameter) = 0;
};

// The control's link to its program variable, in plain values (see edit_picture.h).
class EditVariable {
 public:
  virtual ~EditVariable() = default;
  virtual std::string Read() const = 0;
  // False when the variable cannot hold the value (its type's range); it is then unchanged.
  virtual bool Write(std::string_view value) = 0;
};

// ENTRY flag byte and the MASK bit of the second byte, as the window description has them.
inline constexpr uint8_t kEntryReq = 0x02;
inline constexpr uint8_t kEntryIns = 0x04;
inline constexpr uint8_t kEntryOvr = 0x08;
inline constexpr uint8_t kEntryCap = 0x10;
inline constexpr uint8_t kEntryUpr = 0x20;
inline constexpr uint8_t kEntryPassword = 0x40;
inline constexpr uint8_t kEntryReadOnly = 0x80;
inline constexpr uint8_t kEntryMask = 0x04;  // second flag byte

// Text limit without a picture maximum and without in-place editing.
inline constexpr int kDefaultTextLimit = 1023;
inline constexpr char kPasswordChar = '*';

// Whether the character before a caret ends a word for CAP. The native side asks the
// system's character types; the default classifies ASCII blanks and punctuation.
using WordBreakFn = bool (*)(char before);
bool DefaultWordBreak(char before);

// The characters a font can show; others typed become its default character.
struct FontRange {
  unsigned char first = 0x20;
  unsigned char last = 0xFF;
  char default_char = '?';
};

struct EditOptions {
  uint8_t flags = 0;         // kEntry* bits
  bool mask = false;         // the entry's MASK bit or the window's MASK style
  bool system_hide = false;  // the SYSTEM Hide switch turns in-place editing off
  bool leave_on_keys = false;  // Tab, line feed, Return, Escape leave the control (SKIP)
  bool for_report = false;   // built for a report: no text limit, no events
  // A limit of the control's own (the single-line TEXT: its variable's size), used when
  // the picture gives none; 0 for the default.
  int text_limit = 0;
  FontRange font{};
  WordBreakFn word_break = &DefaultWordBreak;
};

// What became of a character or key.
enum class EditResult {
  kHandled,  // the core changed its text, caret or mode
  kIgnored,  // consumed without effect (READONLY, a refused cell, PASSWORD clipboard keys)
  kLeave,    // the window must move on (QUERY_LOSEFOCUS)
  kDialog,   // for the window's dialog navigation
  kNative,   // for the native edit (Ctrl+Z undo, clipboard of a non-PASSWORD control)
};

// Up and Down are for SPIN; the edit core itself ignores them.
enum class EditKey { kHome, kEnd, kLeft, kRight, kDelete, kInsert, kUp, kDown };

// Where the focus goes when the control loses it.
struct FocusTarget {
  bool engine_closing = false;
  bool to_button = false;
  int button_std = 0;  // the button's standard behaviour
};

// A button whose standard behaviour needs no validated input: close (15) and the help
// actions (5 to 8).
bool SkipsCheck(int button_std);

class EditCore {
 public:
  EditCore(EditOptions options, EditVariable* variable, FieldEventSink* events);

  // Builds a new picture editor, sets the modes and the text limit, and redisplays.
  void SetPicture(std::string_view picture);
  // Shows the variable's value through the picture; the text is then clean.
  void Display();

  // WM_CHAR: `ch` as typed (control characters included); `shift` whether Shift is held.
  EditResult Char(char ch, bool shift);
  // WM_KEYDOWN of the keys the core handles; Insert acts on release (KeyUp).
  EditResult KeyDown(EditKey key, bool shift);
  EditResult KeyUp(EditKey key);
  // A paste of `text` at the selection (refused in PASSWORD and READONLY controls).
  EditResult Paste(std::string_view text);
  // The selected text for a copy; empty for a PASSWORD control.
  std::string Copy() const;
  // The native edit's text after a change the core did not make (undo).
  void SetTextFromNative(std::string_view text);

  // The accept cycle when the focus leaves; returns the rejection code (kNone when
  // accepted or skipped).
  RejectCode LoseFocus(const FocusTarget& target);
  // The window asks the control to complete (accept-all mode).
  RejectCode Accept() { return LoseFocus(FocusTarget{}); }

  // REQ: blank text, or a numeric zero, leaves the control unsatisfied.
  bool RequiredUnsatisfied() const;

  void SetSelection(int start, int end);
  void SetFlags(uint8_t flags);  // Ins/Ovr/Cap/Upr/Password/ReadOnly/Req properties
  void SetMask(bool mask);

  const std::string& text() const { return m_text; }
  // The text as shown: one password character per character of a PASSWORD control.
  std::string shown_text() const;
  int sel_start() const { return m_caret < m_anchor ? m_caret : m_anchor; }
  int sel_end() const { return m_caret < m_anchor ? m_anchor : m_caret; }
  int caret() const { return m_caret; }
  int anchor() const { return m_anchor; }
  bool overwrite() const { return m_overwrite; }
  bool in_place() const { return m_in_place; }
  bool modified() const { return m_modified; }
  RejectCode reject_code() const { return m_reject; }
  int text_limit() const { return m_limit; }
  uint8_t flags() const { return m_options.flags; }
  const PictureEditor& editor() const { return m_editor; }

 private:
  bool Has(uint8_t bit) const { return (m_options.flags & bit) != 0; }
  char Transform(char ch, bool shift) const;
  EditResult PutChar(char ch);
  EditResult PutInPlace(char ch);
  void Backspace();
  void DeleteAtCaret();
  void ReplaceSelection(std::string_view with);
  void PutTextInPlace(std::string_view text);
  void MoveCaret(int to, bool extend);
  void ApplyModes();

  EditOptions m_options;
  EditVariable* m_variable;
  FieldEventSink* m_events;
  std::string m_picture_text;
  PictureEditor m_editor;
  std::string m_text;
  int m_caret = 0;   // the moving end of the selection
  int m_anchor = 0;  // the fixed end
  int m_limit = kDefaultTextLimit;
  bool m_overwrite = false;
  bool m_in_place = false;
  bool m_modified = false;
  bool m_known_valid = true;
  RejectCode m_reject = RejectCode::kNone;
};

}  // namespace tsl::controls
