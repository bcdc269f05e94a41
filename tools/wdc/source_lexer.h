// Tokens of the window description source format. Portable.
//
// The format is line based: a field is a keyword followed by its values up to the end of
// the line (or a ';'); records nest with braces. Comments run from '#' to the line end.
// Strings are double-quoted with the escapes \" \\ \n \r \t and \xHH.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tsl::wdc {

inline constexpr std::size_t kMaxSourceBytes = 4u << 20;
inline constexpr std::size_t kMaxStringBytes = 65535;

enum class TokenKind { kWord, kNumber, kString, kOpen, kClose, kEnd, kEndOfFile, kError };

struct Token {
  TokenKind kind = TokenKind::kEndOfFile;
  int line = 1;
  int column = 1;
  std::string text;      // word, string contents (unescaped) or error message
  bool is_real = false;  // number with a fraction or exponent
  std::int64_t integer = 0;
  double real = 0;
};

class Lexer {
 public:
  explicit Lexer(std::string_view source) : m_src(source) {}
  // The next token; after kEndOfFile it keeps returning kEndOfFile.
  Token Next();

 private:
  char Peek(std::size_t ahead = 0) const {
    return m_pos + ahead < m_src.size() ? m_src[m_pos + ahead] : '\0';
  }
  void Advance();
  Token Number(Token t);
  Token String(Token t);

  std::string_view m_src;
  std::size_t m_pos = 0;
  int m_line = 1;
  int m_column = 1;
};

// The source form of a string: quoted, with escapes for quotes, backslashes and bytes
// outside printable ASCII.
std::string QuoteString(std::string_view text);
// Whether text can be written as a bare word (a use name such as ?LOC:TEXT).
bool IsBareName(std::string_view text);

}  // namespace tsl::wdc
