// The evaluator's contexts and scopes, its tokenizer and parser, and the simplification
// of constant subtrees. Portable.
#include "runtime/format/evaluator.h"

#include "runtime/core/thread_end.h"
#include "runtime/format/eval_builtins.h"
#include "runtime/format/locale.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <atomic>
#include <map>

namespace tsl::format {

// Scopes order their names by the runtime's collation.
struct NameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return CompareNames(a, b) < 0; }
};

class Scope {
 public:
  explicit Scope(bool hides) : m_hides(hides) {}
  bool Hides() const { return m_hides; }
  const Symbol* Find(std::string_view name) const {
    auto it = m_symbols.find(name);
    return it == m_symbols.end() ? nullptr : &it->second;
  }
  void Put(Symbol symbol) {
    std::string key = symbol.name;
    m_symbols.insert_or_assign(std::move(key), std::move(symbol));
  }
  bool Remove(std::string_view name) {
    auto it = m_symbols.find(name);
    if (it == m_symbols.end()) return false;
    m_symbols.erase(it);
    return true;
  }

 private:
  std::map<std::string, Symbol, NameLess> m_symbols;
  bool m_hides;
};

namespace {

// The outermost scope: keyword operators and built-in functions, shared by all threads
// and never hidden or changed.
const Scope& KeywordScope() {
  static const Scope scope = [] {
    Scope s(false);
    const struct {
      const char* name;
      OpCode op;
    } kKeywords[] = {{"AND", OpCode::kAnd}, {"NOT", OpCode::kNot}, {"OR", OpCode::kOr}, {"XOR", OpCode::kXor}};
    for (const auto& k : kKeywords) {
      Symbol sym;
      sym.name = k.name;
      sym.kind = SymbolKind::kKeyword;
      sym.type = ResultType::kTruth;
      sym.op = k.op;
      s.Put(std::move(sym));
    }
    std::size_t count = 0;
    const Builtin* table = BuiltinTable(count);
    for (std::size_t i = 0; i < count; ++i) {
      Symbol sym;
      sym.name = table[i].name;
      sym.kind = SymbolKind::kBuiltin;
      sym.type = table[i].type;
      sym.builtin = &table[i];
      s.Put(std::move(sym));
    }
    return s;
  }();
  return scope;
}

// Letters are what the locale's case table calls letters.
bool IsNameLetter(unsigned char c) {
  return tsl::format::IsLetter(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(unsigned char c) { return IsNameLetter(c) || IsDigit(c) || c == '_' || c == ':'; }
bool IsNameSuffix(unsigned char c) { return c == '#' || c == '$' || c == '\''; }

// The length of the name at the start of `text`: name characters, then one suffix.
std::size_t NameLength(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size() && IsNameChar(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && i > from && IsNameSuffix(static_cast<unsigned char>(text[i]))) ++i;
  return i - from;
}

std::string SignificantName(std::string_view name) {
  return std::string(name.substr(0, std::min(name.size(), kMaxNameLength)));
}

// ---------------------------------------------------------------------------------
// Tokens.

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

class Tokenizer {
 public:
  Tokenizer(std::string_view text, const EvalContext& ctx) : m_text(text), m_ctx(ctx) {}

  std::size_t Offset() const { return m_pos; }
  std::string_view Text() const { return m_text; }
  void Seek(std::size_t pos) { m_pos = pos; }

  Token Next() {
    while (m_pos < m_text.size() && IsBlank(m_text[m_pos])) ++m_pos;
    Token t;
    t.pos = m_pos;
    if (m_pos >= m_text.size()) return t;
    unsigned char c = static_cast<unsigned char>(m_text[m_pos]);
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

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  void Name(Token& t) {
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
  void Number(Token& t) {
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

  bool Radix(Token& t, std::string_view run) {
    char last = static_cast<char>(run.back() & ~0x20);
    unsigned base = last == 'H' ? 16 : last == 'O' ? 8 : last == 'B' ? 2 : 0;
    if (!base) return false;
    std::string_view digits = run.substr(0, run.size() - 1);
    double value = 0;
    for (char ch : digits) {
      unsigned char u = static_cast<unsigned char>(ch);
      unsigned d = IsDigit(u) ? u - '0' : IsNameLetter(u) ? (u & ~0x20u) - 'A' + 10 : 99;
      if (d >= base) return false;
      value = value * base + d;
    }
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

  void Decimal(Token& t) {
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
    if (int_digits + frac_digits == 0) {
      t.kind = Tok::kError;
      m_pos = i;
      return;
    }
    long exponent = 0;
    if (i < m_text.size() && (m_text[i] == 'E' || m_text[i] == 'e')) {
      std::size_t j = i + 1;
      bool negative = false;
      if (j < m_text.size() && (m_text[j] == '+' || m_text[j] == '-')) negative = m_text[j++] == '-';
      if (j < m_text.size() && IsDigit(static_cast<unsigned char>(m_text[j]))) {
        while (j < m_text.size() && IsDigit(static_cast<unsigned char>(m_text[j]))) {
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
    if (res.ec == std::errc::result_out_of_range) v = exponent > 0 ? DBL_MAX : 0.0;
    if (std::isinf(v)) v = DBL_MAX;
    t.real_value = v;
  }

  void Quoted(Token& t) {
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
  void Picture(Token& t) {
    std::size_t i = m_pos + 1;
    char kind = i < m_text.size() ? static_cast<char>(m_text[i] & ~0x20) : 0;
    if (kind == 'K' || kind == 'P') {
      std::size_t j = i + 1;
      while (j < m_text.size() && static_cast<char>(m_text[j] & ~0x20) != kind) ++j;
      i = j < m_text.size() ? j + 1 : j;
    } else {
      int depth = 0;
      bool numeric = kind == 'N' || kind == 'E';
      while (i < m_text.size()) {
        char ch = m_text[i];
        if (numeric && ch == '~') {
          std::size_t close = m_text.find('~', i + 1);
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
    t.text = std::string(m_text.substr(m_pos + 1, i - m_pos - 1));
    m_pos = i;
  }

  std::string_view m_text;
  const EvalContext& m_ctx;
  std::size_t m_pos = 0;
};

// ---------------------------------------------------------------------------------
// Parser.

class Parser {
 public:
  Parser(std::string_view text, const EvalContext& ctx) : m_tok(text, ctx) {}

  NodePtr ParseAll(EvalStatus& status) {
    Advance();
    NodePtr root = Expression();
    // Text after a complete expression is ignored unless it starts with an operator.
    if (root && m_cur.kind == Tok::kOp) root = Fail();
    if (!root) {
      status = m_status;
      return nullptr;
    }
    return root;
  }

 private:
  void Advance() { m_cur = m_tok.Next(); }

  NodePtr Fail(std::size_t pos) {
    if (m_status.ok()) {
      m_status.code = EvalError::kInvalidExpression;
      m_status.detail = "at pos " + std::to_string(pos);
    }
    return nullptr;
  }
  NodePtr Fail() { return Fail(m_cur.pos); }

  NodePtr Finish(NodePtr node) {
    int h = 0;
    for (const Node* kid : {node->left.get(), node->right.get(), node->third.get()})
      if (kid) h = std::max(h, kid->height);
    for (const NodePtr& a : node->args)
      if (a) h = std::max(h, a->height);
    node->height = h + 1;
    if (node->height > kMaxTreeHeight) return Fail();
    return node;
  }

  NodePtr Binary(OpCode op, ResultType type, NodePtr l, NodePtr r) {
    auto n = std::make_unique<Node>();
    n->kind = NodeKind::kBinary;
    n->op = op;
    n->type = type;
    n->left = std::move(l);
    n->right = std::move(r);
    return Finish(std::move(n));
  }
  NodePtr Unary(OpCode op, ResultType type, NodePtr operand) {
    auto n = std::make_unique<Node>();
    n->kind = NodeKind::kUnary;
    n->op = op;
    n->type = type;
    n->left = std::move(operand);
    return Finish(std::move(n));
  }

  bool IsOp(OpCode op) const { return m_cur.kind == Tok::kOp && m_cur.op == op; }

  // expression -> and-term { ("OR" | "XOR") and-term }
  NodePtr Expression() {
    if (++m_nesting > kMaxNesting) return Fail();
    NodePtr left = AndTerm();
    while (left && (IsOp(OpCode::kOr) || IsOp(OpCode::kXor))) {
      OpCode op = m_cur.op;
      Advance();
      NodePtr right = AndTerm();
      if (!right) return nullptr;
      left = Binary(op, ResultType::kTruth, std::move(left), std::move(right));
    }
    --m_nesting;
    return left;
  }

  // and-term -> not-term { "AND" not-term }
  NodePtr AndTerm() {
    NodePtr left = NotTerm();
    while (left && IsOp(OpCode::kAnd)) {
      Advance();
      NodePtr right = NotTerm();
      if (!right) return nullptr;
      left = Binary(OpCode::kAnd, ResultType::kTruth, std::move(left), std::move(right));
    }
    return left;
  }

  // not-term -> { "NOT" | "~" } comparison
  NodePtr NotTerm() {
    bool negate = false;
    while (IsOp(OpCode::kNot)) {
      negate = !negate;
      Advance();
    }
    NodePtr operand = Comparison();
    if (!operand || !negate) return operand;
    return Unary(OpCode::kNot, ResultType::kTruth, std::move(operand));
  }

  // The comparison operator at the current token, combining two adjacent tokens.
  bool ComparisonOperator(OpCode& op) {
    if (m_cur.kind != Tok::kOp) return false;
    OpCode first = m_cur.op;
    if (first != OpCode::kEqual && first != OpCode::kLess && first != OpCode::kGreater && first != OpCode::kNot)
      return false;
    std::size_t after_first = m_tok.Offset();
    Token second = m_tok.Next();
    OpCode combined = OpCode::kNone;
    if (second.kind == Tok::kOp) {
      switch (first) {
        case OpCode::kLess:
          combined = second.op == OpCode::kGreater ? OpCode::kNotEqual
                     : second.op == OpCode::kEqual ? OpCode::kLessEqual : OpCode::kNone;
          break;
        case OpCode::kGreater:
          combined = second.op == OpCode::kEqual ? OpCode::kGreaterEqual : OpCode::kNone;
          break;
        case OpCode::kEqual:
          combined = second.op == OpCode::kLess ? OpCode::kLessEqual
                     : second.op == OpCode::kGreater ? OpCode::kGreaterEqual : OpCode::kNone;
          break;
        case OpCode::kNot:
          combined = second.op == OpCode::kEqual ? OpCode::kNotEqual
                     : second.op == OpCode::kLess ? OpCode::kGreaterEqual
                     : second.op == OpCode::kGreater ? OpCode::kLessEqual : OpCode::kNone;
          break;
        default:
          break;
      }
    }
    if (combined != OpCode::kNone) {
      op = combined;
      m_cur = m_tok.Next();
      return true;
    }
    m_tok.Seek(after_first);
    if (first == OpCode::kNot) return false;  // a lone "~" is no comparison
    op = first;
    Advance();
    return true;
  }

  // comparison -> concatenation { comparison-operator concatenation }
  NodePtr Comparison() {
    NodePtr left = Concatenation();
    OpCode op;
    while (left && ComparisonOperator(op)) {
      NodePtr right = Concatenation();
      if (!right) return nullptr;
      left = Binary(op, ResultType::kTruth, std::move(left), std::move(right));
    }
    return left;
  }

  // concatenation -> sum { "&" sum }
  NodePtr Concatenation() {
    NodePtr left = Sum();
    while (left && IsOp(OpCode::kConcat)) {
      Advance();
      NodePtr right = Sum();
      if (!right) return nullptr;
      left = Binary(OpCode::kConcat, ResultType::kText, std::move(left), std::move(right));
    }
    return left;
  }

  // sum -> product { ("+" | "-") product }
  NodePtr Sum() {
    NodePtr left = Product();
    while (left && (IsOp(OpCode::kAdd) || IsOp(OpCode::kSubtract))) {
      OpCode op = m_cur.op;
      Advance();
      NodePtr right = Product();
      if (!right) return nullptr;
      left = Binary(op, ResultType::kReal, std::move(left), std::move(right));
    }
    return left;
  }

  // product -> power { ("*" | "/" | "%") power }
  NodePtr Product() {
    NodePtr left = Power();
    while (left && (IsOp(OpCode::kMultiply) || IsOp(OpCode::kDivide) || IsOp(OpCode::kModulus))) {
      OpCode op = m_cur.op;
      Advance();
      NodePtr right = Power();
      if (!right) return nullptr;
      left = Binary(op, ResultType::kReal, std::move(left), std::move(right));
    }
    return left;
  }

  // power -> signed { "^" signed }   (left-associative: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2)
  NodePtr Power() {
    NodePtr left = Signed();
    while (left && IsOp(OpCode::kPower)) {
      Advance();
      NodePtr right = Signed();
      if (!right) return nullptr;
      left = Binary(OpCode::kPower, ResultType::kReal, std::move(left), std::move(right));
    }
    return left;
  }

  // signed -> { "+" | "-" } primary
  NodePtr Signed() {
    bool negate = false;
    while (IsOp(OpCode::kAdd) || IsOp(OpCode::kSubtract)) {
      if (m_cur.op == OpCode::kSubtract) negate = !negate;
      Advance();
    }
    NodePtr operand = Primary();
    if (!operand || !negate) return operand;
    return Unary(OpCode::kNegate, ResultType::kReal, std::move(operand));
  }

  // primary -> "(" expression ")" | constant | picture | variable [ subscript ]
  //          | function "(" arguments ")"
  NodePtr Primary() {
    auto n = std::make_unique<Node>();
    switch (m_cur.kind) {
      case Tok::kLParen: {
        Advance();
        NodePtr inner = Expression();
        if (!inner) return nullptr;
        if (m_cur.kind != Tok::kRParen) return Fail();
        Advance();
        return inner;
      }
      case Tok::kLong:
        n->type = ResultType::kLong;
        n->long_value = m_cur.long_value;
        Advance();
        return n;
      case Tok::kReal:
        n->type = ResultType::kReal;
        n->real_value = m_cur.real_value;
        Advance();
        return n;
      case Tok::kText:
        n->type = ResultType::kText;
        n->text_value = std::move(m_cur.text);
        Advance();
        return n;
      case Tok::kPicture:
        n->type = ResultType::kPicture;
        n->text_value = std::move(m_cur.text);
        Advance();
        return n;
      case Tok::kUnbound:
        if (m_status.ok()) {
          m_status.code = EvalError::kNotBound;
          m_status.detail = m_cur.text;
        }
        return nullptr;
      case Tok::kName:
        if (m_cur.symbol->kind == SymbolKind::kBuiltin) return Call();
        return Variable();
      default:
        return Fail();
    }
  }

  NodePtr Variable() {
    auto n = std::make_unique<Node>();
    const Symbol* sym = m_cur.symbol;
    n->kind = NodeKind::kVariable;
    n->type = sym->type;
    n->value = sym->value;
    n->name = sym->name;
    n->is_object = sym->kind == SymbolKind::kObject;
    Advance();
    if (m_cur.kind != Tok::kLBracket) return n;
    // subscript -> "[" expression [ ":" expression ] "]"
    if (++m_nesting > kMaxNesting) return Fail();
    Advance();
    NodePtr from = Expression();
    if (!from) return nullptr;
    NodePtr to;
    if (IsOp(OpCode::kColon)) {
      Advance();
      to = Expression();
      if (!to) return nullptr;
    }
    if (m_cur.kind != Tok::kRBracket) return Fail();
    Advance();
    --m_nesting;
    auto s = std::make_unique<Node>();
    s->kind = NodeKind::kBinary;
    s->op = to ? OpCode::kRange : OpCode::kSubscript;
    s->type = ResultType::kText;
    s->left = std::move(n);
    s->right = std::move(from);
    s->third = std::move(to);
    return Finish(std::move(s));
  }

  // call -> function "(" [ argument { "," argument } ] ")"
  NodePtr Call() {
    const Builtin* b = m_cur.symbol->builtin;
    auto n = std::make_unique<Node>();
    n->kind = NodeKind::kCall;
    n->type = b->type;
    n->builtin = b;
    n->name = b->name;
    n->args.resize(b->max_args);
    Advance();
    if (m_cur.kind != Tok::kLParen) return Fail();
    if (b->id == BuiltinId::kSql) return SqlCall(std::move(n));
    if (++m_nesting > kMaxNesting) return Fail();
    Advance();
    std::size_t count = 0;
    // At most the maximum count is read; an empty argument stays omitted.
    if (m_cur.kind != Tok::kRParen && b->max_args > 0) {
      for (;;) {
        if (!IsOp(OpCode::kComma) && m_cur.kind != Tok::kRParen) {
          NodePtr arg = Expression();
          if (!arg) return nullptr;
          n->args[count] = std::move(arg);
        }
        ++count;
        if (count < b->max_args && IsOp(OpCode::kComma)) {
          Advance();
          continue;
        }
        break;
      }
    }
    if (m_cur.kind != Tok::kRParen) return Fail();
    if (count < b->min_args) return Fail();
    Advance();
    --m_nesting;
    return Finish(std::move(n));
  }

  // SQL "(" raw text ")": the text up to the matching ")" outside quotes.
  NodePtr SqlCall(NodePtr n) {
    std::string_view text = m_tok.Text();
    std::size_t i = m_tok.Offset();
    std::size_t start = i;
    int depth = 0;
    bool quoted = false;
    for (; i < text.size(); ++i) {
      char ch = text[i];
      if (ch == '\'') quoted = !quoted;
      if (quoted) continue;
      if (ch == '(') ++depth;
      if (ch == ')') {
        if (depth == 0) break;
        --depth;
      }
    }
    if (i >= text.size()) return Fail(text.size());
    n->raw_sql = std::string(text.substr(start, i - start));
    n->args.clear();
    m_tok.Seek(i + 1);
    Advance();
    return Finish(std::move(n));
  }

  Tokenizer m_tok;
  Token m_cur;
  EvalStatus m_status;
  int m_nesting = 0;
};

// ---------------------------------------------------------------------------------
// Simplification.

NodePtr MakeConstant(EvalContext& ctx, const Node& n) {
  auto c = std::make_unique<Node>();
  c->type = n.type;
  switch (n.type) {
    case ResultType::kTruth:
      c->long_value = ctx.ComputeTruth(n) ? 1 : 0;
      break;
    case ResultType::kLong:
      c->long_value = ctx.ComputeLong(n);
      break;
    case ResultType::kReal:
      c->real_value = ctx.ComputeReal(n);
      break;
    case ResultType::kPicture:
    case ResultType::kText:
      c->type = ResultType::kText;
      ctx.ComputeText(n, c->text_value);
      break;
  }
  return c;
}

bool IsConstant(const Node& n) { return n.kind == NodeKind::kConstant; }

// Replaces every subtree that depends on no variable by its value; returns whether
// the node is now a constant.
bool Simplify(EvalContext& ctx, NodePtr& n) {
  switch (n->kind) {
    case NodeKind::kConstant:
      return true;
    case NodeKind::kVariable:
      return false;
    case NodeKind::kCall: {
      bool all = true;
      for (NodePtr& a : n->args)
        if (a && !Simplify(ctx, a)) all = false;
      if (n->builtin->id == BuiltinId::kSql) return false;
      if (!all) return false;
      break;
    }
    case NodeKind::kUnary:
      if (!Simplify(ctx, n->left)) return false;
      break;
    case NodeKind::kBinary: {
      bool l = Simplify(ctx, n->left);
      bool r = Simplify(ctx, n->right);
      bool t = n->third ? Simplify(ctx, n->third) : true;
      if (n->op == OpCode::kAnd || n->op == OpCode::kOr) {
        bool decider = n->op == OpCode::kOr;  // the value that decides: false for AND
        if (l && !r) {
          if (ctx.ComputeTruth(*n->left) == decider) break;  // decided: fold the whole node
          if (n->right->type == ResultType::kTruth) n = std::move(n->right);
          return IsConstant(*n);
        }
        if (r && !l) {
          if (ctx.ComputeTruth(*n->right) == decider) break;
          if (n->left->type == ResultType::kTruth) n = std::move(n->left);
          return IsConstant(*n);
        }
      }
      if (!(l && r && t)) return false;
      break;
    }
  }
  NodePtr c = MakeConstant(ctx, *n);
  n = std::move(c);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Nodes and variables.

Node::~Node() = default;

ResultType ResultTypeForTypeCode(int type_code) {
  if (type_code < 7) return ResultType::kLong;
  if (type_code > 17) return ResultType::kText;
  return ResultType::kReal;
}

void LongVariable::GetText(std::string& out) const { out = std::to_string(*m_p); }
std::int32_t RealVariable::GetLong() const { return RealToLong(*m_p); }
void RealVariable::GetText(std::string& out) const { out = RealToText(*m_p); }
std::int32_t TextVariable::GetLong() const { return TextToLong(*m_p); }
double TextVariable::GetReal() const { return TextToReal(*m_p); }
void TextVariable::GetText(std::string& out) const {
  // Fixed-length text reads without its trailing blanks.
  std::size_t n = m_p->size();
  while (n > 0 && (*m_p)[n - 1] == ' ') --n;
  out.assign(*m_p, 0, n);
}

// ---------------------------------------------------------------------------------
// Contexts.

EvalContext::EvalContext() { m_scopes.push_back(std::make_unique<Scope>(false)); }
EvalContext::EvalContext(Incomplete) : m_complete(false) {}
EvalContext::~EvalContext() = default;

const Symbol* EvalContext::Lookup(std::string_view name) const {
  for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
    if (const Symbol* s = (*it)->Find(name)) return s;
    if ((*it)->Hides()) break;
  }
  return KeywordScope().Find(name);
}

namespace {

// The name BIND uses: at most 99 characters, ending before the first character that
// cannot belong to a name.
std::string BindName(std::string_view text) {
  text = text.substr(0, std::min(text.size(), kMaxNameLength));
  std::size_t n = 0;
  while (n < text.size() && IsNameChar(static_cast<unsigned char>(text[n]))) ++n;
  if (n < text.size() && IsNameSuffix(static_cast<unsigned char>(text[n]))) ++n;
  return std::string(text.substr(0, n));
}

}  // namespace

EvalStatus EvalContext::Bind(std::string_view name, const BoundValue* variable) {
  if (!m_complete) return {EvalError::kUnknownContext, {}};
  Symbol sym;
  sym.name = BindName(name);
  sym.kind = SymbolKind::kVariable;
  sym.type = ResultTypeForTypeCode(variable ? variable->TypeCode() : int(core::TypeCode::kLong));
  sym.value = variable;
  if (!sym.name.empty() && variable) m_scopes.back()->Put(std::move(sym));
  return {};
}

EvalStatus EvalContext::BindObject(std::string_view name, const BoundValue* object) {
  if (!m_complete) return {EvalError::kUnknownContext, {}};
  Symbol sym;
  sym.name = BindName(name);
  sym.kind = SymbolKind::kObject;
  sym.type = ResultTypeForTypeCode(object ? object->TypeCode() : int(core::TypeCode::kString));
  sym.value = object;
  if (!sym.name.empty() && object) m_scopes.back()->Put(std::move(sym));
  return {};
}

EvalStatus EvalContext::Unbind(std::string_view name) {
  if (!m_complete) return {EvalError::kUnknownContext, {}};
  std::string key = BindName(name);
  for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
    (*it)->Remove(key);
    if ((*it)->Hides()) break;
  }
  return {};
}

EvalStatus EvalContext::PushBind(bool keep_outer) {
  if (!m_complete) return {EvalError::kUnknownContext, {}};
  m_scopes.push_back(std::make_unique<Scope>(!keep_outer));
  return {};
}

EvalStatus EvalContext::PopBind() {
  if (!m_complete) return {EvalError::kUnknownContext, {}};
  if (m_scopes.size() <= 1) return {EvalError::kMismatchedPushBind, {}};
  m_scopes.pop_back();
  return {};
}

NodePtr EvalContext::Parse(std::string_view text, EvalStatus& status) {
  status = {};
  if (!m_complete) {
    status.code = EvalError::kUnknownContext;
    return nullptr;
  }
  Parser parser(text, *this);
  NodePtr root = parser.ParseAll(status);
  if (!root) return nullptr;
  m_status = {};
  Simplify(*this, root);
  EvalStatus folded = TakeStatus();
  if (!folded.ok()) status = folded;
  return root;
}

EvalValue EvalContext::Evaluate(std::string_view text, EvalStatus& status) {
  NodePtr root = Parse(text, status);
  if (!root) return EvalValue{};
  m_status = {};
  EvalValue v = Compute(*root);
  EvalStatus computed = TakeStatus();
  if (status.ok()) status = computed;
  return v;
}

EvalStatus EvalContext::TakeStatus() {
  EvalStatus s = std::move(m_status);
  m_status = {};
  return s;
}

void EvalContext::Post(EvalError code, std::string_view detail) {
  if (!m_status.ok()) return;
  m_status.code = code;
  m_status.detail.assign(detail);
}

// ---------------------------------------------------------------------------------
// Per-thread contexts.

namespace {

std::unique_ptr<EvalContext> DefaultFactory() { return std::make_unique<EvalContext>(); }

std::atomic<EvalContextFactory>& Factory() {
  static std::atomic<EvalContextFactory> factory{&DefaultFactory};
  return factory;
}

// Kept trivially destructible: thread-local destructors are unreliable with the
// Windows toolchain's threads (they have run on a map that was already gone), so the
// context is released by ResetThreadEvalContext, which the thread-end routine calls.
struct ThreadContextSlot {
  EvalContext* context = nullptr;
  bool tried = false;
};

ThreadContextSlot& Slot() {
  thread_local ThreadContextSlot slot;
  return slot;
}

}  // namespace

EvalContext* ThreadEvalContext() {
  ThreadContextSlot& slot = Slot();
  if (!slot.context && !slot.tried) {
    slot.tried = true;
    core::EnsureThreadEndRuns();
    EvalContextFactory f = Factory().load();
    slot.context = f ? f().release() : nullptr;
  }
  return slot.context;
}

void SetEvalContextFactory(EvalContextFactory factory) { Factory().store(factory); }

void ResetThreadEvalContext() {
  ThreadContextSlot& slot = Slot();
  delete slot.context;
  slot.context = nullptr;
  slot.tried = false;
}

namespace {
// Every thread's context (and its bindings) goes with the thread.
[[maybe_unused]] const bool kContextReleasedAtThreadEnd =
    core::AddThreadEndProcedure(core::ThreadEndStage::kReleaseState, ResetThreadEvalContext);
}  // namespace

}  // namespace tsl::format
