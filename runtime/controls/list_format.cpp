// The list format language: one recursive-descent reader that validates and parses, and
// the printer. Portable.
#include "runtime/controls/list_format.h"

#include <algorithm>
#include <cstdio>

namespace tsl::controls {
namespace {

// A letter's index here is its Align value and its flag bits: L 0, R 1, C 2, D 3.
constexpr char kAlignLetters[] = "LRCD";
// Ten decimal digits are enough for UINT32_MAX, the largest value Number keeps; eight hex digits
// fill 32 bits.
constexpr int kMaxDecimalDigits = 10;
constexpr int kMaxHexDigits = 8;

// The flag of each single-letter option.
struct LetterOption {
  char letter;
  uint32_t flag;
};
// Symbols are matched as typed, and letters after upper-casing; 'J' sets both the icon and the
// transparent bit.
constexpr LetterOption kLetterOptions[] = {
    {'*', kColumnRowColours}, {'F', kColumnFixed},       {'M', kColumnResizable},
    {'_', kColumnUnderline},  {'|', kColumnRightBorder}, {'I', kColumnIcon},
    {'J', kColumnIcon | kColumnTransparent},             {'Y', kColumnCellStyle},
    {'P', kColumnCellTip},    {'?', kColumnLocator},     {'/', kColumnNewLine},
};

struct TreeOption {
  char letter;
  uint32_t flag;
};
constexpr TreeOption kTreeOptions[] = {
    {'1', kTreeOffset1}, {'B', kTreeNoButtons}, {'I', kTreeIndent},
    {'L', kTreeNoLines}, {'R', kTreeNoRoot},
};
// The printer writes the "(...)" after "T" only when one of these bits is set.
constexpr uint32_t kTreeOptionMask =
    kTreeOffset1 | kTreeNoButtons | kTreeIndent | kTreeNoLines | kTreeNoRoot;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
// Expects a hex digit; OR-ing 0x20 lower-cases 'A'..'F', so both cases give 10..15.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}
// Clearing bit 0x20 upper-cases letters, so 'r' and 'R' both give 1; any other character gives -1.
int AlignIndex(char c) {
  for (int i = 0; i < 4; ++i)
    if (kAlignLetters[i] == (c & ~0x20)) return i;
  return -1;
}

// One pass over the text with the cursor m_pos; the first failure stores its position in m_error
// and every caller returns false at once, so later steps never overwrite it.
class Reader {
 public:
  explicit Reader(std::string_view text) : m_text(text) {}

  // format -> { column | group }
  bool Format(ListFormat* out) {
    // A text over the limit is refused before reading, with error kMaxFormatLength + 1.
    if (m_text.size() > kMaxFormatLength) return Fail(kMaxFormatLength);
    // Each turn reads a whole group or column or returns false, so the loop always advances or
    // stops.
    while (m_pos < m_text.size()) {
      if (Peek() == '[') {
        if (!Group(out)) return false;
      } else if (!Column(out, -1)) {
        return false;
      }
    }
    return true;
  }

  size_t error() const { return m_error; }

 private:
  // Past the end this returns '\0', which matches no digit, letter or bracket, so checks need no
  // bounds test.
  char Peek(size_t ahead = 0) const {
    return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
  }
  bool AtEnd(size_t ahead = 0) const { return m_pos + ahead >= m_text.size(); }
  bool Fail() { return Fail(m_pos); }
  // Positions are stored 1-based so that 0 keeps meaning no error; a failure at the end reports
  // the length + 1.
  bool Fail(size_t at) {
    m_error = at + 1;
    return false;
  }
  bool Expect(char c) {
    if (AtEnd() || Peek() != c) return Fail();
    ++m_pos;
    return true;
  }

