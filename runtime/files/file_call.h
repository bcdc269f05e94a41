// The dispatcher every file statement goes through (portable): the block's preparation
// routine, registered file callbacks around the driver call, and the thread's
// transactions (COMMIT and ROLLBACK).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/files/file_block.h"

namespace tsl::files {

// The parameters a callback sees and may change: a record of its own, described by its own
// RecordLayout (CallbackParametersLayout) so that a callback written in the language can
// address the fields by label. The argument slots are those of the driver call: a changed
// slot is what the driver gets. String slots (text and length code) stay valid for the
// call; a callback that replaces one keeps its text alive until the call returns. 127 bytes
// where references are 32 bits wide. Upper-case fields are the record's labels.
#pragma pack(push, 1)
// A string slot: a text and its length code, as declaration texts have them (-1
// zero-terminated, -2 length-prefixed, otherwise a fixed length).
struct TextRef {
  const char* text = nullptr;
  int32_t length = 0;
  DeclText decl() const { return DeclText{text, length}; }
};

struct CallbackParameters {
  int32_t AHEAD = 0;
  int32_t BEHIND = 0;
  int32_t BUFFER = 0;
  int32_t FIELD = 0;
  TextRef FIELDLIST;
  int32_t FIELDS = 0;
  FileBlock* FILE = nullptr;
  int32_t INDEX = 0;
  const KeyBlock* KEY1 = nullptr;
  const KeyBlock* KEY2 = nullptr;
  int32_t LEN = 0;
  int32_t OPENMODE = 0;
  int32_t POINTER = 0;
  TextRef POSITION;
  TextRef PROPERTY;
  int32_t RECORDS = 0;
  int32_t SECONDS = 0;
  uint32_t START = 0;
  int32_t STATE = 0;
  uint32_t STOP = 0;
  TextRef TEXT;
  int32_t TIMEOUT = 0;
  TextRef RETURNSTR;
  int32_t RETURNLONG = 0;
  uint8_t RESTOREBUFFER = 0;
  int32_t TRANSACTIONOPCODE = 0;
  uint8_t SAVEBLOB = 0;
  FileBlock* VIEW = nullptr;  // the called block when it is a view of FILE
  uint8_t STOPOPERATION = 0;  // set by a callback: the driver is not called
};
#pragma pack(pop)
static_assert(sizeof(void*) != 4 || sizeof(CallbackParameters) == 127,
              "the parameter record keeps its declared size");

// The RecordLayout bytes of CallbackParameters (built once; lives for the process).
const uint8_t* CallbackParametersLayout();

inline constexpr uint32_t kCallbackErrorTextSize = 256;
inline constexpr uint32_t kCallbackErrorCodeSize = 81;

// An object that sees every operation on a file before and after the driver. Each
// operation gets the opcode, the size of the parameter record, the record, the entry's
// error text buffer (256 bytes) and error code buffer (81 bytes), which a refusing callback
// fills with zero-terminated texts, and the record's layout. Answering false fails the
// operation with error 100 ("Trigger Error") and the texts of the buffers.
class FileCallback {
 public:
  virtual ~FileCallback() = default;
  virtual bool BeforeOperation(Opcode op, uint32_t size, CallbackParameters& p,
                               char* error_text, uint32_t text_size, char* error_code,
                               uint32_t code_size, const uint8_t* layout) = 0;
  virtual bool AfterOperation(Opcode op, uint32_t size, CallbackParameters& p,
                              char* error_text, uint32_t text_size, char* error_code,
                              uint32_t code_size, const uint8_t* layout) = 0;
};

// Fills the argument slots of `p` from the call's words and strings, by the opcode's
// argument shape; string slots point into args.strings, which must outlive `p`.
void FillCallbackParameters(Opcode op, const CallArgs& args, CallbackParameters& p);
// The driver's arguments read back from the slots: a changed slot replaces the word or
// string, an unchanged one keeps the call's own value (a 64-bit offset that the 32-bit
// slot cannot hold survives untouched).
CallArgs ReadBackCallbackParameters(Opcode op, const CallArgs& args,
                                    const CallbackParameters& p);

// Callbacks run in the order they were added. The callback must stay alive until removed.
// Thread-safe.
void AddFileCallback(FileBlock& block, FileCallback* callback);
void RemoveFileCallback(FileBlock& block, FileCallback* callback);

// Runs a numbered operation on a file: preparation, callbacks, the driver. Answers the
// driver's numeric answer; a string answer is left in args.answer.
int32_t FileCall(Opcode op, FileBlock& block, CallArgs& args);
// The same without arguments.
int32_t FileCall(Opcode opcode, FileBlock& block);

// Transactions of the calling thread: a stack of lists of participating files.
void BeginTransaction(std::vector<TransactionRecord*> participants);
// COMMIT or ROLLBACK of the current transaction; posts 91 without one.
void EndTransaction(Opcode verb);
// When a thread ends: commits its open transactions one after another and frees the
// thread's transaction stack. The runtime's thread-end routine calls it; a guard frame
// that abandons code rolls back the transactions opened inside it.
void CommitAllTransactions();

}  // namespace tsl::files
