// The file statements on top of the value stack and FileCall (portable).
#include "runtime/files/file_statements.h"

#include <string>

#include "runtime/core/string_stack.h"
#include "runtime/files/file_call.h"

namespace tsl::files {

// The opcode's strings are popped in turn, so strings[0] is the last one pushed. A string answer
// is pushed as a copy after the call, and the numeric result is FileCall's own.
int32_t FileStatement(Opcode op, FileBlock& block, int64_t w0, int64_t w1, int64_t w2) {
  CallArgs args;
  args.words[0] = w0;
  args.words[1] = w1;
  args.words[2] = w2;
  for (int i = StringArgumentCount(op); i > 0; --i) args.strings.push_back(core::PopString());
  const int32_t result = FileCall(op, block, args);
  if (AnswersString(op)) core::PushTextCopy(args.answer);
  return result;
}

int32_t KeyStatement(Opcode op, KeyBlock& key, int64_t w1, int64_t w2) {
  // A key with no file makes no driver call and answers 0.
  if (!key.file) {
    if (AnswersString(op)) core::PushEmptyText();
    for (int i = StringArgumentCount(op); i > 0; --i) core::Drop();
    return 0;
  }
  // The key block's address goes in word 0, where key-level operations read the key pointer.
  return FileStatement(op, *key.file, reinterpret_cast<int64_t>(&key), w1, w2);
}

void DestroyFile(FileBlock& block, int32_t thread_number) {
  CallArgs args;
  args.words[0] = thread_number;
  FileCall(Opcode::kDESTROY, block, args);
  // The hook runs after the driver's DESTROY and sees the same arguments.
  if (block.destroy_hook) block.destroy_hook(Opcode::kDESTROY, block, args);
}

void BuildEvent(FileBlock& block) {
  // Blocks with any other tag, or without a driver or instance, get no call.
  const bool plausible_tag = block.tag == FileBlock::kFileTag || block.tag == 32 ||
                             block.tag == 33 || block.tag == 0;
  if (!plausible_tag || !block.driver || !block.instance) return;
  FileStatement(Opcode::kBUILDevent, block);
}

void Commit() { EndTransaction(Opcode::kCOMMIT); }
void Rollback() { EndTransaction(Opcode::kROLLBACK); }

}  // namespace tsl::files
