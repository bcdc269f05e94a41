// The file dispatcher, the callback registry and transactions (portable).
#include "runtime/files/file_call.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "runtime/files/error_port.h"

namespace tsl::files {
namespace {

struct RegistryEntry {
  std::vector<FileCallback*> callbacks;
  std::string error_text;  // 256 bytes in the declaration's terms
  std::string error_code;  // 81 bytes
};

std::mutex g_registry_mutex;
std::map<const FileBlock*, RegistryEntry>& Registry() {
  static std::map<const FileBlock*, RegistryEntry> registry;
  return registry;
}

// Looks up the entry of a block; a view without an entry of its own uses its primary's.
// Answers a copy of the callback list so callbacks may run without the lock.
bool FindEntry(const FileBlock* block, const FileBlock** owner, std::vector<FileCallback*>* list) {
  std::lock_guard lock(g_registry_mutex);
  auto& registry = Registry();
  auto it = registry.find(block);
  if (it == registry.end() && block->tag != FileBlock::kFileTag && block->primary)
    it = registry.find(block->primary);
  if (it == registry.end() || it->second.callbacks.empty()) return false;
  *owner = it->first;
  *list = it->second.callbacks;
  return true;
}

bool StraightToDriver(int32_t opcode) {
  switch (static_cast<Opcode>(opcode)) {
    case Opcode::kQUERY_KEY: case Opcode::kQUERY_VIEW: case Opcode::kInternal87:
    case Opcode::kInternal91: case Opcode::kInternal94: case Opcode::kCOUNTRECORDS:
    case Opcode::kSQLCALLBACK:
      return true;
    default:
      return false;
  }
}

struct Failure {
  bool reported = false;
  void Report(const std::string& text, const std::string& code, FileBlock* file) {
    if (reported) return;
    reported = true;
    errors::Post(100);
    errors::SetFileError(code.substr(0, 80), std::string_view(text).substr(0, 255));
    if (file && file->tag == FileBlock::kFileTag) errors::SetErrorFile(file);
  }
};

int32_t CallWithCallbacks(int32_t opcode, FileBlock& block, CallArgs& args,
                          FileBlock* file, const std::vector<FileCallback*>& callbacks) {
  CallbackParameters p;
  p.opcode = opcode;
  p.FILE = file;
  p.VIEW = file != &block ? &block : nullptr;
  p.args = args;
  std::vector<FileCallback*> primary_callbacks;
  const FileBlock* primary_owner = nullptr;
  CallbackParameters p2;
  const bool has_primary = p.VIEW && block.primary &&
                           FindEntry(block.primary, &primary_owner, &primary_callbacks) &&
                           primary_owner != file;
  if (has_primary) {
    p2 = p;
    p2.FILE = block.primary;
  }
  std::string text, code;
  Failure failure;
  bool failed = false;
  for (FileCallback* cb : callbacks) {
    if (!cb->BeforeOperation(opcode, p, text, code)) {
      failed = true;
      failure.Report(text, code, file);
    }
    if (p.STOPOPERATION) break;
  }
  if (!failed && !p.STOPOPERATION && has_primary) {
    for (FileCallback* cb : primary_callbacks) {
      if (!cb->BeforeOperation(opcode, p2, text, code)) {
        failed = true;
        failure.Report(text, code, file);
      }
      if (p2.STOPOPERATION) break;
    }
  }
  const bool stopped = p.STOPOPERATION || p2.STOPOPERATION;
  const bool string_op = AnswersString(static_cast<Opcode>(opcode));
  if (!failed && !stopped) {
    CallArgs driver_args = p.args;
    p.RETURNLONG = block.driver(opcode, block, driver_args);
    if (string_op) p.RETURNSTR = driver_args.answer;
    p2.RETURNLONG = p.RETURNLONG;
    p2.RETURNSTR = p.RETURNSTR;
  }
  if (!stopped) {
    for (FileCallback* cb : callbacks)
      if (!cb->AfterOperation(opcode, p, text, code)) failure.Report(text, code, file);
    if (has_primary)
      for (FileCallback* cb : primary_callbacks)
        if (!cb->AfterOperation(opcode, p2, text, code)) failure.Report(text, code, file);
  }
  if (string_op) {
    args.answer = p.RETURNSTR;
    args.has_answer = true;
  }
  return p.RETURNLONG;
}

thread_local std::vector<std::vector<TransactionRecord*>> t_transactions;

}  // namespace

void AddFileCallback(FileBlock& block, FileCallback* callback) {
  std::lock_guard lock(g_registry_mutex);
  Registry()[&block].callbacks.push_back(callback);
}

void RemoveFileCallback(FileBlock& block, FileCallback* callback) {
  std::lock_guard lock(g_registry_mutex);
  auto it = Registry().find(&block);
  if (it == Registry().end()) return;
  auto& list = it->second.callbacks;
  list.erase(std::remove(list.begin(), list.end(), callback), list.end());
  if (list.empty()) Registry().erase(it);
}

int32_t FileCall(int32_t opcode, FileBlock& block, CallArgs& args) {
  bool prepared_file = false;
  if (block.prepare) {
    if (block.tag == FileBlock::kFileTag) {
      prepared_file = true;
      if (!(block.dispatch_flags & kDispatchPrepared)) {
        block.dispatch_flags |= kDispatchPrepared;
        block.prepare(block);
      }
    } else {
      auto prepare = block.prepare;
      block.prepare = nullptr;  // a view's preparation runs once
      prepare(block);
    }
  }
  if (!block.driver) return 0;
  int32_t result = 0;
  const FileBlock* owner = nullptr;
  std::vector<FileCallback*> callbacks;
  if (StraightToDriver(opcode) || !FindEntry(&block, &owner, &callbacks))
    result = block.driver(opcode, block, args);
  else
    result = CallWithCallbacks(opcode, block, args, const_cast<FileBlock*>(owner), callbacks);
  if ((opcode == static_cast<int32_t>(Opcode::kCLOSE) ||
       opcode == static_cast<int32_t>(Opcode::kDESTROY)) &&
      prepared_file)
    block.dispatch_flags &= static_cast<uint8_t>(~kDispatchPrepared);
  return result;
}

int32_t FileCall(Opcode opcode, FileBlock& block) {
  CallArgs args;
  return FileCall(static_cast<int32_t>(opcode), block, args);
}

void BeginTransaction(std::vector<TransactionRecord*> participants) {
  for (TransactionRecord* r : participants) r->taking_part = true;
  t_transactions.push_back(std::move(participants));
}

void EndTransaction(int32_t verb) {
  errors::Clear();
  if (t_transactions.empty()) {
    errors::Post(91);  // LOGOUT Not Active
    return;
  }
  std::vector<TransactionRecord*> list = std::move(t_transactions.back());
  t_transactions.pop_back();
  if (list.empty()) return;
  bool saved = false;
  auto send = [&](FileBlock* file, Opcode op, int64_t word) {
    if (!file) return;
    CallArgs args;
    args.words[0] = word;
    FileCall(op, *file, args);
    if (!saved && errors::Code() != 0) {
      errors::Save();  // the first error is the one the caller sees
      saved = true;
    }
  };
  send(list.front()->file, Opcode::kSTARTRAN, verb);
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    TransactionRecord* r = *it;
    if (verb == static_cast<int32_t>(Opcode::kCOMMIT) && r->commit) send(r->file, Opcode::kCOMMIT, 0);
    if (verb == static_cast<int32_t>(Opcode::kROLLBACK) && r->rollback)
      send(r->file, Opcode::kROLLBACK, 0);
    if (r->unlock) send(r->file, Opcode::kUNLOCK, 0);
    r->taking_part = false;
  }
  send(list.front()->file, Opcode::kENDTRAN, verb);
  if (saved) errors::Restore();
}

void CommitAllTransactions() {
  while (!t_transactions.empty()) EndTransaction(static_cast<int32_t>(Opcode::kCOMMIT));
}

}  // namespace tsl::files
