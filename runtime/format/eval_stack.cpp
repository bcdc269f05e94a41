// The evaluator's built-ins on the value stack and the error record. Portable.
#include "runtime/format/eval_stack.h"

#include "runtime/core/error_record.h"
#include "runtime/core/string_stack.h"

#include <string>

namespace tsl::format {
namespace {

// Posts an evaluator error with its detail after the number's text.
void PostStatus(const EvalStatus& status) {
  // A status without an error posts nothing, so a code that is already in the record stays there.
  if (status.ok()) return;
  // The detail, such as "at pos 7" or an unbound name, is appended to the text that PostError
  // gives the code.
  core::PostError(status.code);
  if (!status.detail.empty()) core::AppendErrorText(status.detail.c_str());
}

// The calling thread's context, or null after posting 1013.
EvalContext* Context() {
  // A thread that has no evaluator context gets null here and 1013 in its record, and each caller
  // then skips its work.
  EvalContext* ctx = ThreadEvalContext();
  if (!ctx) core::PostError(EvalError::kNoEvaluator);
  return ctx;
}

std::string PopName() {
  // The buffer holds kMaxNameLength characters plus the terminating zero; PopIntoZBuffer is given
  // its full size.
  char buffer[kMaxNameLength + 1];
  core::PopIntoZBuffer(buffer, sizeof buffer);
  return buffer;
}

}  // namespace

void Evaluate() {
  // Clearing comes before Context(), so a 1013 posted there is not wiped out.
  core::ClearError();
  std::string text = core::PopString();
  EvalContext* ctx = Context();
  if (!ctx) {
    // Without a context an empty text is still pushed, so the caller always finds exactly one
    // result on the stack.
    core::PushEmptyText();
    return;
  }
  EvalStatus status;
  // A result is pushed even when the status holds an error, and the error is posted only after
  // that push.
  EvalValue v = ctx->Evaluate(text, status);
  switch (v.type) {
    case ResultType::kTruth:
      core::PushFlag(v.long_value != 0);
      break;
    case ResultType::kLong:
      core::PushInteger(v.long_value);
      break;
    case ResultType::kReal:
      core::PushDouble(v.real_value);
      break;
    default:
      core::PushTextCopy(v.text);
      break;
  }
  PostStatus(status);
}

void Bind(const BoundValue* variable) {
  std::string name = PopName();
  // The name is popped before the context is checked, so the stack stays balanced even when 1013
  // is posted.
  if (EvalContext* ctx = Context()) PostStatus(ctx->Bind(name, variable));
}

void BindObject(const BoundValue* object) {
  std::string name = PopName();
  if (EvalContext* ctx = Context()) PostStatus(ctx->BindObject(name, object));
}

void Unbind() {
  std::string name = PopName();
  if (EvalContext* ctx = Context()) PostStatus(ctx->Unbind(name));
}

void PushBind(bool keep_outer) {
  if (EvalContext* ctx = Context()) PostStatus(ctx->PushBind(keep_outer));
}

void PopBind() {
  if (EvalContext* ctx = Context()) PostStatus(ctx->PopBind());
}

}  // namespace tsl::format