  // colour -> number | hex-digit { hex-digit } "H"
  // Only colours take hexadecimal: elsewhere "20CH(12)" is a centred column of width 20
  // with a header height, not the number 0x20C.
  bool Colour(int32_t* value) {
    // Hex digits are scanned ahead without moving the cursor; they count as a colour only when an
    // "H" follows. "12" without "H" is read again below as decimal 12.
    size_t end = m_pos;
    while (end < m_text.size() && IsHexDigit(m_text[end])) ++end;
    if (end > m_pos && end < m_text.size() && (m_text[end] == 'H' || m_text[end] == 'h')) {
      size_t first = m_pos;
      while (first + 1 < end && m_text[first] == '0') ++first;
      // A ninth significant digit fails at that digit.
      if (end - first > size_t(kMaxHexDigits)) return Fail(first + kMaxHexDigits);
      uint32_t v = 0;
      for (size_t i = first; i < end; ++i) v = (v << 4) | uint32_t(HexValue(m_text[i]));
      *value = int32_t(v);
      m_pos = end + 1;
      return true;
    }
    // Colours without "H" are signed decimals, so "-1" reads as kNoColour.
    return Number(value, true);
  }

  // number -> [ "+" | "-" ] digit { digit }
  bool Number(int32_t* value, bool allow_sign) {
    bool negative = false;
    if (allow_sign && (Peek() == '-' || Peek() == '+')) {
      negative = Peek() == '-';
      ++m_pos;
    }
    if (!IsDigit(Peek())) return Fail();
    int64_t v = 0;
    int digits = 0;
    while (IsDigit(Peek())) {
      // An eleventh digit fails where it stands, before its value is added.
      if (++digits > kMaxDecimalDigits) return Fail();
      v = v * 10 + (Peek() - '0');
      ++m_pos;
    }
    // Values up to UINT32_MAX are kept and wrap into int32_t: "4294967295" is stored as -1 and
    // "-5" as -5.
    if (v > int64_t(UINT32_MAX)) return Fail(m_pos - 1);
    *value = int32_t(uint32_t(negative ? -v : v));
    return true;
  }

  // "(" number ")"
  bool Bracketed(int32_t* value, bool allow_sign) {
    return Expect('(') && Number(value, allow_sign) && Expect(')');
  }
  // "(" colour ")"
  bool BracketedColour(int32_t* value) { return Expect('(') && Colour(value) && Expect(')'); }

  // column -> width align [ "(" offset ")" ] { modifier }
  bool Column(ListFormat* out, int group) {
    // A column past kMaxColumns fails at the position where it would start.
    if (out->columns.size() >= kMaxColumns) return Fail();
    ListColumn c;
    c.group = group;
    // Widths take no sign; a non-digit here fails at that character.
    if (!Number(&c.width, false)) return false;
    const int align = AlignIndex(Peek());
    if (AtEnd() || align < 0) return Fail();
    ++m_pos;
    // The column's alignment is copied into the header alignment bits as well: "R" (1) gives flags
    // 0x5, until a header with its own alignment letter replaces bits 0x0C.
    c.flags = uint32_t(align) | uint32_t(align) << 2;
    if (Peek() == '(') {
      if (!Bracketed(&c.offset, true)) return false;
      c.has_offset = true;
    }
    if (!Modifiers(&c)) return false;
    out->columns.push_back(std::move(c));
    return true;
  }

  // group -> "[" column { column } "]" [ "(" offset ")" ] { modifier }
  bool Group(ListFormat* out) {
    // The caller has already seen the "[". The group's index is taken before it is appended, so
    // its columns can store it as their group.
    ++m_pos;  // "["
    ListGroup g;
    const int index = int(out->groups.size());
    g.first_column = int(out->columns.size());
    // The do-while asks for at least one column, so "[]" fails inside Column at the "]".
    do {
      if (Peek() == '[') return Fail();  // groups do not nest
      if (!Column(out, index)) return false;
    } while (!AtEnd() && Peek() != ']');
    if (!Expect(']')) return false;
    g.column_count = int(out->columns.size()) - g.first_column;
    if (Peek() == '(') {
      if (!Bracketed(&g.offset, true)) return false;
      g.has_offset = true;
    }
    if (!Modifiers(&g)) return false;
    out->groups.push_back(std::move(g));
    return true;
  }

