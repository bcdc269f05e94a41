// The file dispatcher, the callback registry and transactions (portable).
#include "runtime/files/file_call.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "runtime/core/error_codes.h"
#include "runtime/core/fault_guard.h"
#include "runtime/core/thread_end.h"
#include "runtime/files/error_port.h"
#include "runtime/core/fault_safe_lock.h"

namespace tsl::files {

using enum core::ErrorCode;
using core::ErrorNumber;

namespace {

// A file's callbacks and the two error buffers they fill. Held by shared pointer so that a
// call in progress keeps its entry while another thread removes the file's callbacks.
struct RegistryEntry {
  const FileBlock* file = nullptr;
  std::vector<FileCallback*> callbacks;
  char error_text[kCallbackErrorTextSize] = {};
  char error_code[kCallbackErrorCodeSize] = {};
};
using EntryRef = std::shared_ptr<RegistryEntry>;

std::mutex g_registry_mutex;
// How many files have callbacks: while none has, a call needs no look-up under the lock.
std::atomic<std::size_t> g_registered{0};
std::map<const FileBlock*, EntryRef>& Registry() {
  static std::map<const FileBlock*, EntryRef> registry;
  return registry;
}

// Looks up the entry of a block; a view without an entry of its own uses its primary's.
// The callback list of the answer is a copy, so callbacks run without the lock.
EntryRef FindEntry(const FileBlock* block) {
  std::lock_guard lock(g_registry_mutex);
  auto& registry = Registry();
  auto it = registry.find(block);
  if (it == registry.end() && block->tag != FileBlock::kFileTag && block->primary)
    it = registry.find(block->primary);
  if (it == registry.end() || it->second->callbacks.empty()) return nullptr;
  return it->second;
}

// The buffers' texts, bounded even when a callback left them unterminated.
std::string BufferText(const char* buffer, size_t size) {
  size_t n = 0;
  while (n < size && buffer[n]) ++n;
  return std::string(buffer, n);
}

struct Failure {
  bool reported = false;
  void Report(const RegistryEntry& entry, FileBlock* file) {
    if (reported) return;
    reported = true;
    errors::Post(ErrorNumber(kTriggerError));
    errors::SetFileError(BufferText(entry.error_code, sizeof entry.error_code - 1),
                         BufferText(entry.error_text, sizeof entry.error_text - 1));
    if (file && file->tag == FileBlock::kFileTag) errors::SetErrorFile(file);
  }
};

// One side of the callback sequence: an entry, its callbacks' copy and its record.
struct Side {
  EntryRef entry;
  std::vector<FileCallback*> callbacks;
  CallbackParameters p;

