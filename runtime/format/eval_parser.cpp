// The evaluator's parser: recursive descent from the loosest operators to the tightest,
// with the nesting limits for text that users type. Portable.
#include "runtime/format/eval_parser.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "runtime/format/eval_builtins.h"
#include "runtime/format/eval_tokenizer.h"

namespace tsl::format::eval_internal {

namespace {

// How tightly each binary operator binds its operands, loosest first. All of them
// associate to the left (2 ^ 3 ^ 2 is (2 ^ 3) ^ 2), so an operator's right operand is read
// at the operator's own level. Unary "+" and "-" bind tighter than any of them (-2 ^ 2 is
// 4); NOT binds looser than the comparisons and tighter than AND.
enum Level : int {
  kNoLevel = 0,
  kOrLevel = 1,  // OR, XOR
  kAndLevel = 2,
  kComparisonLevel = 3,  // = < > and the two-token forms <= >= <> ~= ~< ~> =< =>
  kConcatLevel = 4,
  kSumLevel = 5,  // + -
  kProductLevel = 6,  // * / %
  kPowerLevel = 7,
};

struct BinaryPriority {
  int level;
  ResultType type;  // of the operator's result
};

// Indexed by OpCode; level 0 for codes that are no binary operator. "~" has the comparison
// level as the first token of a two-token comparison.
constexpr BinaryPriority kBinaryPriority[] = {
    {kNoLevel, ResultType::kText},            // kSubscript
    {kNoLevel, ResultType::kText},            // kRange
    {kPowerLevel, ResultType::kReal},         // kPower
    {kProductLevel, ResultType::kReal},       // kMultiply
    {kProductLevel, ResultType::kReal},       // kDivide
    {kProductLevel, ResultType::kReal},       // kModulus
    {kNoLevel, ResultType::kReal},            // kNegate
    {kSumLevel, ResultType::kReal},           // kAdd
    {kSumLevel, ResultType::kReal},           // kSubtract
    {kConcatLevel, ResultType::kText},        // kConcat
    {kComparisonLevel, ResultType::kTruth},   // kEqual
    {kComparisonLevel, ResultType::kTruth},   // kNotEqual
    {kComparisonLevel, ResultType::kTruth},   // kLess
    {kComparisonLevel, ResultType::kTruth},   // kGreater
    {kComparisonLevel, ResultType::kTruth},   // kLessEqual
    {kComparisonLevel, ResultType::kTruth},   // kGreaterEqual
    {kComparisonLevel, ResultType::kTruth},   // kNot
    {kAndLevel, ResultType::kTruth},          // kAnd
    {kOrLevel, ResultType::kTruth},           // kOr
    {kOrLevel, ResultType::kTruth},           // kXor
    {kNoLevel, ResultType::kTruth},           // kComma
    {kNoLevel, ResultType::kTruth},           // kColon
};
static_assert(std::size(kBinaryPriority) == std::size_t(OpCode::kColon) + 1);
static_assert(kBinaryPriority[std::size_t(OpCode::kXor)].level == kOrLevel);
static_assert(kBinaryPriority[std::size_t(OpCode::kPower)].level == kPowerLevel);

// The priority of the operator a token stands for as a binary operator.
BinaryPriority PriorityAt(const Token& t) {
  if (t.kind != Tok::kOp || std::size_t(t.op) >= std::size(kBinaryPriority))
    return {kNoLevel, ResultType::kTruth};
  return kBinaryPriority[std::size_t(t.op)];
}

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

  // expression -> subexpression(0)
  NodePtr Expression() {
    if (++m_nesting > kMaxNesting) return Fail();
    NodePtr e = SubExpression(kNoLevel);
    --m_nesting;
    return e;
  }

  // subexpression(limit) -> ( { "NOT" | "~" } subexpression(AND) | signed )
  //                         { binary-operator subexpression(its level) }
  // Only operators that bind tighter than `limit` are taken, so each operand reaches as
  // far as its operator's level allows. NOT starts only a term of AND, OR or XOR: it
  // negates a whole comparison, and stands after no comparison, "&" or arithmetic operator.
  NodePtr SubExpression(int limit) {
    NodePtr left;
    if (limit < kComparisonLevel && IsOp(OpCode::kNot)) {
      bool negate = false;
      while (IsOp(OpCode::kNot)) {
        negate = !negate;
        Advance();
      }
      left = SubExpression(kAndLevel);
      if (left && negate) left = Unary(OpCode::kNot, ResultType::kTruth, std::move(left));
    } else {
      left = Signed();
    }
    while (left) {
      const BinaryPriority p = PriorityAt(m_cur);
      if (p.level <= limit) break;
      OpCode op = m_cur.op;
      if (p.level == kComparisonLevel) {
        if (!ComparisonOperator(op)) break;  // a lone "~"
      } else {
        Advance();
      }
      NodePtr right = SubExpression(p.level);
      if (!right) return nullptr;
      left = Binary(op, p.type, std::move(left), std::move(right));
    }
    return left;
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
