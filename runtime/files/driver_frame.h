// The steps every driver performs around its own work (portable): instance creation under
// the driver lock, the state check, the refresh of names, and the completion that traces,
// updates the state word, records the last operations and posts the error.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "runtime/files/file_block.h"
#include "runtime/files/os_file.h"
#include "runtime/files/state_rules.h"

namespace tsl::files {

// What a driver supplies to the common steps.
class DriverOps {
 public:
  virtual ~DriverOps() = default;
  virtual std::string_view Name() const = 0;
  // The process-wide driver lock; not taken for THREAD files.
  virtual std::mutex& DriverLock() = 0;
  virtual FileSystem& Files() = 0;
  // A new zero-state instance of the driver's own type.
  virtual std::unique_ptr<DriverInstance> NewInstance() = 0;
  // Reads the record layout, checks the declaration and sets the driver's defaults.
  // Answers 0 or the error that discards the half-built instance (8, 47, 75).
  virtual int32_t Prepare(DriverInstance& instance, FileBlock& block) = 0;
  // The driver's own work; answers the error code (0 success, -1 failure without a code)
  // and sets *answer for operations with a numeric answer.
  virtual int32_t Work(DriverInstance& instance, FileBlock& block, Opcode op,
                       DriverKeyData* key, CallArgs& args, int32_t* answer) = 0;
  // The POSITIONfile answer for the current state into `out` (empty when the driver has
  // none). The common steps keep it after every NEXT and PREVIOUS for GETSTATE, so a
  // driver whose position is at hand answers it without going through Work.
  virtual void Position(DriverInstance& instance, FileBlock& block, std::string& out);
  // Whether the driver's saved positions are text or binary bytes (see CheckState).
  virtual PositionKind Positions() const { return PositionKind::kText; }
  // The file's size read again from the system (property 29511); 80 when not known.
  virtual int32_t FileSize(DriverInstance& instance, uint64_t* size) { return 80; }
  // The transaction record a new instance's file starts with: which of COMMIT, ROLLBACK and
  // UNLOCK the end of a transaction sends to the file.
  virtual TransactionRecord NewTransactionRecord() const { return {}; }
};

// Runs one driver call through the common steps; the driver's DriverEntry calls this.
int32_t RunDriverCall(DriverOps& ops, Opcode op, FileBlock& block, CallArgs& args);

// The NAME answer of a file: the block's declared name while the file is closed and its
// name was not set through a property, otherwise the instance's name (the full path).
std::string NameAnswer(const FileBlock& block);

}  // namespace tsl::files
