// Expression trees written back as text, SQL conditions and SQL ordering terms; the
// three-valued classification of filters and their freezing. Portable.
#include "runtime/format/sql_filter.h"

#include "runtime/format/eval_builtins.h"
#include "runtime/format/eval_text.h"

#include <algorithm>

namespace tsl::format {
namespace {

bool IsVariable(const Node& n) { return n.kind == NodeKind::kVariable; }
bool IsConstant(const Node& n) { return n.kind == NodeKind::kConstant; }
bool IsCall(const Node& n) { return n.kind == NodeKind::kCall; }
bool IsCallOf(const Node& n, BuiltinId id) { return IsCall(n) && n.builtin->id == id; }
bool IsSqlCall(const Node& n) { return IsCallOf(n, BuiltinId::kSql); }
// An argument slot may exist but be empty when the argument was omitted, so both the index and the
// pointer are checked.
bool HasArg(const Node& n, std::size_t i) { return i < n.args.size() && n.args[i]; }
bool IsTextType(ResultType t) { return t == ResultType::kText || t == ResultType::kPicture; }
// Only truth, long and real constants can be zero. A text constant never counts, even an empty
// one.
bool IsZeroConstant(const Node& n) {
  if (!IsConstant(n)) return false;
  switch (n.type) {
    case ResultType::kTruth:
    case ResultType::kLong: return n.long_value == 0;
    case ResultType::kReal: return n.real_value == 0;
    default: return false;
  }
}

// How tightly an operator binds (smaller binds tighter), as the parser reads it.
int Level(const Node& n) {
  // Negation binds at level 1; the other unary form, written "~", binds at 7, between comparisons
  // and AND. Subscript and range sit at 0 like atoms, because their operands are bracketed.
  if (n.kind == NodeKind::kUnary) return n.op == OpCode::kNegate ? 1 : 7;
  if (n.kind != NodeKind::kBinary) return 0;
  switch (n.op) {
    case OpCode::kSubscript: case OpCode::kRange: return 0;
    case OpCode::kPower: return 2;
    case OpCode::kMultiply: case OpCode::kDivide: case OpCode::kModulus: return 3;
    case OpCode::kAdd: case OpCode::kSubtract: return 4;
    case OpCode::kConcat: return 5;
    case OpCode::kAnd: return 8;
    case OpCode::kOr: case OpCode::kXor: return 9;
    default: return 6;  // comparisons
  }
}

// An operand with a greater operator code than its parent goes in parentheses; so does
// any operand the parser would otherwise read differently (a - (b + c), -(a ^ b),
// (~a) = b), since all binary levels associate to the left.
bool NeedsParentheses(const Node& parent, const Node& child, bool right_side) {
  // Non-operator children never need parentheses. Subscript and range children close their own
  // bracket, so they need none either. When levels are equal, a right operand gets parentheses and
  // a left one does not, which matches left association.
  if (child.kind != NodeKind::kBinary && child.kind != NodeKind::kUnary) return false;
  if (child.kind == NodeKind::kBinary && (child.op == OpCode::kSubscript || child.op == OpCode::kRange)) return false;
  if (parent.kind == NodeKind::kBinary && (parent.op == OpCode::kSubscript || parent.op == OpCode::kRange) &&
      right_side)
    return false;  // inside the brackets
  if (child.kind == NodeKind::kBinary && static_cast<int>(child.op) > static_cast<int>(parent.op)) return true;
  int p = Level(parent), c = Level(child);
  return right_side ? c >= p : c > p;
}

// The child is written through the writer's WriteNode, so the same form the writer is producing
// continues into the operand.
void WriteOperand(EvalContext& ctx, Node& parent, Node& child, bool right_side, SqlWriter& w) {
  bool parens = NeedsParentheses(parent, child, right_side);
  if (parens) w.AppendChar('(');
  w.WriteNode(ctx, child);
  if (parens) w.AppendChar(')');
}

// The operator's text; while the node's hook flag is set the dialect may replace it.
void WriteOperator(Node& n, SqlWriter& w) {
  // OperatorHook answers 2 when it has written the operator itself and 0 when the operator has no
  // SQL form; in that case the default text is still written after marking. Any other answer keeps
  // the default text.
  if (n.hook) {
    int answer = w.Dialect().OperatorHook(w, n.op);
    if (answer == 2) return;
    if (answer == 0) w.MarkUntranslatable();
  }
  w.AppendText(OperatorText(n.op));
}

void CurrentText(EvalContext& ctx, const Node& n, std::string& out) { ctx.ComputeText(n, out); }

// The expression-text form; `quoted` shows values of non-column variables in quotes.
void TextForm(EvalContext& ctx, Node& n, SqlWriter& w, bool quoted) {
  // Truth and long constants are written as integers, and text constants between single quotes.
  // Picture constants follow '@' and have no quotes.
  switch (n.kind) {
    case NodeKind::kConstant:
      switch (n.type) {
        case ResultType::kTruth:
        case ResultType::kLong:
          w.AppendLiteral(std::to_string(n.long_value));
          return;
        case ResultType::kReal:
          w.AppendLiteral(RealToText(n.real_value));
          return;
        case ResultType::kText:
          w.AppendChar('\'');
          w.AppendLiteral(n.text_value);
          w.AppendChar('\'');
          return;
        case ResultType::kPicture:
          w.AppendChar('@');
          w.AppendLiteral(n.text_value);
          return;
      }
      return;
    // A column name from the dialect takes precedence. Without one, the current value is written
    // when the writer shows values, and the variable's name is written otherwise.
    case NodeKind::kVariable: {
      if (std::optional<std::string> column = w.Dialect().ColumnName(n)) {
        w.AppendText(*column);
        return;
      }
      if (w.ShowValues()) {
        std::string value;
        CurrentText(ctx, n, value);
        w.AppendChar(quoted ? '\'' : '(');
        w.AppendValue(value);
        w.AppendChar(quoted ? '\'' : ')');
        return;
      }
      w.AppendText(n.name);
      return;
    }
    case NodeKind::kUnary:
      w.AppendText(n.op == OpCode::kNegate ? "-" : "~");
      WriteOperand(ctx, n, *n.left, false, w);
      return;
    case NodeKind::kBinary:
      WriteOperand(ctx, n, *n.left, false, w);
      WriteOperator(n, w);
      WriteOperand(ctx, n, *n.right, true, w);
      if (n.op == OpCode::kRange && n.third) {
        w.AppendText(" : ");
        w.WriteNode(ctx, *n.third);
      }
      if (n.op == OpCode::kSubscript || n.op == OpCode::kRange) w.AppendChar(']');
      return;
    case NodeKind::kCall:
      w.AppendText(n.name);
      w.AppendChar('(');
      if (IsSqlCall(n)) {
        w.AppendText(n.raw_sql);
      } else {
        // Omitted arguments before a present one (or within the minimum count) keep their empty slot, so the text
        // reads back with every argument in its place.
        std::size_t end = n.args.size();
        while (end > 0 && !n.args[end - 1]) --end;
        end = std::max<std::size_t>(end, std::min<std::size_t>(n.builtin->min_args, n.args.size()));
        for (std::size_t i = 0; i < end; ++i) {
          if (i > 0) w.AppendText(", ");
          if (n.args[i]) w.WriteNode(ctx, *n.args[i]);
        }
      }
      w.AppendChar(')');
      return;
  }
}

// A pattern for LIKE: the characters % and _ (and the escape itself) of the literal
// part are escaped with "\"; `escaped` tells whether an ESCAPE clause is needed.
void AppendLikeLiteral(std::string_view text, SqlWriter& w, bool& escaped) {
  // For example "50%" becomes "50\%" and sets escaped. escaped is only ever set here, never
  // cleared, so callers start it at false.
  std::string out;
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') {
      out += '\\';
      escaped = true;
    }
    out += c;
  }
  w.AppendLiteral(out);
}

