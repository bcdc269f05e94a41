// The picture editor of entry controls: layout facts, formatting and the strict check of
// typed text. Portable.
#include "runtime/controls/edit_picture.h"

#include "runtime/format/deformat.h"
#include "runtime/format/format.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tsl::controls {
namespace {

using format::CellType;
using format::PictureKind;

// An exponent beyond this cannot name a value any picture shows; it is "too long".
constexpr int kMaxExponent = 64;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return std::isalpha(u) || u >= 0xC0;  // ANSI letters of the upper half count as letters
}

// Trim removes blanks and tabs at both ends; TrimRight removes only trailing spaces.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Overflows looks only at these cells for its '#' marks.
bool IsDigitCell(CellType t) {
  switch (t) {
    case CellType::kDigit: case CellType::kBlankDigit: case CellType::kMonthDigit:
    case CellType::kDayDigit: case CellType::kYearDigit: case CellType::kHourDigit:
    case CellType::kMinuteDigit: case CellType::kSecondDigit:
      return true;
    default:
      return false;
  }
}

// Digits, the mark and the exponent of a number read as typed.
struct TypedNumber {
  std::string integer;
  std::string fraction;
  bool negative = false;
  int exponent = 0;
};

// The plain text of a number: "-" when negative and not zero, integer digits without
// leading zeros (at least one), "." and the fraction without trailing zeros.
std::string PlainNumber(TypedNumber n) {
  // Apply the exponent by moving digits across the mark.
  while (n.exponent > 0) {
    n.integer += n.fraction.empty() ? '0' : n.fraction.front();
    if (!n.fraction.empty()) n.fraction.erase(0, 1);
    --n.exponent;
  }
  while (n.exponent < 0) {
    n.fraction.insert(n.fraction.begin(), n.integer.empty() ? '0' : n.integer.back());
    if (!n.integer.empty()) n.integer.pop_back();
    ++n.exponent;
  }
  size_t lead = 0;
  while (lead + 1 < n.integer.size() && n.integer[lead] == '0') ++lead;
  std::string integer = n.integer.substr(lead);
  if (integer.empty()) integer = "0";
  std::string fraction = n.fraction;
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  // A value that is zero is never written with a minus sign.
  const bool zero = integer == "0" && fraction.empty();
  std::string out = (n.negative && !zero) ? "-" : "";
  out += integer;
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

}  // namespace

PictureEditor::PictureEditor(std::string_view picture) {
  // A blank or invalid picture leaves the editor without one. Check then passes text through
  // unchanged, and Format only trims trailing spaces.
  if (Trim(picture).empty()) return;
  m_picture = format::CompilePicture(picture);
  m_has_picture = m_picture.valid();
  const PictureKind k = m_picture.kind;
  // These kinds have one cell per position, which the edit core uses for overwrite mode and
  // in-place editing.
  m_fixed_layout = m_has_picture && (k == PictureKind::kPattern || k == PictureKind::kKeyIn ||
                                     k == PictureKind::kDate || k == PictureKind::kTime);
}

bool PictureEditor::numeric() const {
  // Date, time and pattern pictures count as numeric here; only string and key-in pictures do not.
  return m_has_picture && m_picture.kind != PictureKind::kString &&
         m_picture.kind != PictureKind::kKeyIn;
}

std::string PictureEditor::Format(std::string_view value) const {
  if (!m_has_picture) return std::string(TrimRight(value));
  std::string out(m_picture.width, ' ');
  format::FormatText(m_picture, out.data(), out.size(), value.data(), value.size());
  // A string picture drops its trailing blanks, so the text ends at its last character.
  if (m_picture.kind == PictureKind::kString) out.resize(TrimRight(out).size());
  return out;
}

