// The evaluator's tokens: names as BIND and the parser read them, numbers in their
// radixes, quoted texts and pictures. Portable; private to the evaluator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/format/evaluator.h"

namespace tsl::format::eval_internal {

// Name characters: letters (as the locale's case table calls letters), digits, "_" and
// ":", then at most one suffix "#", "$" or quote.
bool IsNameLetter(unsigned char c);
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsNameChar(unsigned char c) { return IsNameLetter(c) || IsDigit(c) || c == '_' || c == ':'; }
inline bool IsNameSuffix(unsigned char c) { return c == '#' || c == '$' || c == '\''; }

enum class Tok : std::uint8_t {
  kEnd, kLong, kReal, kText, kPicture, kName, kUnbound, kOp, kLParen, kRParen, kLBracket,
  kRBracket, kError,
};

struct Token {
  Tok kind = Tok::kEnd;
  std::size_t pos = 0;
  OpCode op = OpCode::kNone;
  std::int32_t long_value = 0;
  double real_value = 0;
  std::string text;
  const Symbol* symbol = nullptr;
};

// Reads the tokens of one text; names are looked up in the context as they are read.
class Tokenizer {
 public:
  Tokenizer(std::string_view text, const EvalContext& ctx) : m_text(text), m_ctx(ctx) {}

  std::size_t Offset() const { return m_pos; }
  std::string_view Text() const { return m_text; }
  void Seek(std::size_t pos) { m_pos = pos; }

  Token Next();

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  void Name(Token& t);
  void Number(Token& t);
  bool Radix(Token& t, std::string_view run);
  void Decimal(Token& t);
  void Quoted(Token& t);
  void Picture(Token& t);

  std::string_view m_text;
  const EvalContext& m_ctx;
  std::size_t m_pos = 0;
};

}  // namespace tsl::format::eval_internal
