// EVALUATE, BIND, BindObject, UNBIND, PUSHBIND and POPBIND as the program calls them:
// arguments and results on the calling thread's string stack, failures posted into its
// error record. Portable.
#pragma once

#include "runtime/format/evaluator.h"

namespace tsl::format {

// EVALUATE: pops the expression text and pushes the result ("1" or "" for a truth
// value, the decimal text of a number, or the text). A stale error code is cleared
// first, so the code afterwards is EVALUATE's own: 1010 (text "... at pos n"), 1011
// (text "... <name>"), 1013, 1014 or 1015.
void Evaluate();
// BIND: pops the name (at most 99 characters) and binds the variable to it.
void Bind(const BoundValue* variable);
void BindObject(const BoundValue* object);
// UNBIND: pops the name.
void Unbind();
void PushBind(bool keep_outer);
// POPBIND: 1012 without a matching PUSHBIND.
void PopBind();

}  // namespace tsl::format
