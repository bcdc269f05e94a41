// Tokeniser of the window description source format. Portable.
#include "tools/wdc/source_lexer.h"

#include <cerrno>
#include <cstdlib>

namespace tsl::wdc {
namespace {

// A word may open with a letter, '_', '?' or '$', so a use name such as ?LOC:TEXT starts a word
// token rather than an error.
bool IsWordStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '?' || c == '$';
}
// After the first character, digits, ':' and '.' also continue a word. ?LOC:TEXT therefore stays
// one token, and Number uses this test to collect hex digits and exponent letters.
bool IsWordChar(char c) {
  return IsWordStart(c) || (c >= '0' && c <= '9') || c == ':' || c == '.';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Gives -1 for a character that is not a hex digit, so String can refuse a \x escape that lacks
// two digits.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Keeps m_line and m_column in step with m_pos: a newline moves to column 1 of the next line. At
// the end of input it does nothing, so calling it past the end is harmless.
void Lexer::Advance() {
  if (m_pos >= m_src.size()) return;
  if (m_src[m_pos] == '\n') {
    ++m_line;
    m_column = 1;
  } else {
    ++m_column;
  }
  ++m_pos;
}

// Skips blanks and '#' comments but not '\n', because a newline is itself a token that ends a
// field. The token is stamped with the position of its first character before any of it is
// consumed.
Token Lexer::Next() {
  for (;;) {
    const char c = Peek();
    if (c == ' ' || c == '\t' || c == '\r') {
      Advance();
    } else if (c == '#') {
      while (m_pos < m_src.size() && Peek() != '\n') Advance();
    } else {
      break;
    }
  }
  Token t;
  t.line = m_line;
  t.column = m_column;
  // At the end of input t keeps its default kind kEndOfFile, which is why repeated calls keep
  // returning kEndOfFile.
  if (m_pos >= m_src.size()) return t;
  const char c = Peek();
  // A newline and ';' both give kEnd, so "feq 5; text \"x\"" on one line is read as two fields.
  if (c == '\n' || c == ';') {
    Advance();
    t.kind = TokenKind::kEnd;
    return t;
  }
  if (c == '{' || c == '}') {
    Advance();
    t.kind = c == '{' ? TokenKind::kOpen : TokenKind::kClose;
    return t;
  }
  if (c == '"') return String(t);
  // A sign starts a number only when a digit or '.' follows: "-1" and "+.5" go to Number, while a
  // lone '-' falls through to the error branch.
  if (IsDigit(c) || ((c == '-' || c == '+') && (IsDigit(Peek(1)) || Peek(1) == '.'))) return Number(t);
  if (IsWordStart(c)) {
    t.kind = TokenKind::kWord;
    // A word longer than kMaxStringBytes is cut there, and its remaining characters begin the next
    // token.
    while (IsWordChar(Peek()) && t.text.size() < kMaxStringBytes) {
      t.text.push_back(Peek());
      Advance();
    }
    return t;
  }
  // Any other character becomes kError and is consumed, so the caller can go on lexing. A
  // printable one is quoted in the message, as in "unexpected character '@'".
  t.kind = TokenKind::kError;
  t.text = "unexpected character";
  if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f)
    t.text += std::string(" '") + c + "'";
  Advance();
  return t;
}

// number -> ['-'|'+'] (digits ['.' digits] [exponent] | '0x' hexdigits)
Token Lexer::Number(Token t) {
  // Collects at most 64 characters greedily and parses them afterwards; any character the parser
  // does not use turns the whole text into a "bad number" error.
  std::string text;
  while (m_pos < m_src.size() && text.size() < 64) {
    const char c = Peek();
    // A sign inside a number is taken only right after 'e' or 'E' in decimal text: "1e-3"
    // continues, but in "0x1E-2" the '-' ends the number because the text holds "0x".
    const bool exponent_sign =
        (c == '-' || c == '+') && !text.empty() && (text.back() == 'e' || text.back() == 'E') &&
        text.find("0x") == std::string::npos && text.find("0X") == std::string::npos;
    // IsWordChar admits letters, so "12ab" is gathered whole and then refused by the end check,
    // instead of being split into a number and a word.
    if (IsDigit(c) || IsWordChar(c) || (c == '-' && text.empty()) || (c == '+' && text.empty()) ||
        exponent_sign) {
      text.push_back(c);
      Advance();
    } else {
      break;
    }
  }
  t.kind = TokenKind::kNumber;
  const char* begin = text.c_str();
  // text is not empty here: Next calls Number only on a digit, or on a sign followed by a digit or
  // '.', and the first loop pass accepts that character.
  const bool negative = text[0] == '-';
  const char* digits = begin + ((text[0] == '-' || text[0] == '+') ? 1 : 0);
  const bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
  char* end = nullptr;
  errno = 0;
  if (hex) {
    // A bare "0x" is refused by the digits[2] check, and values above 0xFFFFFFFF are refused too.
    // A leading '-' negates the value, so "-0x10" gives -16.
    const unsigned long long v = std::strtoull(digits + 2, &end, 16);
    if (digits[2] == '\0' || *end != '\0' || errno == ERANGE || v > 0xFFFFFFFFull) {
      t.kind = TokenKind::kError;
      t.text = "bad number '" + text + "'";
      return t;
    }
    t.integer = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    t.real = static_cast<double>(t.integer);
    return t;
  }
  // Hex is handled first because hex digits include 'e' and 'E'. In decimal text, any '.', 'e' or
  // 'E' makes the token real, so "1e3" becomes 1000.0 with is_real set.
  if (text.find_first_of(".eE") != std::string::npos) {
    t.real = std::strtod(begin, &end);
    if (*end != '\0' || errno == ERANGE) {
      t.kind = TokenKind::kError;
      t.text = "bad number '" + text + "'";
      return t;
    }
    t.is_real = true;
    return t;
  }
  // Decimal integers may lie anywhere from -0x80000000 to 0xFFFFFFFF, covering both signed and
  // unsigned 32-bit fields. "timer 4294967296" therefore gives "bad number".
  const long long v = std::strtoll(begin, &end, 10);
  if (*end != '\0' || errno == ERANGE || v > 0xFFFFFFFFll || v < -0x80000000ll) {
    t.kind = TokenKind::kError;
    t.text = "bad number '" + text + "'";
    return t;
  }
  t.integer = v;
  t.real = static_cast<double>(v);
  return t;
}

// string -> '"' { char | escape } '"'
Token Lexer::String(Token t) {
  Advance();  // opening quote
  t.kind = TokenKind::kString;
  for (;;) {
    // A string cannot run past the line end or the end of input.
    if (m_pos >= m_src.size() || Peek() == '\n') {
      t.kind = TokenKind::kError;
      t.text = "string without closing quote";
      return t;
    }
    // After the length error the rest of the string, up to and including its closing quote, is
    // skipped. The next token then starts after the string rather than inside it.
    if (t.text.size() >= kMaxStringBytes) {
      t.kind = TokenKind::kError;
      t.text = "string longer than 65535 bytes";
      while (m_pos < m_src.size() && Peek() != '"' && Peek() != '\n') Advance();
      if (Peek() == '"') Advance();
      return t;
    }
    char c = Peek();
    Advance();
    if (c == '"') return t;
    // A raw NUL is reported the same way as the escape \x00 further down; the rest of the string
    // is skipped as in the length case.
    if (c == '\0') {
      // The description keeps strings NUL-terminated: a raw NUL would cut the text short.
      t.kind = TokenKind::kError;
      t.text = "strings cannot hold a NUL byte";
      while (m_pos < m_src.size() && Peek() != '"' && Peek() != '\n') Advance();
      if (Peek() == '"') Advance();
      return t;
    }
    if (c != '\\') {
      t.text.push_back(c);
      continue;
    }
    const char e = Peek();
    Advance();
    switch (e) {
      case '"': t.text.push_back('"'); break;
      case '\\': t.text.push_back('\\'); break;
      case 'n': t.text.push_back('\n'); break;
      case 'r': t.text.push_back('\r'); break;
      case 't': t.text.push_back('\t'); break;
      case 'x': {
        const int hi = HexValue(Peek());
        // The second digit is read only when the first is valid. Neither digit is consumed unless
        // both are hex digits.
        const int lo = hi < 0 ? -1 : HexValue(Peek(1));
        if (lo < 0) {
          t.kind = TokenKind::kError;
          t.text = "\\x needs two hex digits";
          return t;
        }
        Advance();
        Advance();
        if (hi == 0 && lo == 0) {
          t.kind = TokenKind::kError;
          t.text = "strings cannot hold a NUL byte";
          return t;
        }
        // For example "\x41" gives hi 4 and lo 1, so 4*16+1 = 65 is stored.
        t.text.push_back(static_cast<char>(hi * 16 + lo));
        break;
      }
      default:
        t.kind = TokenKind::kError;
        t.text = "unknown escape in string";
        return t;
    }
  }
}

// Produces text that String reads back to the same bytes. Bytes below 0x20 or from 0x7f up become
// \x with two upper-case digits, so byte 0xE9 is written \xE9.
std::string QuoteString(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c >= 0x7f) {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
  return out;
}

bool IsBareName(std::string_view text) {
  // Needs a '?' plus at least one more character, and every character must be a word character so
  // the lexer reads the text back as a single kWord. A lone "?" fails.
  if (text.size() < 2 || text[0] != '?') return false;
  for (char c : text)
    if (!IsWordChar(c)) return false;
  return true;
}

}  // namespace tsl::wdc