RejectCode PictureEditor::Check(std::string_view text, std::string* value) const {
  // The value is cleared first, so a rejection leaves it empty.
  value->clear();
  if (!m_has_picture) {
    *value = std::string(text);
    return RejectCode::kNone;
  }
  switch (m_picture.kind) {
    case PictureKind::kString:
      // Only trailing spaces are forgiven when the width is checked.
      if (TrimRight(text).size() > m_picture.width) return RejectCode::kTooLong;
      *value = std::string(text);
      return RejectCode::kNone;
    case PictureKind::kNumeric:
    case PictureKind::kScientific:
      return CheckNumber(text, value);
    case PictureKind::kDate:
    case PictureKind::kTime:
      return CheckDateTime(text, value);
    case PictureKind::kPattern:
    case PictureKind::kKeyIn:
      return CheckPattern(text, value);
  }
  return RejectCode::kBadCharacter;
}

// number -> blanks [ "(" | sign ] { digit | grouping | literal } [ mark { digit } ]
//           [ exponent ] [ ")" | "-" ] blanks
RejectCode PictureEditor::CheckNumber(std::string_view text, std::string* value) const {
  text = Trim(text);
  if (text.empty()) {
    *value = "0";
    return RejectCode::kNone;
  }
  char mark = '.';
  char grouping = 0;
  bool has_sign_cell = false;
  std::string literals;  // currency and other fixed characters the picture shows
  // The picture's cells tell which mark and grouping symbol to read, whether a sign can show, and
  // which fixed characters may be typed. Blanks, digits, 'E', '+' and '-' are kept out of the
  // fixed characters because they mean something when typed.
  for (int i = 0; i < m_picture.width; ++i) {
    const format::PictureCell& c = m_picture.cells[i];
    if (c.type == CellType::kPoint) mark = c.ch;
    else if (c.type == CellType::kGrouping) grouping = c.ch;
    else if (c.type == CellType::kSign) has_sign_cell = true;
    else if ((c.type == CellType::kLiteral || c.type == CellType::kCurrency) && c.ch != ' ' &&
             !IsDigit(c.ch) && c.ch != 'E' && c.ch != '-' && c.ch != '+')
      literals += c.ch;
  }
  // Without a grouping cell, grouping is the other of comma and period; for example, a ',' mark
  // gives '.' as grouping.
  if (!grouping) grouping = mark == ',' ? '.' : ',';
  const bool scientific = m_picture.kind == PictureKind::kScientific;

  TypedNumber n;
  size_t pos = 0;
  bool brackets = false;
  // Brackets around the whole text mean a negative number: "(12)" is read as 12 with a minus.
  if (text[0] == '(' && text.size() > 1 && text.back() == ')') {
    brackets = true;
    text = Trim(text.substr(1, text.size() - 2));
  }
  // A leading sign or a trailing minus is read only outside brackets.
  if (!text.empty() && !brackets && (text[0] == '-' || text[0] == '+')) {
    n.negative = text[0] == '-';
    pos = 1;
  } else if (!text.empty() && !brackets && text.back() == '-') {
    n.negative = true;
    text.remove_suffix(1);
  }
  n.negative = n.negative || brackets;
  bool after_mark = false;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (IsDigit(c)) {
      (after_mark ? n.fraction : n.integer) += c;
    } else if (c == mark && !after_mark) {
      after_mark = true;
    } else if (c == grouping && !after_mark) {
      // Grouping symbols carry no value; they may be typed anywhere in the integer part.
    } else if (scientific && (c == 'E' || c == 'e')) {
      // The exponent needs at least one digit, after an optional sign, and must run to the end of
      // the text. Accumulation stops past 64, so a long digit string cannot overflow and is
      // refused as too long. The break ends the scan.
      size_t p = pos + 1;
      bool negative_exponent = false;
      if (p < text.size() && (text[p] == '-' || text[p] == '+')) negative_exponent = text[p++] == '-';
      if (p >= text.size()) return RejectCode::kBadCharacter;
      int e = 0;
      for (; p < text.size(); ++p) {
        if (!IsDigit(text[p])) return RejectCode::kBadCharacter;
        if (e <= kMaxExponent) e = e * 10 + (text[p] - '0');
      }
      if (e > kMaxExponent) return RejectCode::kTooLong;
      n.exponent = negative_exponent ? -e : e;
      break;
    } else if (c == ' ' || literals.find(c) != std::string::npos) {
      // Blanks and the picture's own fixed characters (a currency symbol) are skipped.
    } else {
      return RejectCode::kBadCharacter;
    }
  }
  std::string plain = PlainNumber(n);
  // A picture without a sign cannot show a negative number: the minus is not taken.
  if (plain[0] == '-' && !has_sign_cell) return RejectCode::kBadCharacter;
  if (Overflows(plain)) return RejectCode::kTooLong;
  *value = std::move(plain);
  return RejectCode::kNone;
}

