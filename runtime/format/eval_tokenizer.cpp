// The evaluator's tokenizer. Portable.
#include "runtime/format/eval_tokenizer.h"

#include <cfloat>
#include <charconv>
#include <cmath>

#include "runtime/format/eval_builtins.h"
#include "runtime/format/locale.h"

namespace tsl::format::eval_internal {

namespace {

// The length of the name at the start of `text`: name characters, then one suffix.
std::size_t NameLength(std::string_view text, std::size_t from) {
  // Scans name characters from `from`; one suffix character is taken only when at least one name
  // character came before it, so "Total$x" gives 6 ("Total$") while a lone "$" gives 0.
  std::size_t i = from;
  while (i < text.size() && IsNameChar(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && i > from && IsNameSuffix(static_cast<unsigned char>(text[i]))) ++i;
  return i - from;
}

// Only the first kMaxNameLength (99) characters are kept, so two long names that share those
// characters look up the same symbol.
std::string SignificantName(std::string_view name) {
  return std::string(name.substr(0, std::min(name.size(), kMaxNameLength)));
}

}  // namespace

// Letters are what the locale's case table calls letters.
bool IsNameLetter(unsigned char c) {
  // ASCII letters always count, whatever the locale table says; the locale can only add letters.
  return tsl::format::IsLetter(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Skips blanks and records the token's start offset; past the end the token stays kEnd. The first
// character picks the reader, and each reader leaves m_pos just past what it consumed.
Token Tokenizer::Next() {
  while (m_pos < m_text.size() && IsBlank(m_text[m_pos])) ++m_pos;
  Token t;
  t.pos = m_pos;
  if (m_pos >= m_text.size()) return t;
  unsigned char c = static_cast<unsigned char>(m_text[m_pos]);
  // A "?" starts a name only when a letter follows it; otherwise it falls through to the operator
  // switch and becomes kError.
  if (IsNameLetter(c) || c == '_' ||
      (c == '?' && m_pos + 1 < m_text.size() && IsNameLetter(static_cast<unsigned char>(m_text[m_pos + 1])))) {
    Name(t);
  } else if (IsDigit(c) || c == '.') {
    Number(t);
  } else if (c == '\'') {
    Quoted(t);
  } else if (c == '@') {
    Picture(t);
  } else {
    // Operators are one character each, so "<=" comes out as kLess followed by kEqual.
    ++m_pos;
    t.kind = Tok::kOp;
    switch (c) {
      case '^': t.op = OpCode::kPower; break;
      case '*': t.op = OpCode::kMultiply; break;
      case '/': t.op = OpCode::kDivide; break;
      case '%': t.op = OpCode::kModulus; break;
      case '+': t.op = OpCode::kAdd; break;
      case '-': t.op = OpCode::kSubtract; break;
      case '&': t.op = OpCode::kConcat; break;
      case '=': t.op = OpCode::kEqual; break;
      case '<': t.op = OpCode::kLess; break;
      case '>': t.op = OpCode::kGreater; break;
      case '~': t.op = OpCode::kNot; break;
      case ',': t.op = OpCode::kComma; break;
      case ':': t.op = OpCode::kColon; break;
      case '(': t.kind = Tok::kLParen; break;
      case ')': t.kind = Tok::kRParen; break;
      case '[': t.kind = Tok::kLBracket; break;
      case ']': t.kind = Tok::kRBracket; break;
      default: t.kind = Tok::kError; break;
    }
  }
  return t;
}

// The "?" prefix stays in the token text, and NameLength scans from just after it. An unbound name
// keeps its text; keywords come back as operator tokens, so "AND" is read like "&"-style
// operators.
void Tokenizer::Name(Token& t) {
  std::size_t start = m_pos;
  if (m_text[m_pos] == '?') ++m_pos;
  m_pos += NameLength(m_text, m_pos);
  t.text = SignificantName(m_text.substr(start, m_pos - start));
  const Symbol* sym = m_ctx.Lookup(t.text);
  if (!sym) {
    t.kind = Tok::kUnbound;
  } else if (sym->kind == SymbolKind::kKeyword) {
    t.kind = Tok::kOp;
    t.op = sym->op;
  } else {
    t.kind = Tok::kName;
    t.symbol = sym;
  }
}

// Digits and letters; a last "H", "O" or "B" makes a hexadecimal, octal or binary
// number when every digit before it fits; otherwise a decimal number with optional
// fraction and exponent.
void Tokenizer::Number(Token& t) {
  // The whole run of digits and letters is gathered first so that a radix letter at its end is
  // seen ("0FFH"). A single character never counts as a radix number, and a run starting with "."
  // is empty and goes to Decimal.
  std::size_t start = m_pos;
  std::size_t end = start;
  while (end < m_text.size() && (IsDigit(static_cast<unsigned char>(m_text[end])) ||
                                 IsNameLetter(static_cast<unsigned char>(m_text[end]))))
    ++end;
  if (end - start >= 2 && Radix(t, m_text.substr(start, end - start))) {
    m_pos = end;
    return;
  }
  Decimal(t);
}

bool Tokenizer::Radix(Token& t, std::string_view run) {
  // Clearing bit 0x20 folds an ASCII lower-case suffix to upper case, so "7fh" is hexadecimal like
  // "7FH".
  char last = static_cast<char>(run.back() & ~0x20);
  unsigned base = last == 'H' ? 16 : last == 'O' ? 8 : last == 'B' ? 2 : 0;
  if (!base) return false;
  std::string_view digits = run.substr(0, run.size() - 1);
  double value = 0;
  for (char ch : digits) {
    unsigned char u = static_cast<unsigned char>(ch);
    // Letters count from 10; any digit not below the base rejects the radix reading. For example
    // "19B" fails here, and Decimal then finds the letter "B" after "19" and gives kError.
    unsigned d = IsDigit(u) ? u - '0' : IsNameLetter(u) ? (u & ~0x20u) - 'A' + 10 : 99;
    if (d >= base) return false;
    value = value * base + d;
  }
  // The value is built in a double, so no digit count overflows. A value that fits goes out as a
  // long; otherwise it is a real. "FFFFFFFFH" (4294967295) becomes a real, and so does
  // "000000001H", because it has nine hexadecimal digits.
  std::size_t max_digits = base == 16 ? 8 : base == 8 ? 11 : 31;
  bool fits = digits.size() <= max_digits && value <= 2147483647.0 &&
              !(base == 8 && digits.size() == 11 && digits[0] > '3');
  if (fits) {
    t.kind = Tok::kLong;
    t.long_value = static_cast<std::int32_t>(value);
  } else {
    t.kind = Tok::kReal;
    t.real_value = value;
  }
  return true;
}

void Tokenizer::Decimal(Token& t) {
  // Holds the integer digits, the point and the fraction digits; the exponent is added later.
  std::string digits;  // the number in a form from_chars reads
  std::size_t i = m_pos;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < m_text.size() && IsDigit(static_cast<unsigned char>(m_text[i]))) {
    digits += m_text[i++];
    ++int_digits;
  }
  bool is_real = false;
  if (i < m_text.size() && m_text[i] == '.') {
    is_real = true;
    digits += m_text[i++];
    while (i < m_text.size() && IsDigit(static_cast<unsigned char>(m_text[i]))) {
      digits += m_text[i++];
      ++frac_digits;
    }
  }
  // A lone "." consumes itself and yields kError.
  if (int_digits + frac_digits == 0) {
    t.kind = Tok::kError;
    m_pos = i;
    return;
  }
  long exponent = 0;
  // The exponent is taken only when a digit follows the "E" and its optional sign. In "1e", the
  // "e" stays unread, and the malformed-number check below rejects it.
  if (i < m_text.size() && (m_text[i] == 'E' || m_text[i] == 'e')) {
    std::size_t j = i + 1;
    bool negative = false;
    if (j < m_text.size() && (m_text[j] == '+' || m_text[j] == '-')) negative = m_text[j++] == '-';
    if (j < m_text.size() && IsDigit(static_cast<unsigned char>(m_text[j]))) {
      while (j < m_text.size() && IsDigit(static_cast<unsigned char>(m_text[j]))) {
        // Accumulation stops growing at 100000, so the long cannot overflow; any exponent that
        // large saturates below.
        if (exponent < 100000) exponent = exponent * 10 + (m_text[j] - '0');
        ++j;
      }
      if (negative) exponent = -exponent;
      is_real = true;
      i = j;
    }
  }
  // Letters or digits right after the number make it malformed ("12abc").
  if (i < m_text.size() && (IsNameLetter(static_cast<unsigned char>(m_text[i])) || m_text[i] == '.')) {
    t.kind = Tok::kError;
    m_pos = i;
    return;
  }
  m_pos = i;
  // Without a point or exponent and with at most 10 digits, the text becomes a long when it is at
  // most 2147483647. "2147483648" and any 11-digit text, even "00000000001", become reals.
  if (!is_real && int_digits <= 10) {
    double v = 0;
    for (char ch : digits) v = v * 10 + (ch - '0');
    if (v <= 2147483647.0) {
      t.kind = Tok::kLong;
      t.long_value = static_cast<std::int32_t>(v);
      return;
    }
  }
  t.kind = Tok::kReal;
  // Exponents beyond ±400 saturate without parsing; nearer ones that still leave the double's
  // range go to DBL_MAX or 0 through from_chars' range error.
  if (exponent > 400) {
    t.real_value = DBL_MAX;
    return;
  }
  if (exponent < -400) {
    t.real_value = 0;
    return;
  }
  digits += 'e';
  digits += std::to_string(exponent);
  double v = 0;
  auto res = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // from_chars leaves v unchanged on result_out_of_range, so the saturated value has to be
  // assigned here.
  if (res.ec == std::errc::result_out_of_range) v = exponent > 0 ? DBL_MAX : 0.0;
  if (std::isinf(v)) v = DBL_MAX;
  t.real_value = v;
}

// Two quotes in a row stand for one quote, so 'it''s' reads as it's. An unterminated text moves to
// the end, so the next call returns kEnd.
void Tokenizer::Quoted(Token& t) {
  std::size_t i = m_pos + 1;
  std::string value;
  for (;;) {
    if (i >= m_text.size()) {  // unterminated
      t.kind = Tok::kError;
      m_pos = m_text.size();
      return;
    }
    if (m_text[i] == '\'') {
      if (i + 1 < m_text.size() && m_text[i + 1] == '\'') {
        value += '\'';
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    value += m_text[i++];
  }
  m_pos = i;
  t.kind = Tok::kText;
  t.text = std::move(value);
}

// "@" and the picture up to a blank, "," or ")" outside parentheses; @K and @P
// pictures run to their repeated kind letter; "~" quotes text in numeric pictures.
void Tokenizer::Picture(Token& t) {
  // The kind letter is folded to upper case. For @K and @P pictures, the scan runs to the next
  // occurrence of the same letter in either case and includes it: "@P###P" gives "P###P". Without
  // that letter, the picture runs to the end.
  std::size_t i = m_pos + 1;
  char kind = i < m_text.size() ? static_cast<char>(m_text[i] & ~0x20) : 0;
  if (kind == 'K' || kind == 'P') {
    std::size_t j = i + 1;
    while (j < m_text.size() && static_cast<char>(m_text[j] & ~0x20) != kind) ++j;
    i = j < m_text.size() ? j + 1 : j;
  } else {
    // Parentheses nest, so blanks and commas inside them belong to the picture. An unmatched ")"
    // ends the picture and stays in the text for the enclosing call.
    int depth = 0;
    bool numeric = kind == 'N' || kind == 'E';
    while (i < m_text.size()) {
      char ch = m_text[i];
      if (numeric && ch == '~') {
        std::size_t close = m_text.find('~', i + 1);
        // An unclosed "~" makes the rest of the text part of the picture.
        i = close == std::string_view::npos ? m_text.size() : close + 1;
        continue;
      }
      if (ch == '(') {
        ++depth;
      } else if (ch == ')') {
        if (depth == 0) break;
        --depth;
      } else if (depth == 0 && (ch == ' ' || ch == ',')) {
        break;
      }
      ++i;
    }
  }
  t.kind = Tok::kPicture;
  // The token text leaves out the "@". The terminating blank, comma or ")" is not consumed.
  t.text = std::string(m_text.substr(m_pos + 1, i - m_pos - 1));
  m_pos = i;
}

}  // namespace tsl::format::eval_internal
