// The picture compiler: picture text -> row of cells, and the regional layouts (portable).
#include "runtime/format/picture.h"

#include <cstring>
#include <string>

#include "runtime/format/locale.h"

namespace tsl::format {
namespace {

// Date layouts 1-16 are the fixed kDateLayouts rows; 17 and 18 copy the regional short and long
// date layouts, so any larger number leaves the picture invalid.
constexpr int kMaxDatePicture = 18;
// Time layouts 1-6 are fixed; 7 and 8 copy the regional short and long time layouts.
constexpr int kMaxTimePicture = 8;
// Capping while reading keeps n * 10 + 9 far inside int however many digits follow; no caller
// accepts a value above 255, so a capped number is always rejected.
constexpr int kSaturated = 1000;  // any number read above 255 is kept at this value

// Fixed date layouts 1-16. Tokens: M month with a blank-filled first digit, m month,
// D day with a blank-filled first digit, d day, y two-digit year, Y four-digit year,
// N three month-name letters, L twelve month-name letters, "/" and "," separators,
// s a blank separator, l a literal blank.
constexpr const char* kDateLayouts[17] = {
    nullptr, "M/d/y", "M/d/Y", "NlD,Y", "LlD,lY", "D/m/y", "D/m/Y", "DsNsy", "DsNsY",
    "y/m/d", "Y/m/d", "ymd",   "Ymd",   "m/y",    "m/Y",   "y/m",   "Y/m"};

// Fixed time layouts 1-6. H hour with a blank-filled first digit, n minutes, s seconds,
// ":" separator, A the AM/PM cell followed by a literal "M".
constexpr const char* kTimeLayouts[7] = {nullptr, "H:n", "Hn", "H:nA", "H:n:s", "Hns", "H:n:sA"};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// Reads a decimal number at *pos, saturating; false when there is no digit.
bool ReadNumber(std::string_view s, size_t* pos, int* value) {
  size_t i = *pos;
  int n = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    n = n * 10 + (s[i] - '0');
    if (n > kSaturated) n = kSaturated;
    ++i;
  }
  // With no digit neither *pos nor *value is touched, so a caller's preset default such as zero
  // decimal places survives; "12x" read from 0 gives 12 with *pos left at 2.
  if (i == *pos) return false;
  *pos = i;
  *value = n;
  return true;
}

// Separator modifiers of date and time pictures.
bool SeparatorModifier(char c, char* out) {
  // Only these four characters act as separator modifiers, with "_" standing for a blank and "`"
  // for a comma; anything else is left in place for the caller's next check.
  switch (c) {
    case '.': *out = '.'; return true;
    case '-': *out = '-'; return true;
    case '_': *out = ' '; return true;
    case '`': *out = ','; return true;
    default: return false;
  }
}

// Appends cells left to right. Cells past the 255th are counted but not stored, so an overlong row
// is still noticed: Fits then fails and Finish publishes width 0 rather than a cut-off row.
class CellWriter {
 public:
  explicit CellWriter(CompiledPicture* p) : m_p(p) {}
  void Add(CellType type, char ch) {
    if (m_count < kMaxPictureWidth) m_p->cells[m_count] = {ch, type};
    ++m_count;
  }
  void AddTwo(CellType type, char first, char second) {
    Add(type, first);
    Add(type, second);
  }
  int count() const { return m_count; }
  bool Fits() const { return m_count >= 1 && m_count <= kMaxPictureWidth; }