// This closes the quote opened by the caller's " LIKE '" text.
void CloseLike(SqlWriter& w, bool escaped) {
  w.AppendChar('\'');
  if (escaped) w.AppendText(" ESCAPE '\\'");
}

// An operand that is not a truth value becomes "operand <> 0" (or <> '' for text).
void WrapAsTruth(NodePtr& operand) {
  // The operand is replaced in place by a new "<>" node. The old operand becomes its left side,
  // and its right side is a fresh node typed text for text or picture operands and long otherwise.
  // This changes the caller's tree permanently.
  if (operand->type == ResultType::kTruth || IsSqlCall(*operand)) return;  // raw SQL is a condition
  auto zero = std::make_unique<Node>();
  if (IsTextType(operand->type)) {
    zero->type = ResultType::kText;
  } else {
    zero->type = ResultType::kLong;
  }
  auto cmp = std::make_unique<Node>();
  cmp->kind = NodeKind::kBinary;
  cmp->op = OpCode::kNotEqual;
  cmp->type = ResultType::kTruth;
  cmp->height = operand->height + 1;
  cmp->left = std::move(operand);
  cmp->right = std::move(zero);
  operand = std::move(cmp);
}

// The function text of a built-in written around its first argument's SQL form.
void WriteWrapped(EvalContext& ctx, Node& operand, const std::string* function, const std::string& suffix,
                  SqlWriter& w) {
  // With no function, the operand is written bare. A function text that starts with a space is
  // written before the operand without parentheses; any other text, even an empty one, puts the
  // operand in parentheses. The suffix is cut to at most 9 characters.
  if (!function) {
    w.WriteNode(ctx, operand);
    return;
  }
  bool parens = function->empty() || (*function)[0] != ' ';
  w.AppendText(*function);
  if (parens) w.AppendChar('(');
  w.WriteNode(ctx, operand);
  if (parens) w.AppendChar(')');
  w.AppendText(suffix.substr(0, 9));
}

