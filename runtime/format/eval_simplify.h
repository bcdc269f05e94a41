// Simplification of expression trees: every subtree that depends on no variable is
// replaced by its value. Portable; private to the evaluator.
#pragma once

#include "runtime/format/evaluator.h"

namespace tsl::format::eval_internal {

// Folds the constant subtrees of a parsed tree; errors met while computing them are posted
// into the context. Returns whether the whole tree is now a constant.
bool Simplify(EvalContext& ctx, NodePtr& n);

}  // namespace tsl::format::eval_internal