 private:
  CompiledPicture* m_p;
  int m_count = 0;
};

// The width is the number of cells written, or 0 (invalid) when none was written or the row
// overflowed the cell array.
void Finish(CompiledPicture* p, const CellWriter& w) {
  p->width = w.Fits() ? uint8_t(w.count()) : 0;
}

void AddDateToken(CellWriter& w, char token) {
  // Every token not listed, such as "/" or ",", becomes a separator cell holding itself; "M/d/y"
  // thus gives month ' ','0', '/', day '0','0', '/', year '0','0': eight cells.
  switch (token) {
    case 'M': w.AddTwo(CellType::kMonthDigit, ' ', '0'); break;
    case 'm': w.AddTwo(CellType::kMonthDigit, '0', '0'); break;
    case 'D': w.AddTwo(CellType::kDayDigit, ' ', '0'); break;
    case 'd': w.AddTwo(CellType::kDayDigit, '0', '0'); break;
    case 'y': w.AddTwo(CellType::kYearDigit, '0', '0'); break;
    case 'Y':
      w.AddTwo(CellType::kYearDigit, '0', '0');
      w.AddTwo(CellType::kYearDigit, '0', '0');
      break;
    case 'N':
      for (int i = 0; i < 3; ++i) w.Add(CellType::kMonthName, ' ');
      break;
    case 'L':
      for (int i = 0; i < 12; ++i) w.Add(CellType::kMonthName, ' ');
      break;
    case 's': w.Add(CellType::kSeparator, ' '); break;
    case 'l': w.Add(CellType::kLiteral, ' '); break;
    default: w.Add(CellType::kSeparator, token); break;
  }
}

void AddTimeToken(CellWriter& w, char token) {
  switch (token) {
    case 'H': w.AddTwo(CellType::kHourDigit, ' ', '0'); break;
    case 'n': w.AddTwo(CellType::kMinuteDigit, '0', '0'); break;
    case 's': w.AddTwo(CellType::kSecondDigit, '0', '0'); break;
    // The AM/PM cell is always followed by a literal "M", so "H:nA" is seven cells: hour, ':',
    // minutes, 'A', 'M'.
    case 'A':
      w.Add(CellType::kAmPm, 'A');
      w.Add(CellType::kLiteral, 'M');
      break;
    default: w.Add(CellType::kSeparator, token); break;
  }
}

bool IsDateDigit(CellType t) {
  return t == CellType::kMonthDigit || t == CellType::kDayDigit || t == CellType::kYearDigit;
}

bool IsTimeDigit(CellType t) {
  return t == CellType::kHourDigit || t == CellType::kMinuteDigit || t == CellType::kSecondDigit;
}

// date -> D [fill] n [separator] [< w | > w]
void CompileDate(std::string_view s, CompiledPicture* p) {
  p->kind = PictureKind::kDate;
  p->klass = PictureClass::kDateTime;
  size_t pos = 1;
  char fill = 0;
  // A "0", "_" or "*" right after the letter is a fill, not a digit of the number, so "D06" means
  // layout 6 with zero fill and "D0" alone has no number and stays invalid.
  if (pos < s.size() && (s[pos] == '0' || s[pos] == '_' || s[pos] == '*')) fill = s[pos++];
  int n;
  if (!ReadNumber(s, &pos, &n) || n < 1 || n > kMaxDatePicture) return;
  char separator = 0;
  if (pos < s.size() && SeparatorModifier(s[pos], &separator)) ++pos;
  // The century window is 80 by default or after a bare "<"; "<w" gives w, ">w" gives 99 - w
  // (">10" gives 89), a bare ">" gives 19, and w above 99 makes the picture invalid.
  int window = 80;
  if (pos < s.size() && (s[pos] == '<' || s[pos] == '>')) {
    const bool above = s[pos++] == '>';
    int w;
    if (ReadNumber(s, &pos, &w)) {
      if (w > 99) return;
      window = above ? 99 - w : w;
    } else {
      window = above ? 19 : 80;
    }
  }
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
  // Any text left after the optional parts makes the picture invalid: kind and class are already
  // set but the width stays 0.
  if (pos != s.size()) return;

  if (n <= 16) {
    CellWriter w(p);
    for (const char* t = kDateLayouts[n]; *t; ++t) AddDateToken(w, *t);
    Finish(p, w);
  } else {
    // The regional layout replaces the whole cell array and its width; if that layout has width 0,
    // this picture is invalid as well.
    const CompiledPicture& layout = n == 17 ? Locale().short_date : Locale().long_date;
    p->width = layout.width;
    std::memcpy(p->cells, layout.cells, sizeof p->cells);
  }
  p->picture_number = uint8_t(n);
  p->century_window = int8_t(window);
  // Modifiers are applied after the layout is chosen, so they change regional layouts too;
  // separator modifiers touch only separator cells, so the literal blanks of "NlD,Y" stay blank.
  for (int i = 0; i < p->width; ++i) {
    PictureCell& c = p->cells[i];
    if (separator && c.type == CellType::kSeparator) c.ch = separator;
    // A fill replaces the fill character of every date digit cell; month-name cells take it only
    // when the fill is "0".
    if (fill && (IsDateDigit(c.type) || (fill == '0' && c.type == CellType::kMonthName)))
      c.ch = fill;
  }
}

// time -> T [fill] n [separator]
void CompileTime(std::string_view s, CompiledPicture* p) {
  p->kind = PictureKind::kTime;
  p->klass = PictureClass::kDateTime;
  size_t pos = 1;
  char fill = 0;
  // Fill and separator are read as for dates, but no century window is accepted, so "T1<5" fails
  // the end-of-text check.
  if (pos < s.size() && (s[pos] == '0' || s[pos] == '_' || s[pos] == '*')) fill = s[pos++];
  int n;
  if (!ReadNumber(s, &pos, &n) || n < 1 || n > kMaxTimePicture) return;
  char separator = 0;
  if (pos < s.size() && SeparatorModifier(s[pos], &separator)) ++pos;
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
  if (pos != s.size()) return;

  if (n <= 6) {
    CellWriter w(p);
    for (const char* t = kTimeLayouts[n]; *t; ++t) AddTimeToken(w, *t);
    Finish(p, w);
  } else {
    const CompiledPicture& layout = n == 7 ? Locale().short_time : Locale().long_time;
    p->width = layout.width;
    std::memcpy(p->cells, layout.cells, sizeof p->cells);
  }
  p->picture_number = uint8_t(n);
  for (int i = 0; i < p->width; ++i) {
    PictureCell& c = p->cells[i];
    if (separator && c.type == CellType::kSeparator) c.ch = separator;
    // Only hour, minute and second digit cells take the fill; the AM/PM and literal cells keep
    // theirs.
    if (fill && IsTimeDigit(c.type)) c.ch = fill;
  }
}

// Characters that may stand for the grouping or decimal symbol of a numeric picture; "V" or "v" as
// the decimal symbol gives a kImpliedPoint cell instead of a point cell.
bool IsNumericSymbol(char c) { return c == '.' || c == '_' || c == '`' || c == 'V' || c == 'v'; }

// "_" stands for a blank and "`" for a comma; "." and every other character are kept as they are.
char MappedSymbol(char c) { return c == '_' ? ' ' : c == '`' ? ',' : c; }

// A currency text at *pos: "$" or "~text~"; false with *ok cleared for a bad one.
bool ReadCurrency(std::string_view s, size_t* pos, std::string* out, bool* ok) {
  // When no currency starts at *pos this returns false with *ok untouched; "~~" or an unclosed "~"
  // clears *ok, while "~ab~" gives "ab" and moves *pos past the closing "~".
  if (*pos >= s.size()) return false;
  if (s[*pos] == '$') {
    out->assign(1, '$');
    ++*pos;
    return true;
  }
  if (s[*pos] != '~') return false;
  const size_t close = s.find('~', *pos + 1);
  if (close == std::string_view::npos || close == *pos + 1) {
    *ok = false;
    return false;
  }
  out->assign(s.data() + *pos + 1, close - *pos - 1);
  *pos = close + 1;
  return true;
}

// numeric -> N [currency] [sign] [fill] width [grouping] [decimal places] [sign] [currency]
void CompileNumeric(std::string_view s, CompiledPicture* p) {
  p->kind = PictureKind::kNumeric;
  p->klass = PictureClass::kNumber;
  size_t pos = 1;
  bool ok = true;
  std::string lead_currency, trail_currency;
  ReadCurrency(s, &pos, &lead_currency, &ok);
  if (!ok) return;
  char lead_sign = 0;
  if (pos < s.size() && (s[pos] == '-' || s[pos] == '(')) lead_sign = s[pos++];
  char fill = 0;
  if (pos < s.size() && (s[pos] == '0' || s[pos] == '_' || s[pos] == '*')) fill = s[pos++];
  int width;
  if (!ReadNumber(s, &pos, &width) || width < 1 || width > kMaxPictureWidth) return;
  char group_symbol = 0;
  // A symbol is the grouping symbol only when another symbol or the end of the text follows: in
  // "N10.2" the "." precedes "2" and becomes the decimal symbol, "N10_.2" groups with blanks and
  // has a "." point, and "N10." groups with "." and has no decimals.
  if (pos < s.size() && IsNumericSymbol(s[pos]) &&
      (pos + 1 == s.size() || IsNumericSymbol(s[pos + 1])))
    group_symbol = s[pos++];
  if (group_symbol == 'V' || group_symbol == 'v') return;  // an implied point cannot group
  char decimal_symbol = 0;
  int places = 0;
  if (pos < s.size() && IsNumericSymbol(s[pos])) {
    decimal_symbol = s[pos++];
    ReadNumber(s, &pos, &places);
    if (places > kMaxPictureWidth) return;
  }
  // A decimal symbol with no places, or with an explicit 0 as in "N10.0", is dropped, so the row
  // gets no point cell.
  if (places == 0) decimal_symbol = 0;
  char trail_sign = 0;
  if (pos < s.size() && (s[pos] == '-' || s[pos] == ')')) trail_sign = s[pos++];
  // A trailing currency is read only when there was no leading one, so a text with both fails the
  // end-of-text check.
  if (lead_currency.empty()) {
    ReadCurrency(s, &pos, &trail_currency, &ok);
    if (!ok) return;
  }
  if (pos != s.size()) return;
  // Signs: "-" in one place only, "(" with ")" and ")" only after "(".
  if (lead_sign == '-' && trail_sign) return;
  if (lead_sign == '(' && trail_sign != ')') return;
  if (!lead_sign && trail_sign == ')') return;

  const bool implied = decimal_symbol == 'V' || decimal_symbol == 'v';
  const int currency = int(lead_currency.size() + trail_currency.size());
  const int signs = (lead_sign ? 1 : 0) + (trail_sign ? 1 : 0);
  // The integer area is what remains of the width, and the point takes a cell even when implied:
  // "N$-10.2" has one currency cell, one sign, two places and a point, leaving 10 - 1 - 1 - 2 - 1
  // = 5.
  const int area = width - currency - signs - places - (places > 0 ? 1 : 0);
  if (area < 1) return;

  // Grouping defaults to ","; an explicit grouping symbol overrides it, a "0" or "_" fill without
  // one turns grouping off, and a "`" (comma) decimal symbol switches the group character to ".".
  bool grouping = true;
  char group_char = ',';
  if (group_symbol) {
    group_char = MappedSymbol(group_symbol);
  } else if (fill == '0' || fill == '_') {
    grouping = false;
  } else if (decimal_symbol == '`') {
    group_char = '.';
  }
  // With a "*" fill and no explicit grouping symbol, group positions become digit cells holding
  // "*" (or "." when the decimal symbol is "`") instead of grouping cells.
  const bool star_groups = fill == '*' && !group_symbol;

  CellWriter w(p);
  for (char c : lead_currency) w.Add(CellType::kCurrency, c);
  if (lead_sign) w.Add(CellType::kSign, lead_sign);
  // The integer area, filled from right to left: counting the units cell as the first,
  // every fourth cell groups, but never the leftmost one.
  const int first = w.count();
  for (int i = 0; i < area; ++i) w.Add(CellType::kDigit, '0');
  // Filling from the right gives each cell its count from the units cell, which always stays a "0"
  // digit. With area 5, no fill and "," grouping the cells are blank, ",", blank, blank, "0": four
  // digit positions and one comma, as in "1,234".
  for (int i = area - 1; i >= 0; --i) {
    // With an implied point every count is one higher, so the rightmost integer cell becomes a
    // blank digit holding "0" and the grouping lands one cell further right.
    const int count = (area - i) + (implied ? 1 : 0);
    PictureCell& c = p->cells[first + i];
    if (count == 1) {
      c = {'0', CellType::kDigit};
    } else if (implied && count == 2) {
      c = {'0', CellType::kBlankDigit};
    } else if (count % 4 == 0 && i != 0 && grouping) {
      if (star_groups)
        c = {decimal_symbol == '`' ? '.' : '*', CellType::kDigit};
      else
        c = {group_char, CellType::kGrouping};
    } else if (fill == '0' || fill == '*') {
      c = {fill, CellType::kDigit};
    } else {
      c = {' ', CellType::kBlankDigit};
    }
  }
  if (places > 0) {
    if (implied)
      w.Add(CellType::kImpliedPoint, '0');
    else
      w.Add(CellType::kPoint, MappedSymbol(decimal_symbol));
    for (int i = 0; i < places; ++i) w.Add(CellType::kDigit, '0');
  }
  if (trail_sign) w.Add(CellType::kSign, trail_sign);
  for (char c : trail_currency) w.Add(CellType::kCurrency, c);
  Finish(p, w);
  // The finished row must use exactly the requested width, otherwise the picture is invalid.
  if (p->width != width) p->width = 0;
}

// Scientific pictures accept no "V": only ".", "_" and "`" can serve as grouping or decimal
// symbols.
bool IsScientificSymbol(char c) { return c == '.' || c == '_' || c == '`'; }

// scientific -> E width [grouping] [decimal integer-digits]
void CompileScientific(std::string_view s, CompiledPicture* p) {
  p->kind = PictureKind::kScientific;
  p->klass = PictureClass::kScientific;
  size_t pos = 1;
  int width;
  // A width below 7 cannot hold the sign, the point, "E", the exponent sign and three exponent
  // digits.
  if (!ReadNumber(s, &pos, &width) || width < 7 || width > kMaxPictureWidth) return;
  char group_symbol = 0;
  // Unlike numeric pictures, a grouping symbol needs a second symbol right after it; a lone
  // trailing symbol is taken as the decimal symbol.
  if (pos + 1 < s.size() && IsScientificSymbol(s[pos]) && IsScientificSymbol(s[pos + 1]))
    group_symbol = s[pos++];
  char decimal_symbol = '.';
  int k = 0;
  if (pos < s.size() && IsScientificSymbol(s[pos])) {
    decimal_symbol = s[pos++];
    ReadNumber(s, &pos, &k);
    if (k > kMaxPictureWidth) return;
  }
  // Anything after the integer digit count is ignored.
  const int groups = k >= 4 ? (k - 1) / 3 : 0;
  // k integer digits come before the point (0 when no decimal symbol was given); from k 4 up one
  // group cell comes per three digits, so k 4 gives 1 group and k 7 gives 2. The width must cover
  // them plus the 7 fixed cells.
  if (width < k + groups + 7) return;
  const char group_char =
      group_symbol ? MappedSymbol(group_symbol) : decimal_symbol == '`' ? '.' : ',';
  CellWriter w(p);
  w.Add(CellType::kSign, '-');
  for (int i = 0; i < k; ++i) {
    const int from_right = k - i;  // 1 for the last mantissa digit
    w.Add(from_right == 1 ? CellType::kDigit : CellType::kBlankDigit, '0');
    // A group cell follows each digit that has a multiple of three digits to its right, so k 4
    // gives digit, group, digit, digit, digit.
    if (groups && from_right > 1 && (from_right - 1) % 3 == 0)
      w.Add(CellType::kGrouping, group_char);
  }
  w.Add(CellType::kPoint, MappedSymbol(decimal_symbol));
  // Decimals take whatever width is left after the sign, mantissa, point and the five exponent
  // cells, never negative thanks to the check above: "E12.2" gives four cells, then 12 - 4 - 5 = 3
  // decimals, then "E+000".
  const int decimals = width - w.count() - 5;
  for (int i = 0; i < decimals; ++i) w.Add(CellType::kDigit, '0');
  w.Add(CellType::kLiteral, 'E');
  w.Add(CellType::kExponentSign, '+');
  for (int i = 0; i < 3; ++i) w.Add(CellType::kDigit, '0');
  Finish(p, w);
}

// pattern -> P text P ; key-in -> K text K (same letter, same case, at both ends)
void CompilePatternOrKeyIn(std::string_view s, CompiledPicture* p, bool key_in) {
  p->kind = key_in ? PictureKind::kKeyIn : PictureKind::kPattern;
  p->klass = key_in ? PictureClass::kText : PictureClass::kNumber;
  // The delimiter must be the identical character at both ends, so "Pabp" fails, and at least one
  // character must lie between them.
  if (s.size() < 3 || s.back() != s.front()) return;
  const std::string_view inner = s.substr(1, s.size() - 2);
  CellWriter w(p);
  for (size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    if (c == '#') {
      w.Add(CellType::kDigit, '0');
    } else if (c == '<') {
      w.Add(CellType::kBlankDigit, ' ');
    } else if (!key_in) {
      w.Add(CellType::kLiteral, c);
    } else if (c == '@') {
      w.Add(CellType::kKeyInLetter, c);
    } else if (c == '^') {
      w.Add(CellType::kKeyInUpper, c);
    } else if (c == '_') {
      w.Add(CellType::kKeyInLower, c);
    } else if (c == '?') {
      w.Add(CellType::kKeyInAny, c);
    } else if (c == '|') {
      w.Add(CellType::kKeyInStop, c);
    } else if (c == '\\' && i + 1 < inner.size()) {
      // A backslash makes the next character a literal; a backslash in last place is itself a
      // literal.
      w.Add(CellType::kLiteral, inner[++i]);
    } else {
      w.Add(CellType::kLiteral, c);
    }
  }
  Finish(p, w);
}

// string -> S width
void CompileString(std::string_view s, CompiledPicture* p) {
  p->kind = PictureKind::kString;
  p->klass = PictureClass::kText;
  size_t pos = 1;
  int width;
  if (!ReadNumber(s, &pos, &width) || width < 1 || width > kMaxPictureWidth) return;
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
  if (pos != s.size()) return;
  p->width = uint8_t(width);
}

}  // namespace