// FunctionName fills order with 1-based argument numbers in the dialect's order, ending at the
// first 0. For example {2, 1, 0, …} writes the second argument, then the first. Entries that name
// an absent argument are skipped, and no usable name leaves the call untranslatable.
void WriteCallSql(EvalContext& ctx, Node& n, SqlWriter& w) {
  std::array<std::uint8_t, 10> order{};
  std::string suffix;
  std::optional<std::string> function = w.Dialect().FunctionName(n.name, order, suffix);
  if (!function || function->empty()) {
    w.MarkUntranslatable();
    return;
  }
  bool parens = (*function)[0] != ' ';
  w.AppendText(*function);
  if (parens) w.AppendChar('(');
  std::size_t limit = std::min<std::size_t>(order.size(), n.args.size());
  for (std::size_t e = 0; e < limit && order[e] != 0; ++e) {
    std::size_t arg = order[e] - 1u;
    if (!HasArg(n, arg)) continue;
    if (e > 0) w.AppendText(", ");
    w.WriteNode(ctx, *n.args[arg]);
  }
  if (parens) w.AppendChar(')');
  w.AppendText(suffix.substr(0, 9));
}

// Without a column, the variable's current value is written inline. Text values are quoted with
// each single quote doubled, so it's becomes 'it''s'; other values are written as their text.
void WriteVariableSql(EvalContext& ctx, Node& n, SqlWriter& w) {
  if (std::optional<std::string> column = w.Dialect().ColumnName(n)) {
    w.AppendText(*column);
    return;
  }
  std::string value;
  CurrentText(ctx, n, value);
  if (IsTextType(n.type)) {
    std::string quoted = "'";
    for (char c : value) {
      quoted += c;
      if (c == '\'') quoted += c;
    }
    quoted += '\'';
    w.AppendText(quoted);
  } else {
    w.AppendText(value);
  }
}