  // Runs Before (or After) of each callback in order; answers false when one refused.
  bool Run(bool before, Opcode op, Failure& failure, FileBlock* file) {
    bool ok = true;
    RegistryEntry& e = *entry;
    for (FileCallback* cb : callbacks) {
      const bool passed =
          before ? cb->BeforeOperation(op, sizeof p, p, e.error_text, sizeof e.error_text,
                                       e.error_code, sizeof e.error_code,
                                       CallbackParametersLayout())
                 : cb->AfterOperation(op, sizeof p, p, e.error_text, sizeof e.error_text,
                                      e.error_code, sizeof e.error_code,
                                      CallbackParametersLayout());
      if (!passed) {
        ok = false;
        failure.Report(e, file);
      }
      if (before && p.STOPOPERATION) break;
    }
    return ok;
  }
};

// The driver call itself. A processor fault inside the driver ends the operation: 90
// ("File System Error") with the fault's name as the file error code and its stack
// listing as the text, an empty string for an operation that answers one, and the
// statement goes on normally.
int32_t CallDriver(Opcode op, FileBlock& block, CallArgs& args) {
  int32_t result = 0;
  core::FaultDescription fault;
  if (core::FaultGuarded([&] { result = block.driver(op, block, args); }, &fault))
    return result;
  errors::Post(ErrorNumber(kFileSystemError));
  errors::SetFileError(fault.name, std::string_view(fault.listing));
  if (block.tag == FileBlock::kFileTag) errors::SetErrorFile(&block);
  if (AnswersString(op)) {
    args.answer.clear();
    args.has_answer = true;
  }
  return 0;
}

int32_t CallWithCallbacks(Opcode op, FileBlock& block, CallArgs& args, EntryRef entry) {
  FileBlock* file = const_cast<FileBlock*>(entry->file);
  Side main_side;
  main_side.entry = entry;
  {
    std::lock_guard lock(g_registry_mutex);
    main_side.callbacks = entry->callbacks;
  }
  // A refusing callback fills the buffers; texts of an earlier call must not show instead.
  entry->error_text[0] = entry->error_code[0] = '\0';
  CallbackParameters& p = main_side.p;
  p.FILE = file;
  p.VIEW = file != &block ? &block : nullptr;
  FillCallbackParameters(op, args, p);
  Side primary_side;
  if (p.VIEW && block.primary) {
    EntryRef e2 = FindEntry(block.primary);
    if (e2 && e2 != entry) {
      std::lock_guard lock(g_registry_mutex);
      primary_side.entry = e2;
      primary_side.callbacks = e2->callbacks;
      primary_side.p = p;
      primary_side.p.FILE = block.primary;
    }
    if (primary_side.entry)
      primary_side.entry->error_text[0] = primary_side.entry->error_code[0] = '\0';
  }
  const bool has_primary = primary_side.entry != nullptr;
  Failure failure;
  bool failed = !main_side.Run(true, op, failure, file);
  if (!failed && !p.STOPOPERATION && has_primary)
    failed = !primary_side.Run(true, op, failure, file);
  const bool stopped = p.STOPOPERATION || (has_primary && primary_side.p.STOPOPERATION);
  const bool string_op = AnswersString(op);
  std::string answer;  // what RETURNSTR refers to until the call returns
  if (!failed && !stopped) {
    CallArgs driver_args = ReadBackCallbackParameters(op, args, p);
    p.RETURNLONG = CallDriver(op, block, driver_args);
    if (string_op) {
      answer = std::move(driver_args.answer);
      p.RETURNSTR = TextRef{answer.data(), static_cast<int32_t>(answer.size())};
    }
    primary_side.p.RETURNLONG = p.RETURNLONG;
    primary_side.p.RETURNSTR = p.RETURNSTR;
  }
  if (!stopped) {
    main_side.Run(false, op, failure, file);
    if (has_primary) primary_side.Run(false, op, failure, file);
  }
  if (string_op) {
    args.answer = ExactText(p.RETURNSTR.decl());
    args.has_answer = true;
  }
  return p.RETURNLONG;
}

// The thread's stack of transaction lists, created on first use. A plain pointer:
// thread-local destructors are unreliable with the Windows toolchain's threads, so the
// thread-end routine commits what is left and frees it (CommitAllTransactions).
using TransactionStack = std::vector<std::vector<TransactionRecord*>>;
thread_local TransactionStack* t_transactions = nullptr;

// Set by the first transaction of the process. Guard frames ask for the depth on every
// driver call; until a thread has begun a transaction the answer needs no per-thread
// lookup.
std::atomic<bool> g_transactions_used{false};

TransactionStack& Transactions() {
  if (!t_transactions) {
    g_transactions_used.store(true, std::memory_order_relaxed);
    core::EnsureThreadEndRuns();
    t_transactions = new TransactionStack;
  }
  return *t_transactions;
}

std::size_t TransactionDepth() {
  if (!g_transactions_used.load(std::memory_order_relaxed)) return 0;
  return t_transactions ? t_transactions->size() : 0;
}

// A guard frame abandoned the code that would have ended these: their work is
// incomplete, so they are rolled back rather than committed.
void RollBackTo(std::size_t depth) {
  while (TransactionDepth() > depth) EndTransaction(Opcode::kROLLBACK);
}

// A guard frame unwinds the stacks last registered first: the lock holds come after the
// transactions, so the locks an abandoned driver held are free again before the rollback
// calls the drivers.
[[maybe_unused]] const bool kTransactionsRegistered =
    core::AddThreadEndProcedure(core::ThreadEndStage::kCloseFrames, CommitAllTransactions) &&
    core::AddFrameStack({TransactionDepth, RollBackTo}) &&
    core::AddFrameStack(core::FaultSafeLockFrames());

}  // namespace

void AddFileCallback(FileBlock& block, FileCallback* callback) {
  std::lock_guard lock(g_registry_mutex);
  EntryRef& entry = Registry()[&block];
  if (!entry) {
    entry = std::make_shared<RegistryEntry>();
    entry->file = &block;
  }
  entry->callbacks.push_back(callback);
  g_registered.store(Registry().size(), std::memory_order_release);
}

void RemoveFileCallback(FileBlock& block, FileCallback* callback) {
  std::lock_guard lock(g_registry_mutex);
  auto it = Registry().find(&block);
  if (it == Registry().end()) return;
  auto& list = it->second->callbacks;
  list.erase(std::remove(list.begin(), list.end(), callback), list.end());
  if (list.empty()) Registry().erase(it);
  g_registered.store(Registry().size(), std::memory_order_release);
}

int32_t FileCall(Opcode op, FileBlock& block, CallArgs& args) {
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
  // While no file has callbacks the registry is not looked at (no lock, no reference).
  EntryRef entry;
  if (g_registered.load(std::memory_order_acquire) != 0 && !HasFlag(op, opflag::kNoCallbacks))
    entry = FindEntry(&block);
  if (!entry)
    result = CallDriver(op, block, args);
  else
    result = CallWithCallbacks(op, block, args, std::move(entry));
  if ((op == Opcode::kCLOSE || op == Opcode::kDESTROY) && prepared_file)
    block.dispatch_flags &= static_cast<uint8_t>(~kDispatchPrepared);
  return result;
}

int32_t FileCall(Opcode op, FileBlock& block) {
  CallArgs args;
  return FileCall(op, block, args);
}

void BeginTransaction(std::vector<TransactionRecord*> participants) {
  for (TransactionRecord* r : participants) r->taking_part = true;
  Transactions().push_back(std::move(participants));
}

void EndTransaction(Opcode verb) {
  errors::Clear();
  if (TransactionDepth() == 0) {
    errors::Post(ErrorNumber(kLogoutNotActive));
    return;
  }
  std::vector<TransactionRecord*> list = std::move(t_transactions->back());
  t_transactions->pop_back();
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
  send(list.front()->file, Opcode::kSTARTRAN, static_cast<int32_t>(verb));
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    TransactionRecord* r = *it;
    if (verb == Opcode::kCOMMIT && r->commit) send(r->file, Opcode::kCOMMIT, 0);
    if (verb == Opcode::kROLLBACK && r->rollback) send(r->file, Opcode::kROLLBACK, 0);
    if (r->unlock) send(r->file, Opcode::kUNLOCK, 0);
    r->taking_part = false;
  }
  send(list.front()->file, Opcode::kENDTRAN, static_cast<int32_t>(verb));
  if (saved) errors::Restore();
}

void CommitAllTransactions() {
  while (TransactionDepth() > 0) EndTransaction(Opcode::kCOMMIT);
  delete t_transactions;
  t_transactions = nullptr;
}

}  // namespace tsl::files