CompiledPicture CompilePicture(const char* text, size_t length) {
  CompiledPicture p;
  if (!text) {
    p.width = kMaxPictureWidth;
    return p;
  }
  std::string_view s(text, length);
  // The leading "@" is optional, and trailing blanks do not count toward the 255-character limit.
  if (!s.empty() && s[0] == '@') s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  if (s.empty() || s.size() > size_t(kMaxPictureWidth)) return p;
  // A trailing "B" or "b" marks blank-if-zero for every kind of picture; at least two characters
  // must remain, so "SB" sets the flag but stays invalid.
  if (s.back() == 'B' || s.back() == 'b') {
    s.remove_suffix(1);
    p.blank_if_zero = 1;
    if (s.size() < 2) return p;
  }
  // The kind is chosen by the first letter in either case; an unknown letter leaves width 0.
  switch (Upper(s[0])) {
    case 'S': CompileString(s, &p); break;
    case 'D': CompileDate(s, &p); break;
    case 'T': CompileTime(s, &p); break;
    case 'E': CompileScientific(s, &p); break;
    case 'K': CompilePatternOrKeyIn(s, &p, true); break;
    case 'N': CompileNumeric(s, &p); break;
    case 'P': CompilePatternOrKeyIn(s, &p, false); break;
    default: break;
  }
  return p;
}