// Rule for "<>" over MATCH(...) and 0: by the style of its mode.
void WriteMatchSql(EvalContext& ctx, Node& cmp, Node& call, SqlWriter& w) {
  // Without a third argument the mode is 1. The low four bits choose the style and bit 16 ignores
  // case, so mode 17 is style 1 with both sides upper-cased. A missing text or pattern argument,
  // or a style above 3, has no SQL form.
  std::int32_t mode = HasArg(call, 2) ? ctx.ComputeLong(*call.args[2]) : 1;
  std::int32_t style = mode & 0xF;
  bool nocase = (mode & 16) != 0;
  if (!HasArg(call, 0) || !HasArg(call, 1) || style > 3) {
    w.MarkUntranslatable();
    return;
  }
  // The hook is cleared straight afterwards, so later writes of this node use the plain operator
  // text.
  if (style == 2) {  // no LIKE form: the comparison as it stands, with the hook
    cmp.hook = true;
    TextForm(ctx, cmp, w, false);
    cmp.hook = false;
    return;
  }
  Node& a = *call.args[0];
  Node& b = *call.args[1];
  std::optional<std::string> upper;
  std::string upper_suffix;
  if (nocase) {
    std::array<std::uint8_t, 10> order{};
    upper = w.Dialect().FunctionName("UPPER", order, upper_suffix);
    if (!upper || upper->empty()) {
      // Without an upper-casing function the comparison would respect case: no SQL form.
      w.MarkUntranslatable();
      return;
    }
  }
  const std::string* upper_text = nocase ? &*upper : nullptr;
  // Style 0 is plain equality and style 3 compares SOUNDEX forms. With nocase, style 0 upper-cases
  // both sides too.
  switch (style) {
    case 0:
      WriteWrapped(ctx, a, upper_text, upper_suffix, w);
      w.AppendText(" = ");
      WriteWrapped(ctx, b, upper_text, upper_suffix, w);
      return;
    case 1: {
      WriteWrapped(ctx, a, upper_text, upper_suffix, w);
      w.AppendText(" LIKE '");
      std::string pattern;
      CurrentText(ctx, b, pattern);
      while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
      if (nocase) UpperInPlace(pattern);
      std::string like;
      bool escaped = false;
      // '?' becomes '_' and '*' becomes '%', and a literal '%', '_' or '\' is escaped. For example
      // "A*_x?" becomes "A%\_x_", with escaped set.
      for (char c : pattern) {
        if (c == '?') {
          like += '_';
        } else if (c == '*') {
          like += '%';
        } else {
          if (c == '%' || c == '_' || c == '\\') {
            like += '\\';
            escaped = true;
          }
          like += c;
        }
      }
      w.AppendLiteral(like);
      CloseLike(w, escaped);
      return;
    }
    case 3: {
      std::array<std::uint8_t, 10> order{};
      std::string suffix;
      std::optional<std::string> soundex = w.Dialect().FunctionName("SOUNDEX", order, suffix);
      if (!soundex || soundex->empty()) {
        w.MarkUntranslatable();
        return;
      }
      WriteWrapped(ctx, a, &*soundex, suffix, w);
      w.AppendText(" = ");
      WriteWrapped(ctx, b, &*soundex, suffix, w);
      return;
    }
    default:
      return;
  }
}

bool IsVariableOrCall(const Node& n) { return IsVariable(n) || IsCall(n); }

// Rule 7: operators whose SQL form depends on the type of a variable on the left.
void WriteTypedComparison(EvalContext& ctx, Node& n, SqlWriter& w) {
  // The hook stays set while the operator is written, so the dialect may replace it, and it is
  // cleared on every return. Typing applies only to a variable on the left whose right side is not
  // a mapped column. Date and time variables take the dialect's literal for the right side's
  // computed long value. String variables get the dialect's affixes around each side. Everything
  // else uses the text form.
  n.hook = true;
  Node& left = *n.left;
  Node& right = *n.right;
  bool right_is_column = IsVariable(right) && w.Dialect().ColumnName(right).has_value();
  int type_code = IsVariable(left) && left.value ? left.value->TypeCode() : -1;
  if (IsVariable(left) && !right_is_column) {
    auto t = static_cast<core::TypeCode>(type_code);
    if (t == core::TypeCode::kDate || t == core::TypeCode::kTime) {
      w.WriteNode(ctx, left);
      WriteOperator(n, w);
      std::int32_t value = ctx.ComputeLong(right);
      w.AppendText(t == core::TypeCode::kDate ? w.Dialect().DateLiteral(value) : w.Dialect().TimeLiteral(value));
      n.hook = false;
      return;
    }
    if (t == core::TypeCode::kString || t == core::TypeCode::kCstring || t == core::TypeCode::kPstring) {
      // The loop writes the left side, then the operator, then the right side.
      for (Node* side : {&left, &right}) {
        std::string prefix, suffix;
        w.Dialect().StringAffixes(prefix, suffix);
        w.AppendText(prefix);
        WriteOperand(ctx, n, *side, side == &right, w);
        w.AppendText(suffix);
        if (side == &left) WriteOperator(n, w);
      }
      n.hook = false;
      return;
    }
  }
  TextForm(ctx, n, w, false);
  n.hook = false;
}

