// The edit core: modes, typing, keys and the accept cycle of entry controls. Portable.
#include "runtime/controls/edit_core.h"

#include <algorithm>
#include <cctype>

namespace tsl::controls {
namespace {

constexpr char kBackspace = 8;
constexpr char kCtrlC = 3;
constexpr char kCtrlV = 22;
constexpr char kCtrlX = 24;
constexpr char kCtrlZ = 26;

char Upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

bool IsBlankText(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

bool DefaultWordBreak(char before) {
  const unsigned char u = static_cast<unsigned char>(before);
  // The apostrophe joins a word ("o'neil" keeps its small n).
  if (before == '\'') return false;
  return u < 0x80 && (std::isspace(u) || std::ispunct(u));
}

bool SkipsCheck(int button_std) { return button_std == 15 || (button_std >= 5 && button_std <= 8); }

EditCore::EditCore(EditOptions options, EditVariable* variable, FieldEventSink* events)
    : m_options(options), m_variable(variable), m_events(events) {
  // The modes and the text limit are set from the options and from the editor as it stands;
  // SetPicture sets them again once a picture arrives.
  ApplyModes();
}

void EditCore::SetPicture(std::string_view picture) {
  // The picture text is kept so that SetMask can rebuild the editor from it after the MASK bit
  // changes.
  m_picture_text = std::string(picture);
  m_editor = PictureEditor(picture);
  // ApplyModes must come before Display, because Display clips the text to m_limit and places the
  // caret according to m_in_place.
  ApplyModes();
  Display();
}

// In-place editing needs MASK, a picture that allows it and SYSTEM Hide off. Fixed layouts
// and in-place editing start in overwrite mode unless INS; others in insert unless OVR.
void EditCore::ApplyModes() {
  m_in_place = m_options.mask && m_editor.allows_in_place() && !m_options.system_hide;
  if (m_in_place || m_editor.fixed_layout())
    m_overwrite = !Has(kEntryIns);
  else
    m_overwrite = Has(kEntryOvr);
  // The limit is chosen in order: none (0) for a report, then the picture's maximum, then the
  // control's own limit, then 1023. For example, no picture and text_limit 0 give 1023.
  if (m_options.for_report)
    m_limit = 0;
  else if (m_editor.max_length() > 0)
    m_limit = m_editor.max_length();
  else if (m_options.text_limit > 0)
    m_limit = m_options.text_limit;
  else
    m_limit = kDefaultTextLimit;
}

void EditCore::Display() {
  const std::string value = m_variable ? m_variable->Read() : std::string();
  m_text = m_editor.Format(value);
  if (m_limit > 0 && int(m_text.size()) > m_limit) m_text.resize(size_t(m_limit));
  // In place, the caret starts on the first editable cell; min keeps it inside the text when
  // NextEditable returns the picture's maximum.
  m_caret = m_anchor = m_in_place ? std::min(m_editor.NextEditable(0), int(m_text.size())) : 0;
  // Freshly shown text matches the variable, so LoseFocus can skip the check until something is
  // typed.
  m_modified = false;
  m_known_valid = true;
}

std::string EditCore::shown_text() const {
  if (!Has(kEntryPassword)) return m_text;
  // Only the shown copy is masked; m_text keeps the real characters, which LoseFocus checks and
  // stores.
  return std::string(m_text.size(), kPasswordChar);
}

char EditCore::Transform(char ch, bool shift) const {
  const unsigned char u = static_cast<unsigned char>(ch);
  // Characters the font cannot show become its default character, but a fixed-layout picture keeps
  // them as typed.
  if (!m_editor.fixed_layout() && (u < m_options.font.first || u > m_options.font.last))
    ch = m_options.font.default_char;
  if (Has(kEntryUpr)) return Upper(ch);
  // CAP capitalises the first letter of a word unless Shift is held. The character before the
  // selection decides, so typing 'n' after "o'" stays small, while typing after "a " gives a
  // capital.
  if (Has(kEntryCap) && !shift) {
    const int start = sel_start();
    if (start == 0 || m_options.word_break(m_text[size_t(start - 1)])) return Upper(ch);
  }
  return ch;
}

EditResult EditCore::Char(char ch, bool shift) {
  switch (ch) {
    case kBackspace:
      if (Has(kEntryReadOnly)) return EditResult::kIgnored;
      Backspace();
      return EditResult::kHandled;
    case kCtrlC:
      return Has(kEntryPassword) ? EditResult::kIgnored : EditResult::kNative;
    case kCtrlV:
    case kCtrlX:
      if (Has(kEntryPassword) || Has(kEntryReadOnly)) return EditResult::kIgnored;
      return EditResult::kNative;
    case kCtrlZ:
      return EditResult::kNative;
    // Tab, line feed, Return and Escape leave a SKIP control; otherwise they go to the window's
    // dialog navigation.
    case '\t': case '\n': case '\r': case 27:
      return m_options.leave_on_keys ? EditResult::kLeave : EditResult::kDialog;
    default:
      break;
  }
  // Any other control character is dropped before the mode flags are consulted.
  if (static_cast<unsigned char>(ch) < 0x20) return EditResult::kIgnored;
  const char c = Transform(ch, shift);
  if (Has(kEntryReadOnly)) return EditResult::kIgnored;
  return m_in_place ? PutInPlace(c) : PutChar(c);
}

EditResult EditCore::PutChar(char ch) {
  const bool has_selection = sel_start() != sel_end();
  // Overwrite replaces one character only when nothing is selected and the caret is inside the
  // text. At the end of the text it appends, and the limit applies.
  if (!has_selection && m_overwrite && m_caret < int(m_text.size())) {
    m_text[size_t(m_caret)] = ch;
    m_caret = m_anchor = m_caret + 1;
    m_modified = true;
    return EditResult::kHandled;
  }
  // This is the length after the selection is removed and one character is added. For example, 10
  // characters with 3 selected and a limit of 8 give 8, which is taken; a limit of 7 refuses it.
  const int after = int(m_text.size()) - (sel_end() - sel_start()) + 1;
  if (m_limit > 0 && after > m_limit) return EditResult::kIgnored;
  ReplaceSelection(std::string_view(&ch, 1));
  return EditResult::kHandled;
}

// Puts a character into the first editable cell at or after the caret. In insert mode the
// editable cells from there on move one place right (the last one's character drops off);
// fixed characters stay where they are.
EditResult EditCore::PutInPlace(char ch) {
  // Only cells that exist both in the picture and in the text can take a character.
  const int width = std::min(m_editor.max_length(), int(m_text.size()));
  const int pos = m_editor.NextEditable(sel_start());
  if (pos >= width) return EditResult::kIgnored;
  char stored;
  if (!m_editor.Accepts(pos, ch, &stored)) return EditResult::kIgnored;
  // The shift works on a copy and reads from the old text. If a cell refuses the character moving
  // into it, the whole keystroke is refused and the text is unchanged. For example, with editable
  // cells 1, 2 and 4 and pos 1, cell 4 takes cell 2's character and cell 2 takes cell 1's.
  if (!m_overwrite) {
    std::string moved = m_text;
    int to = m_editor.PreviousEditable(width);  // the last editable cell
    while (to > pos) {
      const int from = m_editor.PreviousEditable(to);
      char kept;
      if (!m_editor.Accepts(to, m_text[size_t(from)], &kept)) return EditResult::kIgnored;
      moved[size_t(to)] = kept;
      to = from;
    }
    m_text = std::move(moved);
  }
  m_text[size_t(pos)] = stored;
  // The caret skips fixed cells to the next editable one, never past the width.
  m_caret = m_anchor = std::min(m_editor.NextEditable(pos + 1), width);
  m_modified = true;
  return EditResult::kHandled;
}

void EditCore::Backspace() {
  // In place, Backspace blanks cells instead of removing them, so fixed characters keep their
  // positions. With a selection, every editable cell in it is blanked; otherwise the editable cell
  // before the caret is blanked. With none (p is -1), nothing changes and the text stays clean.
  if (m_in_place) {
    const int p = m_editor.PreviousEditable(sel_start() == sel_end() ? m_caret : sel_end());
    if (sel_start() != sel_end()) {
      for (int i = sel_start(); i < sel_end(); ++i)
        if (m_editor.IsEditable(i)) m_text[size_t(i)] = m_editor.BlankAt(i);
      m_caret = m_anchor = sel_start();
    } else if (p >= 0) {
      m_text[size_t(p)] = m_editor.BlankAt(p);
      m_caret = m_anchor = p;
    } else {
      return;
    }
    m_modified = true;
    return;
  }
  // Free text without a selection widens the selection by one character to the left and then
  // deletes it; at position 0 nothing happens.
  if (sel_start() == sel_end()) {
    if (m_caret == 0) return;
    m_anchor = m_caret - 1;
  }
  ReplaceSelection({});
}

void EditCore::DeleteAtCaret() {
  if (m_in_place) {
    if (sel_start() != sel_end()) {
      for (int i = sel_start(); i < sel_end(); ++i)
        if (m_editor.IsEditable(i)) m_text[size_t(i)] = m_editor.BlankAt(i);
    } else {
      // The caret's own cell or the next editable one is blanked; a result at or past the end
      // means there is none.
      const int p = m_editor.NextEditable(m_caret);
      if (p >= int(m_text.size())) return;
      m_text[size_t(p)] = m_editor.BlankAt(p);
    }
    m_modified = true;
    return;
  }
  if (sel_start() == sel_end()) {
    if (m_caret >= int(m_text.size())) return;
    m_anchor = m_caret + 1;
  }
  ReplaceSelection({});
}

void EditCore::ReplaceSelection(std::string_view with) {
  const int start = sel_start();
  // ReplaceSelection does not check the limit; the callers trim or refuse first.
  m_text.replace(size_t(start), size_t(sel_end() - start), with);
  m_caret = m_anchor = start + int(with.size());
  m_modified = true;
}

void EditCore::MoveCaret(int to, bool extend) {
  to = std::clamp(to, 0, int(m_text.size()));
  m_caret = to;
  // When extending, the anchor stays put, so Shift with a movement key grows the selection from
  // its fixed end.
  if (!extend) m_anchor = to;
}

EditResult EditCore::KeyDown(EditKey key, bool shift) {
  const int size = int(m_text.size());
  switch (key) {
    case EditKey::kHome:
      MoveCaret(m_in_place ? m_editor.NextEditable(0) : 0, shift);
      return EditResult::kHandled;
    case EditKey::kEnd:
      // When the picture has no editable cell, PreviousEditable gives -1, so End goes to 0.
      MoveCaret(m_in_place ? m_editor.PreviousEditable(size) + 1 : size, shift);
      return EditResult::kHandled;
    case EditKey::kLeft: {
      int to = m_caret - 1;
      if (m_in_place) {
        // Left moves to the previous editable cell, or stays put when there is none.
        to = m_editor.PreviousEditable(m_caret);
        if (to < 0) to = m_caret;
      }
      MoveCaret(to, shift);
      return EditResult::kHandled;
    }
    case EditKey::kRight:
      // Right jumps over fixed cells; min keeps the caret inside the text.
      MoveCaret(m_in_place ? std::min(m_editor.NextEditable(m_caret + 1), size) : m_caret + 1,
                shift);
      return EditResult::kHandled;
    case EditKey::kDelete:
      if (Has(kEntryReadOnly)) return EditResult::kIgnored;
      DeleteAtCaret();
      return EditResult::kHandled;
    case EditKey::kInsert:
      return EditResult::kIgnored;  // the mode changes when the key is released
    case EditKey::kUp:
    case EditKey::kDown:
      return EditResult::kIgnored;
  }
  return EditResult::kIgnored;
}

EditResult EditCore::KeyUp(EditKey key) {
  if (key != EditKey::kInsert) return EditResult::kIgnored;
  // Insert toggles the mode on release only, so one press toggles it once.
  m_overwrite = !m_overwrite;
  return EditResult::kHandled;
}

EditResult EditCore::Paste(std::string_view text) {
  if (Has(kEntryPassword) || Has(kEntryReadOnly)) return EditResult::kIgnored;
  std::string mapped;
  // Control characters such as line breaks are dropped, and UPR applies. CAP and the font range
  // are not applied to pasted text.
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) continue;
    mapped += Has(kEntryUpr) ? Upper(c) : c;
  }
  // In place, characters go in one at a time and stop at the first one a cell refuses.
  if (m_in_place) {
    PutTextInPlace(mapped);
    return EditResult::kHandled;
  }
  if (m_limit > 0) {
    // The room is the limit minus the text left once the selection is gone. For example, limit 10,
    // text 8 and 2 selected give 4. A negative room pastes nothing, but the selection is still
    // deleted.
    const int room = m_limit - (int(m_text.size()) - (sel_end() - sel_start()));
    if (room < int(mapped.size())) mapped.resize(size_t(std::max(room, 0)));
  }
  ReplaceSelection(mapped);
  return EditResult::kHandled;
}

void EditCore::PutTextInPlace(std::string_view text) {
  for (char c : text)
    if (PutInPlace(c) != EditResult::kHandled) break;
}

std::string EditCore::Copy() const {
  if (Has(kEntryPassword)) return {};
  return m_text.substr(size_t(sel_start()), size_t(sel_end() - sel_start()));
}

void EditCore::SetTextFromNative(std::string_view text) {
  // An identical text leaves the modified flag as it was.
  if (text == m_text) return;
  m_text = std::string(text);
  if (m_limit > 0 && int(m_text.size()) > m_limit) m_text.resize(size_t(m_limit));
  // This clamps the caret into the new text and collapses the selection.
  MoveCaret(m_caret, false);
  m_modified = true;
}

RejectCode EditCore::LoseFocus(const FocusTarget& target) {
  // When the engine is closing or focus moves to a close or help button, the check is skipped and
  // the text and flags stay as they are.
  if (target.engine_closing || (target.to_button && SkipsCheck(target.button_std)))
    return RejectCode::kNone;
  // After a rejection m_known_valid is false, so even unchanged text is checked again.
  if (!m_modified && m_known_valid) return RejectCode::kNone;
  std::string value;
  RejectCode code = m_editor.Check(m_text, &value);
  if (code == RejectCode::kNone && m_variable && !m_variable->Write(value))
    code = RejectCode::kValueRefused;
  m_reject = code;
  if (code != RejectCode::kNone) {
    // The text stays for correction and the variable keeps its value.
    m_known_valid = false;
    if (m_events && !m_options.for_report) m_events->Post(FieldEvent::kRejected, int(code));
    return code;
  }
  m_modified = false;
  m_known_valid = true;
  if (m_events && !m_options.for_report) m_events->Post(FieldEvent::kAccepted, 0);
  // Redisplay shows the stored value in the picture's layout and resets the caret.
  Display();
  return RejectCode::kNone;
}

bool EditCore::RequiredUnsatisfied() const {
  if (IsBlankText(m_text)) return true;
  if (!m_editor.numeric()) return false;
  std::string value;
  // Text the picture rejects is not reported here; only a checked numeric value of "0" or empty
  // counts as zero.
  if (m_editor.Check(m_text, &value) != RejectCode::kNone) return false;
  return value.empty() || value == "0";
}

void EditCore::SetSelection(int start, int end) {
  const int size = int(m_text.size());
  m_anchor = std::clamp(start, 0, size);
  // A negative end selects through to the end of the text, so (0, -1) selects everything.
  m_caret = end < 0 ? size : std::clamp(end, 0, size);
}

void EditCore::SetFlags(uint8_t flags) {
  // Only INS or OVR newly set in this call switch the mode; if both are added, OVR wins because it
  // is applied last.
  const uint8_t added = uint8_t(flags & ~m_options.flags);
  m_options.flags = flags;
  if (added & kEntryIns) m_overwrite = false;
  if (added & kEntryOvr) m_overwrite = true;
}

void EditCore::SetMask(bool mask) {
  m_options.mask = mask;
  // The editor is rebuilt from the saved picture text. Display then replaces any typed text with
  // the variable's value.
  m_editor = PictureEditor(m_picture_text);
  ApplyModes();
  Display();
}

}  // namespace tsl::controls