// A number too large for the picture's digit cells shows as "#" in them.
bool PictureEditor::Overflows(std::string_view value) const {
  // The value is formatted exactly as shown, and any '#' in a digit cell means it does not fit.
  std::string out(m_picture.width, ' ');
  format::FormatText(m_picture, out.data(), out.size(), value.data(), value.size());
  for (int i = 0; i < m_picture.width; ++i)
    if (IsDigitCell(m_picture.cells[i].type) && out[size_t(i)] == '#') return true;
  return false;
}

RejectCode PictureEditor::CheckDateTime(std::string_view text, std::string* value) const {
  const std::string_view trimmed = Trim(text);
  // A cleared in-place text keeps only its separators: it reads as empty.
  if (trimmed.find_first_of("0123456789") == std::string_view::npos &&
      std::none_of(trimmed.begin(), trimmed.end(), IsLetter)) {
    *value = "0";
    return RejectCode::kNone;
  }
  // The width check comes after the empty case, so a blank text of any length is taken.
  if (trimmed.size() > m_picture.width) return RejectCode::kTooLong;
  bool names = false;  // month names or AM/PM take letters
  // The blank is always allowed, because typed dates may be spaced.
  std::string separators = " ";
  for (int i = 0; i < m_picture.width; ++i) {
    const format::PictureCell& c = m_picture.cells[i];
    if (c.type == CellType::kMonthName || c.type == CellType::kAmPm) names = true;
    if (c.type == CellType::kSeparator || c.type == CellType::kLiteral) separators += c.ch;
  }
  // Besides the picture's own separators, the usual ones may be typed.
  separators += m_picture.kind == PictureKind::kDate ? "/-.," : ":.";
  for (char c : trimmed) {
    if (IsDigit(c) || separators.find(c) != std::string::npos) continue;
    if (names && IsLetter(c)) continue;
    return RejectCode::kBadCharacter;
  }
  std::string plain = format::DeformatText(m_picture, trimmed.data(), trimmed.size());
  // DeformatText gives "-1" when it cannot read the text, and that is reported as an unreadable
  // date.
  if (plain == "-1") return RejectCode::kUnreadableDate;
  *value = std::move(plain);
  return RejectCode::kNone;
}

RejectCode PictureEditor::CheckPattern(std::string_view text, std::string* value) const {
  const std::string_view body = TrimRight(text);
  if (body.size() > m_picture.width) return RejectCode::kTooLong;
  const bool key_in = m_picture.kind == PictureKind::kKeyIn;
  if (key_in) {
    // Key-in text is laid out cell by cell: each character must suit its cell.
    for (size_t i = 0; i < body.size(); ++i) {
      char stored;
      // A blank is allowed in any editable cell. Other characters must suit their cell, and fixed
      // cells must hold their own character; the converted character from Accepts is not used.
      if (body[i] == ' ' && IsEditable(int(i))) continue;
      if (IsEditable(int(i)) ? !Accepts(int(i), body[i], &stored)
                             : body[i] != m_picture.cells[i].ch)
        return RejectCode::kBadCharacter;
    }
  } else {
    std::string fixed;
    for (int i = 0; i < m_picture.width; ++i)
      if (!IsEditable(i)) fixed += m_picture.cells[i].ch;
    // Other patterns allow digits, blanks and the picture's fixed characters in any position.
    for (char c : body)
      if (!IsDigit(c) && c != ' ' && fixed.find(c) == std::string::npos)
        return RejectCode::kBadCharacter;
  }
  if (Trim(body).empty()) {
    *value = key_in ? "" : "0";
    return RejectCode::kNone;
  }
  *value = format::DeformatText(m_picture, body.data(), body.size());
  return RejectCode::kNone;
}