// Non-binary nodes are handled in the first switch. Binary nodes go through the special cases in
// order: range, prefix test, MATCH, INSTRING and the NULL test. Only then are AND, OR, arithmetic
// and the typed comparisons handled.
void SqlForm(EvalContext& ctx, Node& n, SqlWriter& w) {
  switch (n.kind) {
    case NodeKind::kConstant:
      TextForm(ctx, n, w, false);
      return;
    case NodeKind::kVariable:
      WriteVariableSql(ctx, n, w);
      return;
    case NodeKind::kCall:
      if (IsSqlCall(n)) {
        w.AppendText(n.raw_sql);
        return;
      }
      WriteCallSql(ctx, n, w);
      return;
    case NodeKind::kUnary:
      if (n.op == OpCode::kNot) {
        // Wrapping gives NOT a truth-valued operand, so a numeric operand is written as a "<>"
        // comparison inside NOT ( ).
        WrapAsTruth(n.left);
        w.AppendText("NOT (");
        w.WriteNode(ctx, *n.left);
        w.AppendChar(')');
        return;
      }
      TextForm(ctx, n, w, false);
      return;
    case NodeKind::kBinary:
      break;
  }
  Node& left = *n.left;
  Node& right = *n.right;
  switch (n.op) {
    case OpCode::kRange:
      w.MarkUntranslatable();
      return;
    // For example SUB(name, 1, 3) = 'abc' becomes name LIKE 'abc%'. The rule applies only when the
    // length argument equals the length of the constant's text; otherwise the node falls through
    // to the general rules.
    case OpCode::kEqual:
      // SUB(x, 1, n) = 'n characters' is a prefix test.
      if (IsCallOf(left, BuiltinId::kSub) && HasArg(left, 0) && HasArg(left, 1) && HasArg(left, 2) &&
          IsConstant(right) && IsVariableOrCall(*left.args[0]) && IsConstant(*left.args[1]) &&
          ctx.ComputeLong(*left.args[1]) == 1 && IsConstant(*left.args[2])) {
        std::string prefix;
        CurrentText(ctx, right, prefix);
        if (ctx.ComputeLong(*left.args[2]) == static_cast<std::int32_t>(prefix.size())) {
          w.WriteNode(ctx, *left.args[0]);
          w.AppendText(" LIKE '");
          bool escaped = false;
          AppendLikeLiteral(prefix, w, escaped);
          w.AppendChar('%');
          CloseLike(w, escaped);
          return;
        }
      }
      break;
    case OpCode::kNotEqual:
      if (IsCallOf(left, BuiltinId::kMatch) && IsZeroConstant(right)) {
        WriteMatchSql(ctx, n, left, w);
        return;
      }
      // INSTRING('text', x, 1, 1) <> 0 is a containment test.
      if (IsCallOf(left, BuiltinId::kInString) && IsZeroConstant(right) && HasArg(left, 0) && HasArg(left, 1) &&
          IsConstant(*left.args[0]) && IsVariableOrCall(*left.args[1]) &&
          (!HasArg(left, 3) || ctx.ComputeLong(*left.args[3]) == 1)) {
        std::string needle;
        CurrentText(ctx, *left.args[0], needle);
        bool step_ok = HasArg(left, 2) ? ctx.ComputeLong(*left.args[2]) == 1 : needle.size() == 1;
        if (step_ok) {
          w.WriteNode(ctx, *left.args[1]);
          w.AppendText(" LIKE '%");
          bool escaped = false;
          AppendLikeLiteral(needle, w, escaped);
          w.AppendChar('%');
          CloseLike(w, escaped);
          return;
        }
      }
      break;
    default:
      break;
  }
  // NULL(x) = 0 or = '' becomes "x IS NOT NULL ", and NULL(x) = 1 becomes "x IS NULL ". "<>"
  // reverses the result, and any nonzero or non-empty constant acts like 1.
  if ((n.op == OpCode::kEqual || n.op == OpCode::kNotEqual) && IsCallOf(left, BuiltinId::kNull) &&
      HasArg(left, 0) && IsVariable(*left.args[0]) && IsConstant(right)) {
    bool zero = IsZeroConstant(right) || (IsTextType(right.type) && right.text_value.empty());
    w.WriteNode(ctx, *left.args[0]);
    w.AppendText(" IS ");
    if ((n.op == OpCode::kEqual && zero) || (n.op == OpCode::kNotEqual && !zero)) w.AppendText("NOT ");
    w.AppendText("NULL ");
    return;
  }
  switch (n.op) {
    // Both sides are wrapped as truth values in place before the operator is written.
    case OpCode::kAnd:
    case OpCode::kOr:
      WrapAsTruth(n.left);
      WrapAsTruth(n.right);
      TextForm(ctx, n, w, false);
      return;
    case OpCode::kMultiply: case OpCode::kDivide: case OpCode::kAdd: case OpCode::kSubtract:
      TextForm(ctx, n, w, false);
      return;
    default:  // power, modulus, concatenation, comparisons, XOR, subscript
      WriteTypedComparison(ctx, n, w);
      return;
  }
}