  // The text up to the closing `quote`; a doubled quote stands for one when `doubled`.
  bool Quoted(char quote, bool doubled, std::string* text) {
    // With doubling, 'it''s' gives it's; a text with no closing quote fails with the length + 1.
    text->clear();
    for (;;) {
      if (AtEnd()) return Fail();
      const char c = m_text[m_pos++];
      if (c != quote) {
        *text += c;
      } else if (doubled && Peek() == quote) {
        *text += quote;
        ++m_pos;
      } else {
        return true;
      }
    }
  }

  // "@" picture "@": pattern and key-in pictures may hold "@" between their end letters.
  bool Picture(ListPart* p) {
    const size_t start = m_pos;  // after the opening "@"
    size_t end = std::string_view::npos;
    const char kind = Peek();
    // Pattern and key-in pictures end only at their kind letter, in the same case, followed by an
    // optional "B" and "@", so "@P<@>P@" keeps the inner "@" and stores "@P<@>P".
    if ((kind | 0x20) == 'p' || (kind | 0x20) == 'k') {
      for (size_t i = start + 1; i < m_text.size(); ++i) {
        if (m_text[i] != kind) continue;
        size_t after = i + 1;
        if (after < m_text.size() && (m_text[after] | 0x20) == 'b') ++after;
        if (after < m_text.size() && m_text[after] == '@') {
          end = after;
          break;
        }
      }
    }
    // Other pictures, and those with no such ending, stop at the next "@".
    if (end == std::string_view::npos) end = m_text.find('@', start);
    if (end == std::string_view::npos) return Fail(m_text.size());
    // Stored with its leading "@" but without the closing one, which the printer adds back.
    p->picture = "@" + std::string(m_text.substr(start, end - start));
    m_pos = end + 1;
    return true;
  }

  // "~" text "~" [ align [ "(" offset ")" ] ]
  bool Header(ListPart* p) {
    // Headers do not double their "~", so a header text cannot hold one.
    if (!Quoted('~', false, &p->header)) return false;
    p->has_header = true;
    // An align letter right after the header is always taken as the header's alignment and changes
    // only bits 0x0C.
    const int align = AlignIndex(Peek());
    if (!AtEnd() && align >= 0) {
      ++m_pos;
      p->flags = (p->flags & ~kHeaderAlignMask) | uint32_t(align) << 2;
      p->header_align_given = true;
      if (Peek() == '(') {
        if (!Bracketed(&p->header_offset, true)) return false;
        p->has_header_offset = true;
      }
    }
    return true;
  }

  // "E(" colour { "," colour } ")" with at most four colours
  bool Colours(ListPart* p) {
    // A second "E" fails at the "E" itself, which Modifiers has already passed.
    if (p->has_colours) return Fail(m_pos - 1);
    if (!Expect('(')) return false;
    // A fifth colour fails where it starts; colours not given stay kNoColour.
    for (int i = 0;; ++i) {
      if (i == 4) return Fail();
      if (!Colour(&p->colours[i])) return false;
      if (Peek() == ',') {
        ++m_pos;
        continue;
      }
      break;
    }
    p->has_colours = true;
    return Expect(')');
  }

  // "T" [ "(" tree-option { tree-option } ")" ]
  bool Tree(ListPart* p) {
    p->flags |= kColumnTree;
    if (Peek() != '(') return true;
    ++m_pos;
    // "T()" fails; "T" with no bracket only sets the tree flag.
    if (Peek() == ')') return Fail();
    while (!AtEnd() && Peek() != ')') {
      // Letters are upper-cased so "t(bl)" works; '1' is compared as it is.
      const char c = IsLetterOption(Peek()) ? char(Peek() & ~0x20) : Peek();
      bool known = false;
      for (const TreeOption& o : kTreeOptions)
        if (o.letter == c) {
          p->flags |= o.flag;
          known = true;
        }
      if (!known) return Fail();
      ++m_pos;
    }
    return Expect(')');
  }