CompiledPicture CompilePicture(std::string_view text) {
  // A string_view with no data compiles as empty text and so is invalid, unlike a null pointer
  // passed to the other overload, which gives a width-255 string picture.
  return CompilePicture(text.data() ? text.data() : "", text.size());
}

int PictureCellBytes(std::string_view text) {
  const CompiledPicture& p = CachedPicture(text);
  if (!p.valid()) return 0;
  if (p.kind == PictureKind::kString) return 2;
  // A string picture needs 2 bytes whatever its width; "N10.2" with width 10 needs 2 * 10 + 2 =
  // 22.
  return 2 * p.width + 2;
}

const CompiledPicture& CachedPicture(std::string_view text) {
  if (text.data() == nullptr) text = std::string_view("", 0);
  // A few most recently used pictures per thread, replaced round-robin. Entries compiled
  // under older locale data are stale (the regional layouts may have changed).
  constexpr int kEntries = 8;
  struct Entry {
    char text[kMaxPictureWidth + 2];
    // A length of 0xFFFF never equals the size of a cacheable text, at most 256, so unused entries
    // never match.
    uint16_t length = 0xFFFF;
    uint32_t generation = 0;
    CompiledPicture picture;
  };
  thread_local Entry entries[kEntries];
  thread_local int next = 0;
  const uint32_t generation = LocaleGeneration();
  // Texts up to 256 characters are looked up and stored, one more than the width limit to allow
  // for the leading "@"; a hit needs equal length, locale generation and bytes.
  if (text.size() <= size_t(kMaxPictureWidth) + 1) {
    for (Entry& e : entries) {
      if (e.length == text.size() && e.generation == generation &&
          std::memcmp(e.text, text.data(), text.size()) == 0)
        return e.picture;
    }
  }
  // A miss overwrites the next entry in turn, which may be the very entry a caller still holds a
  // reference to.
  Entry& e = entries[next];
  next = (next + 1) % kEntries;
  e.picture = CompilePicture(text);
  if (text.size() <= size_t(kMaxPictureWidth) + 1) {
    std::memcpy(e.text, text.data(), text.size());
    e.length = uint16_t(text.size());
    e.generation = generation;
  } else {
    e.length = 0xFFFF;  // too long to be valid; never matched again
  }
  return e.picture;
}