// ---------------------------------------------------------------------------------
// Depth and classification.

std::uint32_t Depth(EvalContext& ctx, Node& n, KeyMap& keymap, std::uint32_t limit, int case_flag) {
  // The result is cached in n.depth, and 0 also means not yet computed, so a zero result is
  // computed again on each call. A variable's depth is its key position from keymap; constants and
  // raw SQL have 0. AND and OR take the lesser side and other operators the greater. Arguments of
  // UPPER and LOWER use case_flag 1, and only the top node passes limit on to Position.
  if (n.depth != 0) return n.depth;
  std::uint32_t d = 0;
  switch (n.kind) {
    case NodeKind::kConstant:
      break;
    case NodeKind::kVariable:
      d = keymap.Position(n, case_flag, limit);
      break;
    case NodeKind::kCall: {
      if (IsSqlCall(n)) break;
      int inner = (IsCallOf(n, BuiltinId::kUpper) || IsCallOf(n, BuiltinId::kLower)) ? 1 : case_flag;
      for (NodePtr& a : n.args)
        if (a) d = std::max(d, Depth(ctx, *a, keymap, 0, inner));
      break;
    }
    case NodeKind::kUnary:
      d = Depth(ctx, *n.left, keymap, 0, case_flag);
      break;
    case NodeKind::kBinary: {
      std::uint32_t l = Depth(ctx, *n.left, keymap, 0, case_flag);
      std::uint32_t r = Depth(ctx, *n.right, keymap, 0, case_flag);
      if (n.op == OpCode::kAnd || n.op == OpCode::kOr) {
        d = std::min(l, r);
      } else {
        d = std::max(l, r);
        if (n.third) d = std::max(d, Depth(ctx, *n.third, keymap, 0, case_flag));
      }
      break;
    }
  }
  n.depth = d;
  return d;
}

// An undecided value stays undecided.
Decision Invert(Decision d) {
  return d == Decision::kTrue ? Decision::kFalse : d == Decision::kFalse ? Decision::kTrue : d;
}

Decision CombineAnd(Decision a, Decision b) {
  if (a == Decision::kFalse || b == Decision::kFalse) return Decision::kFalse;
  if (a == Decision::kTrue && b == Decision::kTrue) return Decision::kTrue;
  return Decision::kUndecided;
}