  // { modifier }
  bool Modifiers(ListPart* p) {
    // Reading stops without error at "[", "]", a digit (the next column's width) or the end, so no
    // modifier can start with a digit.
    while (!AtEnd()) {
      const char c = Peek();
      const char upper = char(c & ~0x20);
      if (c == '[' || c == ']' || IsDigit(c)) return true;  // the next column or group
      ++m_pos;
      bool letter = false;
      // The single-letter table is checked first, so its characters never reach the switch below.
      for (const LetterOption& o : kLetterOptions)
        if (o.letter == (IsLetterOption(c) ? upper : c)) {
          p->flags |= o.flag;
          letter = true;
        }
      if (letter) continue;
      switch (IsLetterOption(c) ? upper : c) {
        case '#':
          // "#0#" is accepted but leaves field 0, the same as no field given.
          if (!Number(&p->field, false) || !Expect('#')) return false;
          break;
        case '@':
          if (!Picture(p)) return false;
          break;
        case '~':
          if (!Header(p)) return false;
          break;
        case 'B':
          // A second bar colour fails at the "B".
          if (p->has_bar_colour) return Fail(m_pos - 1);
          if (!BracketedColour(&p->bar_colour)) return false;
          p->has_bar_colour = true;
          break;
        case 'E':
          if (!Colours(p)) return false;
          break;
        case 'S':
          p->flags |= kColumnScroll;
          if (Peek() == '(') {
            if (!Bracketed(&p->scroll_width, false)) return false;
            p->has_scroll_width = true;
          }
          break;
        case 'H':
          // "H" followed by "B" or "T" (either case) is a header colour; otherwise a bracketed
          // height must follow, so "HX" fails at the "X".
          if ((Peek() & ~0x20) == 'B' || (Peek() & ~0x20) == 'T') {
            const bool text = (Peek() & ~0x20) == 'T';
            ++m_pos;
            if (!BracketedColour(text ? &p->header_text_colour : &p->header_background_colour))
              return false;
          } else {
            if (!Bracketed(&p->header_height, false)) return false;
            p->flags |= kColumnHeaderHeight;
          }
          break;
        case 'T':
          if (!Tree(p)) return false;
          break;
        case 'Z':
          if (!Bracketed(&p->style, true)) return false;
          p->has_style = true;
          break;
        case 'Q':
          // Either quote may open the tip; inside it that quote is doubled, while the printer
          // always writes single quotes.
          if (Peek() != '\'' && Peek() != '"') return Fail();
          {
            const char quote = Peek();
            ++m_pos;
            if (!Quoted(quote, true, &p->tip)) return false;
          }
          p->flags |= kColumnTip;
          break;
        default:
          // Any other character fails at its own position.
          return Fail(m_pos - 1);
      }
    }
    return true;
  }