void BuildShortDateLayout(std::string_view setting, CompiledPicture* out) {
  *out = CompiledPicture();
  out->kind = PictureKind::kDate;
  out->klass = PictureClass::kDateTime;
  out->picture_number = 17;
  // The year gets four digits only when the first "y" begins a run of at least three, as in
  // "yyyy".
  const size_t first_y = setting.find('y');
  const bool four_digit_year = first_y != std::string_view::npos &&
                               setting.substr(first_y, 3) == "yyy";
  // The separator is the character just after the last "M", or "/" when there is no "M" or it ends
  // the text; "dd.MM.yy" gives ".".
  const size_t last_m = setting.rfind('M');
  const char separator = last_m != std::string_view::npos && last_m + 1 < setting.size()
                             ? setting[last_m + 1] : '/';
  CellWriter w(out);
  auto year = [&] {
    w.AddTwo(CellType::kYearDigit, '0', '0');
    if (four_digit_year) w.AddTwo(CellType::kYearDigit, '0', '0');
  };
  // Only the first occurrence of the letter is checked.
  auto doubled = [&](char letter) {
    const size_t at = setting.find(letter);
    return at != std::string_view::npos && at + 1 < setting.size() && setting[at + 1] == letter;
  };
  // The first character picks the order: "d" day-month-year, "y" year-month-day, anything else
  // month-day-year. Only a leading day or month follows the doubled-letter test, the others are
  // always zero-filled, so "M/d/yyyy" gives " 0/00/0000", ten cells.
  if (!setting.empty() && setting[0] == 'd') {
    w.AddTwo(CellType::kDayDigit, doubled('d') ? '0' : ' ', '0');
    w.Add(CellType::kSeparator, separator);
    w.AddTwo(CellType::kMonthDigit, '0', '0');
    w.Add(CellType::kSeparator, separator);
    year();
  } else if (!setting.empty() && setting[0] == 'y') {
    year();
    w.Add(CellType::kSeparator, separator);
    w.AddTwo(CellType::kMonthDigit, '0', '0');
    w.Add(CellType::kSeparator, separator);
    w.AddTwo(CellType::kDayDigit, '0', '0');
  } else {
    w.AddTwo(CellType::kMonthDigit, doubled('M') ? '0' : ' ', '0');
    w.Add(CellType::kSeparator, separator);
    w.AddTwo(CellType::kDayDigit, '0', '0');
    w.Add(CellType::kSeparator, separator);
    year();
  }
  Finish(out, w);
}

