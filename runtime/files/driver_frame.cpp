// The common steps around every driver operation (portable).
#include "runtime/files/driver_frame.h"

#include <optional>

#include "runtime/core/error_codes.h"
#include "runtime/core/fault_safe_lock.h"
#include "runtime/files/error_port.h"
#include "runtime/files/saved_states.h"
#include "runtime/files/trace_log.h"

namespace tsl::files {

using enum core::ErrorCode;
using core::ErrorNumber;

namespace {

bool IsThreadFile(const FileBlock& block) { return (block.attributes & attr::kThread) != 0; }

void CopyNames(DriverInstance& instance, const FileBlock& block, bool only_non_empty) {
  auto refresh = [&](std::string& part, DeclText text, uint8_t changed_bit) {
    if (instance.changed_parts & changed_bit) return;
    std::string value = PlainText(text);
    if (only_non_empty && value.empty()) return;
    part = std::move(value);
  };
  refresh(instance.name, block.name, kChangedName);
  refresh(instance.owner, block.owner, kChangedOwner);
  refresh(instance.driver_string, block.driver_string, kChangedDriverString);
}

std::unique_ptr<DriverInstance> BareInstance(DriverOps& ops, FileBlock& block) {
  auto instance = ops.NewInstance();
  instance->file = &block;
  instance->attributes = static_cast<uint8_t>(block.attributes >> 1);
  instance->record = block.record;
  instance->record_length = block.record_length;
  instance->driver_name = std::string(ops.Name());
  CopyNames(*instance, block, false);
  return instance;
}

}  // namespace

void DriverOps::Position(DriverInstance& instance, FileBlock& block, std::string& out) {
  CallArgs args;
  int32_t answer = 0;
  if (Work(instance, block, Opcode::kPOSITIONfile, nullptr, args, &answer) != 0)
    out.clear();
  else
    out = std::move(args.answer);
}

std::string NameAnswer(const FileBlock& block) {
  const DriverInstance* instance = block.instance.get();
  if (!instance || (!(instance->state & state::kOpen) && !(instance->changed_parts & kChangedName)))
    return ExactText(block.name);
  return instance->name;
}

int32_t RunDriverCall(DriverOps& ops, Opcode op, FileBlock& block, CallArgs& args) {
  if (op == Opcode::kQUERY_VIEW) return 0;
  const OpcodeRow& row = RowOf(op);
  const bool thread_file = IsThreadFile(block);
  // The driver lock, unless the file is per-thread. Instance creation reads the record
  // layout and opens the trace log under it, so a hold is one a guard frame releases when a
  // fault abandons the operation.
  auto lock = [&](std::optional<core::FaultSafeLock>& hold) {
    if (!thread_file) hold.emplace(ops.DriverLock());
  };
  const bool is_close = op == Opcode::kCLOSE;
  const bool is_destroy = op == Opcode::kDESTROY;

  // The instance is read without the lock (the slot publishes a new one with a release
  // store): an operation on an existing instance takes no lock here.
  DriverInstance* instance = block.instance.get();
  // A rebuild waits until the file is closed: destroying the instance of an open file would
  // close the file under the program (CLEANUP marks an open file's instance too).
  if (instance && instance->needs_reset && !(instance->state & state::kOpen) && !is_destroy) {
    errors::Save();
    CallArgs destroy_args;
    RunDriverCall(ops, Opcode::kDESTROY, block, destroy_args);
    errors::Restore();
    instance = nullptr;
  }

  DriverKeyData* key = nullptr;
  const KeyBlock* key_block = nullptr;
  if (row.params.words[0] == ParamSlot::kKEY1) {
    key_block = static_cast<const KeyBlock*>(args.pointer(0));
    if (key_block) key = key_block->driver_key;
  }

  int32_t code = 0;
  int32_t answer = 0;

  if (op == Opcode::k107) {
    // A bare instance is built and released again when there is none; the operation
    // itself is not supported.
    if (!instance) BareInstance(ops, block).reset();
    code = ErrorNumber(kUnsupportedDriverFunction);
  } else if (!instance && !is_close && !is_destroy) {
    std::optional<core::FaultSafeLock> hold;
    lock(hold);
    // Another thread's first operation on the same file may have built it meanwhile.
    instance = block.instance.get();
    if (!instance) {
      auto fresh = BareInstance(ops, block);
      fresh->trace = TraceLog::Open(*fresh, ops.Files());
      code = ops.Prepare(*fresh, block);
      if (code == 0) {
        block.instance = std::move(fresh);
        instance = block.instance.get();
        if (!block.open_state)
          block.open_state = std::make_unique<TransactionRecord>(ops.NewTransactionRecord());
        block.open_state->file = &block;
      }
    }
  }

  // The clock is read only for an operation whose line the trace log will time (a clock
  // read costs as much as a buffered NEXT).
  const bool timed = instance && instance->trace && instance->trace->on();
  const uint64_t start_ms = timed ? ops.Files().NowMilliseconds() : TraceLog::kNotTimed;
  if (code == 0 && instance) {
    if (key && key->instance && key->instance != instance) {
      code = ErrorNumber(kInvalidKeyFile);
    } else {
      if ((row.flags & opflag::kSequential) && instance->has_resync)
        code = Resynchronise(ops, *instance, block, op);
      if (code == 0) {
        const std::string_view position =
            args.strings.empty() ? std::string_view() : std::string_view(args.strings[0]);
        code = CheckState(instance->state, instance->post_actions, op, key, position,
                          ops.Positions());
      }
      if (code == 0) {
        if ((row.flags & opflag::kRefreshesNames) && !(instance->state & state::kOpen))
          CopyNames(*instance, block, true);
        code = ops.Work(*instance, block, op, key, args, &answer);
      }
    }
  }

  // Completion.
  if (instance && instance->trace && instance->trace->on() &&
      !(block.dispatch_flags & kDispatchNoTrace) && row.trace != TraceForm::kNone)
    instance->trace->Operation(*instance, key_block, op, code, start_ms);

  const bool string_op = (row.flags & opflag::kAnswersString) != 0;
  const bool is_name = op == Opcode::kNAME;
  if (is_name && code != 0) {
    args.answer = NameAnswer(block);
    args.has_answer = true;
  }
  if (instance) UpdateState(instance->state, instance->post_actions, op, key, code);
  if (string_op) {
    if (!instance && !is_name) args.answer.clear();
    if (!instance && is_name) args.answer = NameAnswer(block);
    if (code != 0 && code != -1 && !is_name) args.answer.clear();
    args.has_answer = true;
  }

  if (instance) {
    instance->last_error = code == -1 ? 0 : code;
    const uint32_t actions = code == 0 ? instance->post_actions : 0;
    if (code == 0 && (actions & post::kClearError)) errors::Clear();
    if (code == ErrorNumber(kInvalidRecordDeclaration) ||
        (op == Opcode::kCREATE && code != 0 && code != ErrorNumber(kFileAlreadyOpen)))
      instance->needs_reset = true;
    if (actions & post::kRememberLastOp) {
      instance->last_op = op;
      instance->last_result = code;
      if (row.flags & opflag::kKeepsPosition)
        ops.Position(*instance, block, instance->saved_position);
    }
    if (actions & post::kRememberRecordOp)
      instance->record_op = op;
    else if (actions & post::kForgetRecordOp)
      instance->record_op = Opcode::kNone;
    if (actions & post::kDropResync) {
      instance->has_resync = false;
      instance->resync_position.clear();
    }
    if (is_destroy) {
      std::optional<core::FaultSafeLock> hold;
      lock(hold);
      block.instance.reset();
      block.open_state.reset();
      instance = nullptr;
    }
  }
  if (code != 0 && code != -1) {
    errors::Post(code);
    errors::SetErrorFile(&block);
  }
  if (code != 0 && (op == Opcode::kBOF || op == Opcode::kEOF)) answer = 1;
  return answer;
}

}  // namespace tsl::files
