// The evaluator's parser: recursive descent from the loosest operators to the tightest,
// with the nesting limits for text that users type. Portable.
#include "runtime/format/eval_parser.h"

#include <algorithm>
#include <string>

#include "runtime/format/eval_builtins.h"
#include "runtime/format/eval_tokenizer.h"

namespace tsl::format::eval_internal {

namespace {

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

}  // namespace

NodePtr ParseExpression(std::string_view text, const EvalContext& ctx, EvalStatus& status) {
  Parser parser(text, ctx);
  return parser.ParseAll(status);
}

}  // namespace tsl::format::eval_internal