namespace {

bool IsElementLetter(char c) { return c == 'M' || c == 'd' || c == 'y'; }

// The first unquoted occurrence of `letter` at or after `from`, or npos.
size_t FindUnquoted(std::string_view s, char letter, size_t from) {
  // A quote starts a literal run that is skipped up to its closing quote; an unclosed quote ends
  // the search with npos.
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i] == '\'') {
      const size_t close = s.find('\'', i + 1);
      if (close == std::string_view::npos) return std::string_view::npos;
      i = close;
    } else if (s[i] == letter) {
      return i;
    }
  }
  return std::string_view::npos;
}

bool BuildLongDateFrom(std::string_view s, CompiledPicture* out) {
  *out = CompiledPicture();
  out->kind = PictureKind::kDate;
  out->klass = PictureClass::kDateTime;
  out->picture_number = 18;
  size_t i = 0;
  // A leading quoted literal is skipped first; then a run of exactly three or four "d" is taken as
  // the weekday and skipped as well.
  if (i < s.size() && s[i] == '\'') {
    const size_t close = s.find('\'', i + 1);
    i = close == std::string_view::npos ? s.size() : close + 1;
  }
  size_t ds = 0;
  while (i + ds < s.size() && s[i + ds] == 'd') ++ds;
  if (ds == 3 || ds == 4) i += ds;  // the weekday is not shown
  size_t start = std::string_view::npos;
  for (size_t j = i; j < s.size(); ++j) {
    if (s[j] == '\'') {
      const size_t close = s.find('\'', j + 1);
      if (close == std::string_view::npos) break;
      j = close;
    } else if (IsElementLetter(s[j])) {
      start = j;
      break;
    }
  }
  if (start == std::string_view::npos) return false;
  // The first unquoted element letter fixes the order; each element is then searched only after
  // the previous one, so one placed out of that order adds no cells, as the year in "MM yyyy dd"
  // (order month-day-year).
  const char* order = s[start] == 'y' ? "yMd" : s[start] == 'd' ? "dMy" : "Mdy";
  CellWriter w(out);
  size_t pos = start;
  for (const char* e = order; *e; ++e) {
    const size_t at = FindUnquoted(s, *e, pos);
    if (at == std::string_view::npos) continue;
    size_t run = 0;
    while (at + run < s.size() && s[at + run] == *e) ++run;
    switch (*e) {
      case 'y':
        // The year takes one digit cell per "y", at most four.
        for (size_t k = 0; k < run && k < 4; ++k) w.Add(CellType::kYearDigit, '0');
        break;
      case 'd':
        // The day is blank-filled unless written "dd"; a month "M" is blank-filled, "MM"
        // zero-filled, "MMM" three name cells and four or more twelve name cells.
        w.AddTwo(CellType::kDayDigit, run >= 2 ? '0' : ' ', '0');
        break;
      default:
        if (run == 1) {
          w.AddTwo(CellType::kMonthDigit, ' ', '0');
        } else if (run == 2) {
          w.AddTwo(CellType::kMonthDigit, '0', '0');
        } else {
          for (int k = 0; k < (run == 3 ? 3 : 12); ++k) w.Add(CellType::kMonthName, ' ');
        }
        break;
    }
    pos = at + run;
    // The text that follows the element becomes separator cells.
    if (pos < s.size() && s[pos] == ' ') {
      while (pos < s.size() && s[pos] == ' ') ++pos;
      // A run of blanks after an element becomes a single blank separator; then either a quoted
      // text is copied cell by cell or unquoted text up to the next quote or element letter.
      w.Add(CellType::kSeparator, ' ');
    }
    if (pos < s.size() && s[pos] == '\'') {
      ++pos;
      while (pos < s.size() && s[pos] != '\'') w.Add(CellType::kSeparator, s[pos++]);
      if (pos < s.size()) ++pos;
    } else {
      while (pos < s.size() && s[pos] != '\'' && !IsElementLetter(s[pos]))
        w.Add(CellType::kSeparator, s[pos++]);
    }
  }
  // Cells beyond the maximum width are dropped rather than making the layout unusable.
  out->width = uint8_t(w.count() > kMaxPictureWidth ? kMaxPictureWidth : w.count());
  return out->width != 0;
}

}  // namespace

