// The evaluator's parser: expression text to a tree. Portable; private to the evaluator.
#pragma once

#include <string_view>

#include "runtime/format/evaluator.h"

namespace tsl::format::eval_internal {

// The tree of `text` with names looked up in `ctx`; null and the error (1010 with "at pos
// n", 1011 with the name) when the text is no expression or breaks a nesting limit.
NodePtr ParseExpression(std::string_view text, const EvalContext& ctx, EvalStatus& status);

}  // namespace tsl::format::eval_internal