Decision CombineOr(Decision a, Decision b) {
  if (a == Decision::kTrue || b == Decision::kTrue) return Decision::kTrue;
  if (a == Decision::kFalse && b == Decision::kFalse) return Decision::kFalse;
  return Decision::kUndecided;
}

// This relies on the comparison codes lying together from kEqual to kGreaterEqual.
bool IsComparison(OpCode op) { return op >= OpCode::kEqual && op <= OpCode::kGreaterEqual; }

// A node deeper than limit is undecided. NOT, AND and OR combine their children's decisions, a raw
// SQL call stays undecided, and anything else is evaluated now. In the bound form, a comparison
// exactly at limit is decided only when one side is below limit and the other is column-like.
Decision Classify(EvalContext& ctx, Node& n, KeyMap& keymap, std::uint32_t limit, int case_flag, bool bound) {
  std::uint32_t depth = Depth(ctx, n, keymap, limit, case_flag);
  if (depth > limit) return Decision::kUndecided;
  if (n.kind == NodeKind::kUnary && n.op == OpCode::kNot)
    return Invert(Classify(ctx, *n.left, keymap, limit, case_flag, bound));
  if (n.kind == NodeKind::kBinary && n.op == OpCode::kAnd)
    return CombineAnd(Classify(ctx, *n.left, keymap, limit, case_flag, bound),
                      Classify(ctx, *n.right, keymap, limit, case_flag, bound));
  if (n.kind == NodeKind::kBinary && n.op == OpCode::kOr)
    return CombineOr(Classify(ctx, *n.left, keymap, limit, case_flag, bound),
                     Classify(ctx, *n.right, keymap, limit, case_flag, bound));
  if (IsSqlCall(n)) return Decision::kUndecided;
  if (bound && n.kind == NodeKind::kBinary && IsComparison(n.op) && depth == limit) {
    std::uint32_t l = Depth(ctx, *n.left, keymap, 0, case_flag);
    std::uint32_t r = Depth(ctx, *n.right, keymap, 0, case_flag);
    bool keyed = (l < limit && IsColumnLike(*n.right)) || (r < limit && IsColumnLike(*n.left));
    if (!keyed) return Decision::kUndecided;
  }
  return ctx.ComputeTruth(n) ? Decision::kTrue : Decision::kFalse;
}

// Evaluates n now and returns a new node holding its value. Truth becomes long 0 or 1, and picture
// becomes text. The old subtree is destroyed when n leaves scope.
NodePtr Fold(EvalContext& ctx, NodePtr n) {
  auto c = std::make_unique<Node>();
  switch (n->type) {
    case ResultType::kTruth:
      c->type = ResultType::kLong;
      c->long_value = ctx.ComputeTruth(*n) ? 1 : 0;
      break;
    case ResultType::kLong:
      c->type = ResultType::kLong;
      c->long_value = ctx.ComputeLong(*n);
      break;
    case ResultType::kReal:
      c->type = ResultType::kReal;
      c->real_value = ctx.ComputeReal(*n);
      break;
    default:
      c->type = ResultType::kText;
      ctx.ComputeText(*n, c->text_value);
      break;
  }
  return c;
}

}  // namespace

void WriteText(EvalContext& ctx, Node& node, SqlWriter& writer) { TextForm(ctx, node, writer, false); }
void WriteQuoted(EvalContext& ctx, Node& node, SqlWriter& writer) { TextForm(ctx, node, writer, true); }
void WriteSql(EvalContext& ctx, Node& node, SqlWriter& writer) { SqlForm(ctx, node, writer); }

// Negation means descending order, so -name is written as name DESC. Ranges have no ordering form.
// Variables and calls use the SQL form, and other nodes the text form.
void WriteOrder(EvalContext& ctx, Node& node, SqlWriter& writer) {
  switch (node.kind) {
    case NodeKind::kUnary:
      if (node.op == OpCode::kNegate) {
        WriteOrder(ctx, *node.left, writer);
        writer.AppendText(" DESC");
        return;
      }
      TextForm(ctx, node, writer, false);
      return;
    case NodeKind::kBinary:
      if (node.op == OpCode::kRange) {
        writer.MarkUntranslatable();
        return;
      }
      TextForm(ctx, node, writer, false);
      return;
    case NodeKind::kConstant:
      TextForm(ctx, node, writer, false);
      return;
    case NodeKind::kVariable:
    case NodeKind::kCall:
      SqlForm(ctx, node, writer);
      return;
  }
}