bool PictureEditor::IsEditable(int pos) const {
  // Cells without a picture or outside its width are never editable.
  if (!m_has_picture || pos < 0 || pos >= m_picture.width) return false;
  switch (m_picture.cells[pos].type) {
    case CellType::kLiteral: case CellType::kGrouping: case CellType::kPoint:
    case CellType::kCurrency: case CellType::kSeparator: case CellType::kImpliedPoint:
    case CellType::kKeyInStop:
      return false;
    default:
      return true;
  }
}

// The result is max_length() when no editable cell follows, and callers compare it with their
// width.
int PictureEditor::NextEditable(int pos) const {
  if (pos < 0) pos = 0;
  while (pos < max_length() && !IsEditable(pos)) ++pos;
  return pos < max_length() ? pos : max_length();
}

// The search looks strictly before pos and gives -1 when no editable cell precedes it.
int PictureEditor::PreviousEditable(int pos) const {
  if (pos > max_length()) pos = max_length();
  for (int i = pos - 1; i >= 0; --i)
    if (IsEditable(i)) return i;
  return -1;
}

bool PictureEditor::Accepts(int pos, char ch, char* stored) const {
  if (!IsEditable(pos)) return false;
  *stored = ch;
  const CellType t = m_picture.cells[pos].type;
  switch (t) {
    case CellType::kBlankDigit:
    case CellType::kMonthDigit: case CellType::kDayDigit: case CellType::kYearDigit:
    case CellType::kHourDigit: case CellType::kMinuteDigit: case CellType::kSecondDigit:
      // Blank-digit and date-time digit cells also take a space; a plain digit cell needs a digit.
      return IsDigit(ch) || ch == ' ';
    case CellType::kDigit:
      return IsDigit(ch);
    case CellType::kSign:
    case CellType::kExponentSign:
      return ch == '-' || ch == '+' || ch == ' ';
    case CellType::kKeyInLetter:
      return IsLetter(ch);
    case CellType::kKeyInUpper:
      *stored = char(std::toupper(static_cast<unsigned char>(ch)));
      return IsLetter(ch);
    case CellType::kKeyInLower:
      *stored = char(std::tolower(static_cast<unsigned char>(ch)));
      return IsLetter(ch);
    case CellType::kKeyInAny:
      return static_cast<unsigned char>(ch) >= 0x20;
    case CellType::kMonthName:
      return IsLetter(ch) || ch == ' ';
    case CellType::kAmPm:
      *stored = char(std::toupper(static_cast<unsigned char>(ch)));
      return *stored == 'A' || *stored == 'P' || *stored == 'M' || ch == ' ';
    default:
      return false;
  }
}

char PictureEditor::BlankAt(int pos) const {
  // Blanking a fixed cell restores its own character, and positions outside the picture give a
  // space. A digit cell of a pattern blanks to '0', so the pattern still reads as a number.
  if (!IsEditable(pos)) return pos >= 0 && pos < max_length() ? m_picture.cells[pos].ch : ' ';
  return m_picture.cells[pos].type == CellType::kDigit && m_picture.kind == PictureKind::kPattern
             ? '0'
             : ' ';
}

}  // namespace tsl::controls
