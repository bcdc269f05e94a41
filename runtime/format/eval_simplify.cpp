// Folding of constant subtrees, with the short cuts of AND and OR. Portable.
#include "runtime/format/eval_simplify.h"

#include "runtime/format/eval_builtins.h"

namespace tsl::format::eval_internal {

namespace {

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


}  // namespace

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

}  // namespace tsl::format::eval_internal