// UPPER and LOWER may nest to any depth, as in UPPER(LOWER(x)).
bool IsColumnLike(const Node& node) {
  if (IsVariable(node)) return true;
  if ((IsCallOf(node, BuiltinId::kUpper) || IsCallOf(node, BuiltinId::kLower)) && HasArg(node, 0))
    return IsColumnLike(*node.args[0]);
  return false;
}

Decision Decide(EvalContext& ctx, Node& node, KeyMap& keymap, std::uint32_t limit, int case_flag) {
  return Classify(ctx, node, keymap, limit, case_flag, false);
}

Decision DecideBound(EvalContext& ctx, Node& node, KeyMap& keymap, std::uint32_t limit, int case_flag) {
  return Classify(ctx, node, keymap, limit, case_flag, true);
}

// Rebuilds the tree bottom-up: each subtree that is decided at limit 0 is replaced by its value,
// and undecided ones are kept. For AND and OR, a side holding the deciding value (false for AND,
// true for OR), or two neutral sides, folds the whole node. A single neutral side is dropped and
// the other side returned, so true AND k becomes k.
NodePtr Freeze(EvalContext& ctx, NodePtr n, KeyMap& keymap, int case_flag) {
  auto undecided = [&](Node& x) { return Decide(ctx, x, keymap, 0, case_flag) == Decision::kUndecided; };
  switch (n->kind) {
    case NodeKind::kConstant:
      return n;
    case NodeKind::kVariable:
      return undecided(*n) ? std::move(n) : Fold(ctx, std::move(n));
    case NodeKind::kCall: {
      if (IsSqlCall(*n)) return n;
      int inner = (IsCallOf(*n, BuiltinId::kUpper) || IsCallOf(*n, BuiltinId::kLower)) ? 1 : case_flag;
      for (NodePtr& a : n->args)
        if (a) a = Freeze(ctx, std::move(a), keymap, inner);
      // The cached depth belonged to the old children, so it is cleared before deciding again.
      n->depth = 0;
      return undecided(*n) ? std::move(n) : Fold(ctx, std::move(n));
    }
    case NodeKind::kUnary:
      n->left = Freeze(ctx, std::move(n->left), keymap, case_flag);
      n->depth = 0;
      // A unary node is decided by its operand alone.
      return undecided(*n->left) ? std::move(n) : Fold(ctx, std::move(n));
    case NodeKind::kBinary:
      break;
  }
  n->left = Freeze(ctx, std::move(n->left), keymap, case_flag);
  n->right = Freeze(ctx, std::move(n->right), keymap, case_flag);
  if (n->third) n->third = Freeze(ctx, std::move(n->third), keymap, case_flag);
  n->depth = 0;
  if (n->op == OpCode::kAnd || n->op == OpCode::kOr) {
    Decision d = Decide(ctx, *n->left, keymap, 0, case_flag);
    Decision e = Decide(ctx, *n->right, keymap, 0, case_flag);
    Decision decider = n->op == OpCode::kAnd ? Decision::kFalse : Decision::kTrue;
    Decision neutral = n->op == OpCode::kAnd ? Decision::kTrue : Decision::kFalse;
    if (d == decider || e == decider || (d == neutral && e == neutral)) return Fold(ctx, std::move(n));
    if (d == neutral) return std::move(n->right);
    if (e == neutral) return std::move(n->left);
    return n;
  }
  // A range is decided as a whole, including its third operand.
  if (n->op == OpCode::kRange) return undecided(*n) ? std::move(n) : Fold(ctx, std::move(n));
  // Any other binary node folds only when every operand is decided.
  bool any_undecided = undecided(*n->left) || undecided(*n->right) || (n->third && undecided(*n->third));
  return any_undecided ? std::move(n) : Fold(ctx, std::move(n));
}

}  // namespace tsl::format
