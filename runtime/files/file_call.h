// The dispatcher every file statement goes through (portable): the block's preparation
// routine, registered file callbacks around the driver call, and the thread's
// transactions (COMMIT and ROLLBACK).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/files/file_block.h"

namespace tsl::files {

// The parameters a callback sees and may change; the argument slots are those of the
// driver call, so a changed slot is what the driver gets.
struct CallbackParameters {
  int32_t opcode = 0;
  FileBlock* FILE = nullptr;
  FileBlock* VIEW = nullptr;  // the called block when it is a view of FILE
  CallArgs args;              // the argument words and strings of the call
  std::string RETURNSTR;
  int32_t RETURNLONG = 0;
  bool STOPOPERATION = false;
};

// An object that sees every operation on a file before and after the driver. Answering
// false fails the operation with error 100 ("Trigger Error") and the callback's texts.
class FileCallback {
 public:
  virtual ~FileCallback() = default;
  virtual bool BeforeOperation(int32_t opcode, CallbackParameters& p, std::string& error_text,
                               std::string& error_code) = 0;
  virtual bool AfterOperation(int32_t opcode, CallbackParameters& p, std::string& error_text,
                              std::string& error_code) = 0;
};

// Callbacks run in the order they were added. The callback must stay alive until removed.
// Thread-safe.
void AddFileCallback(FileBlock& block, FileCallback* callback);
void RemoveFileCallback(FileBlock& block, FileCallback* callback);

// Runs a numbered operation on a file: preparation, callbacks, the driver. Answers the
// driver's numeric answer; a string answer is left in args.answer.
int32_t FileCall(int32_t opcode, FileBlock& block, CallArgs& args);
inline int32_t FileCall(Opcode opcode, FileBlock& block, CallArgs& args) {
  return FileCall(static_cast<int32_t>(opcode), block, args);
}
// The same without arguments.
int32_t FileCall(Opcode opcode, FileBlock& block);

// Transactions of the calling thread: a stack of lists of participating files.
void BeginTransaction(std::vector<TransactionRecord*> participants);
// COMMIT (verb 8) or ROLLBACK (verb 40) of the current transaction; posts 91 without one.
void EndTransaction(int32_t verb);
// When a thread ends: commits its open transactions one after another.
void CommitAllTransactions();

}  // namespace tsl::files