  static bool IsLetterOption(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

  std::string_view m_text;
  size_t m_pos = 0;
  size_t m_error = 0;
};

// The fields each column takes: its own, then the extra fields its options read.
int ExtraFields(uint32_t flags) {
  int n = 0;
  if (flags & kColumnRowColours) n += 4;
  if (flags & kColumnIcon) n += 1;
  if (flags & kColumnTree) n += 1;
  if (flags & kColumnCellStyle) n += 1;
  if (flags & kColumnCellTip) n += 1;
  return n;
}

// Example: "20L*" then "30L" gives the first column field 1 and the second field 1 + 1 + 4 = 6; a
// "#3#" column makes the next one field 4.
void ResolveFields(ListFormat* f) {
  int32_t next = 1;
  for (ListColumn& c : f->columns) {
    c.source_field = c.field > 0 ? c.field : next;
    next = c.source_field + 1 + ExtraFields(c.flags);
  }
}

void AppendNumber(std::string* out, int32_t v) {
  // Sixteen bytes hold any int32_t in decimal, "-2147483648" included.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d", int(v));
  *out += buffer;
}

void AppendColour(std::string* out, int32_t v) {
  // System colours (bit 31) read best in hexadecimal; a leading digit keeps them numbers.
  if (v >= -1) return AppendNumber(out, v);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0%XH", unsigned(v));
  *out += buffer;
}

void AppendBracketed(std::string* out, const char* prefix, int32_t v) {
  *out += prefix;
  *out += '(';
  AppendNumber(out, v);
  *out += ')';
}

void AppendBracketedColour(std::string* out, const char* prefix, int32_t v) {
  *out += prefix;
  *out += '(';
  AppendColour(out, v);
  *out += ')';
}

void AppendQuoted(std::string* out, std::string_view text) {
  *out += "Q'";
  for (char c : text) {
    // Single quotes are doubled to match the doubled reading in Quoted.
    if (c == '\'') *out += '\'';
    *out += c;
  }
  *out += '\'';
}

// The reader takes modifiers in any order while this writes them in one fixed order, so printing a
// parse of its own output gives the same text.
void PrintPart(const ListPart& p, std::string* out) {
  if (p.field > 0) {
    *out += '#';
    AppendNumber(out, p.field);
    *out += '#';
  }
  if (p.flags & kColumnRightBorder) *out += '|';
  if (p.flags & kColumnResizable) *out += 'M';
  if (p.flags & kColumnFixed) *out += 'F';
  if (p.flags & kColumnUnderline) *out += '_';
  if (p.flags & kColumnRowColours) *out += '*';
  if (p.has_header) {
    *out += '~';
    *out += p.header;
    *out += '~';
    // The align letter is written only when one was given; otherwise the header bits came from the
    // column's alignment and are rebuilt from it.
    if (p.header_align_given) {
      *out += kAlignLetters[(p.flags & kHeaderAlignMask) >> 2];
      if (p.has_header_offset) AppendBracketed(out, "", p.header_offset);
    }
  }
  if (!p.picture.empty()) *out += p.picture + "@";
  if (p.flags & kColumnScroll) {
    *out += 'S';
    if (p.has_scroll_width) AppendBracketed(out, "", p.scroll_width);
  }
  if (p.flags & kColumnHeaderHeight) AppendBracketed(out, "H", p.header_height);
  if (p.header_background_colour != kNoColour) AppendBracketedColour(out, "HB", p.header_background_colour);
  if (p.header_text_colour != kNoColour) AppendBracketedColour(out, "HT", p.header_text_colour);
  // "J" already sets the icon bit on reading, so the else keeps "I" from being written as well.
  if (p.flags & kColumnTransparent) *out += 'J';
  else if (p.flags & kColumnIcon) *out += 'I';
  if (p.flags & kColumnTree) {
    *out += 'T';
    if (p.flags & kTreeOptionMask) {
      *out += '(';
      for (const TreeOption& o : kTreeOptions)
        if (p.flags & o.flag) *out += o.letter;
      *out += ')';
    }
  }
  if (p.flags & kColumnCellStyle) *out += 'Y';
  if (p.flags & kColumnCellTip) *out += 'P';
  if (p.has_style) AppendBracketed(out, "Z", p.style);
  if (p.flags & kColumnTip) AppendQuoted(out, p.tip);
  if (p.has_colours) {
    // Trailing kNoColour entries are dropped but one is always kept: colours 5, -1, -1, -1 print
    // as "E(5)".
    int n = 4;
    while (n > 1 && p.colours[n - 1] == kNoColour) --n;
    *out += "E(";
    for (int i = 0; i < n; ++i) {
      if (i) *out += ',';
      AppendColour(out, p.colours[i]);
    }
    *out += ')';
  }
  if (p.has_bar_colour) AppendBracketedColour(out, "B", p.bar_colour);
  // kColumnNewLine holds two bits, and "/" is written only when both are set.
  if ((p.flags & kColumnNewLine) == kColumnNewLine) *out += '/';
  if (p.flags & kColumnLocator) *out += '?';
}

void PrintColumn(const ListColumn& c, std::string* out) {
  AppendNumber(out, c.width);
  *out += kAlignLetters[c.flags & kColumnAlignMask];
  if (c.has_offset) AppendBracketed(out, "", c.offset);
  PrintPart(c, out);
}

}  // namespace

int ListPart::header_lines() const {
  if (!has_header) return 0;
  // One line plus one per line feed: "a\nb" gives 2.
  return 1 + int(std::count(header.begin(), header.end(), '\n'));
}

bool ListPart::operator==(const ListPart& o) const {
  return flags == o.flags && has_offset == o.has_offset && offset == o.offset &&
         field == o.field && picture == o.picture && has_header == o.has_header &&
         header == o.header && header_align_given == o.header_align_given &&
         has_header_offset == o.has_header_offset && header_offset == o.header_offset &&
         has_colours == o.has_colours && std::equal(colours, colours + 4, o.colours) &&
         has_bar_colour == o.has_bar_colour && bar_colour == o.bar_colour &&
         header_text_colour == o.header_text_colour &&
         header_background_colour == o.header_background_colour &&
         header_height == o.header_height && has_scroll_width == o.has_scroll_width &&
         scroll_width == o.scroll_width && has_style == o.has_style && style == o.style &&
         tip == o.tip;
}

bool ListColumn::operator==(const ListColumn& o) const {
  return ListPart::operator==(o) && width == o.width && source_field == o.source_field &&
         group == o.group;
}

bool ListGroup::operator==(const ListGroup& o) const {
  return ListPart::operator==(o) && first_column == o.first_column &&
         column_count == o.column_count;
}

bool ListFormat::operator==(const ListFormat& o) const {
  return columns == o.columns && groups == o.groups;
}

size_t ValidateListFormat(std::string_view text) {
  ListFormat scratch;
  Reader reader(text);
  // Parses into a throwaway format; fields are not resolved since only the error position is
  // returned.
  return reader.Format(&scratch) ? 0 : reader.error();
}

bool ParseListFormat(std::string_view text, ListFormat* out) {
  *out = ListFormat();
  Reader reader(text);
  if (!reader.Format(out)) {
    *out = ListFormat();
    return false;
  }
  // Source fields are assigned only after the whole text has been read, since each one follows
  // from the columns before it.
  ResolveFields(out);
  return true;
}

std::string PrintListFormat(const ListFormat& format) {
  std::string out;
  for (size_t i = 0; i < format.columns.size(); ++i) {
    const ListColumn& c = format.columns[i];
    // A group index outside groups is printed as if the column were in no group.
    const bool opens = c.group >= 0 && size_t(c.group) < format.groups.size() &&
                       format.groups[size_t(c.group)].first_column == int(i);
    if (opens) out += '[';
    PrintColumn(c, &out);
    if (c.group >= 0 && size_t(c.group) < format.groups.size()) {
      const ListGroup& grp = format.groups[size_t(c.group)];
      // After the group's last column come the "]", the group's offset and its modifiers, the same
      // order Group reads them in.
      if (grp.first_column + grp.column_count - 1 == int(i)) {
        out += ']';
        if (grp.has_offset) AppendBracketed(&out, "", grp.offset);
        PrintPart(grp, &out);
      }
    }
  }
  return out;
}

// Each column is left-aligned with no options, so fields run 1, 2, 3 in column order.
ListFormat DefaultListFormat(const std::vector<int32_t>& field_widths) {
  ListFormat f;
  for (int32_t w : field_widths) {
    ListColumn c;
    c.width = w;
    f.columns.push_back(std::move(c));
  }
  ResolveFields(&f);
  return f;
}

}  // namespace tsl::controls