void BuildLongDateLayout(std::string_view setting, CompiledPicture* out) {
  // A setting with no unquoted "M", "d" or "y" after the weekday falls back to this pattern:
  // twelve month-name cells, " ", two day digits, ", " and four year digits, 21 cells in all.
  if (!BuildLongDateFrom(setting, out)) BuildLongDateFrom("ddd', 'MMMM' 'dd', 'yyyy", out);
}

void BuildTimeLayout(bool with_seconds, bool twelve_hour, bool leading_zero, char separator,
                     CompiledPicture* out) {
  *out = CompiledPicture();
  out->kind = PictureKind::kTime;
  out->klass = PictureClass::kDateTime;
  out->picture_number = with_seconds ? 8 : 7;
  CellWriter w(out);
  // Hours are zero-filled only with leading_zero; the row is 5 cells (hour, separator, minutes), 8
  // with seconds, plus 3 for the " AM" cells of a twelve-hour clock.
  w.AddTwo(CellType::kHourDigit, leading_zero ? '0' : ' ', '0');
  w.Add(CellType::kSeparator, separator);
  w.AddTwo(CellType::kMinuteDigit, '0', '0');
  if (with_seconds) {
    w.Add(CellType::kSeparator, separator);
    w.AddTwo(CellType::kSecondDigit, '0', '0');
  }
  if (twelve_hour) {
    w.Add(CellType::kLiteral, ' ');
    w.Add(CellType::kAmPm, 'A');
    w.Add(CellType::kLiteral, 'M');
  }
  Finish(out, w);
}

}  // namespace tsl::format
