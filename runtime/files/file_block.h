// File declarations and the common part of a driver's working state (portable): the
// FileBlock a program declares for each file, its keys and memos, and the DriverInstance a
// driver keeps for it. Upper-case names in comments are the language's attributes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/files/state_rules.h"

namespace tsl::files {

class TraceLog;
struct FileBlock;

// A text held in a declaration: length -1 zero-terminated, -2 length-prefixed (first byte),
// any other value a fixed length whose trailing blanks do not count.
struct DeclText {
  const char* text = nullptr;
  int32_t length = -1;
};

// The text as the shared code uses it: trailing blanks of a fixed-length text removed.
std::string PlainText(DeclText t);
// The text exactly as declared (a fixed-length text keeps its blanks).
std::string ExactText(DeclText t);

struct FileBlock;

struct KeyBlock {
  DeclText name, label;
  DriverKeyData* driver_key = nullptr;
  uint32_t attributes = 0;  // 0x0001 DUP, 0x0002 OPT, 0x0004 NOCASE, 0x0010 PRIMARY, 0x4000 INDEX
  uint8_t component_count = 0;
  const int32_t* components = nullptr;  // field numbers from 1, negative for descending
  FileBlock* file = nullptr;
};

struct BlobBlock {
  DeclText name, label;
  void* driver_data = nullptr;
  uint8_t flags = 0;  // 0x02 BINARY, 0x04 BLOB (otherwise a MEMO)
  uint32_t memo_size = 0;
};

// The file's part in the thread's transactions.
struct TransactionRecord {
  bool taking_part = false;
  FileBlock* file = nullptr;
  uint32_t access_mode = 0;
  bool rollback = false;
  bool commit = false;
  bool unlock = false;
};

// Arguments of one driver call: the argument words of the opcode and the strings that the
// statement took from the value stack (strings[0] is the first popped, the value pushed
// last). A string-answering operation leaves its answer in `answer`.
struct CallArgs {
  int64_t words[3] = {0, 0, 0};
  std::vector<std::string> strings;
  std::string answer;
  bool has_answer = false;
  const void* pointer(int i) const { return reinterpret_cast<const void*>(words[i]); }
};

// result = entry(opcode, block, args): the driver's single entry routine.
using DriverEntry = int32_t (*)(Opcode op, FileBlock& block, CallArgs& args);

// Block attributes.
namespace attr {
inline constexpr uint8_t kEncrypt = 0x02;
inline constexpr uint8_t kCreate = 0x04;
inline constexpr uint8_t kReclaim = 0x08;
inline constexpr uint8_t kThread = 0x10;
inline constexpr uint8_t kOem = 0x20;
inline constexpr uint8_t kFurther = 0x40;
}  // namespace attr

class DriverInstance;

// The driver's instance of a file, owned like a unique_ptr. Every operation reads it
// without the driver lock: the store that publishes a new instance releases, the load
// acquires, so a reader that sees the pointer sees the instance fully built. Creating,
// replacing and destroying still happen under the driver lock.
class InstanceSlot {
 public:
  InstanceSlot() = default;
  ~InstanceSlot() { reset(); }
  InstanceSlot(const InstanceSlot&) = delete;
  InstanceSlot& operator=(const InstanceSlot&) = delete;

  DriverInstance* get() const { return m_instance.load(std::memory_order_acquire); }
  DriverInstance* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  // Takes ownership of `fresh`; the instance held before is destroyed.
  inline InstanceSlot& operator=(std::unique_ptr<DriverInstance> fresh);
  inline void reset();

 private:
  std::atomic<DriverInstance*> m_instance{nullptr};
};

// Key blocks the runtime made for a file on the first use of the key-reference property:
// copies of the declared keys that replace the block's `keys` array until released. The
// declared array is put back at the release.
struct KeyReferences {
  KeyBlock** declared = nullptr;
  std::vector<std::unique_ptr<KeyBlock>> keys;
  std::vector<std::vector<int32_t>> components;
  std::vector<KeyBlock*> array;
};

struct FileBlock {
  static constexpr int32_t kFileTag = 84;  // 'T'

  int32_t tag = kFileTag;                    // 84 file; 32 and 33 views; 0 unprepared
  DriverEntry driver = nullptr;
  void (*prepare)(FileBlock& block) = nullptr;
  InstanceSlot instance;  // none until the first operation
  DeclText name, driver_string, owner;
  uint8_t* record = nullptr;
  uint32_t record_length = 0;
  const uint8_t* layout = nullptr;           // the record's RecordLayout bytes
  KeyBlock** keys = nullptr;
  BlobBlock** blobs = nullptr;
  uint8_t key_count = 0;
  uint8_t blob_count = 0;
  uint8_t attributes = 0;
  uint8_t dispatch_flags = 0;  // 0x04 prepared this open cycle; 0x02 not traced
  std::unique_ptr<TransactionRecord> open_state;
  void (*destroy_hook)(Opcode op, FileBlock& block, CallArgs& args) = nullptr;
  FileBlock* primary = nullptr;  // a view's primary file (tags 32 and 33)
  std::unique_ptr<KeyReferences> key_references;  // made by the key-reference property

  FileBlock();
  ~FileBlock();
  FileBlock(const FileBlock&) = delete;
  FileBlock& operator=(const FileBlock&) = delete;
};

inline constexpr uint8_t kDispatchPrepared = 0x04;
inline constexpr uint8_t kDispatchNoTrace = 0x02;

// The common part of every driver's working state for one file. Fields keep the names the
// trace log and the file properties use.
class DriverInstance {
 public:
  virtual ~DriverInstance();
  // The contents of memo or blob n (from 1) as the driver holds them for the current record;
  // empty for a driver without memos.
  virtual std::string MemoContents(int32_t n) const { return {}; }

  std::string name, owner, driver_string;  // plain texts
  uint8_t attributes = 0;                  // the block's attributes shifted down by one
  uint8_t* record = nullptr;
  uint32_t record_length = 0;
  uint32_t access_mode = 0;
  uint32_t state = 0;
  uint32_t post_actions = 0;
  uint8_t changed_parts = 0;  // 0x01 name, 0x02 owner, 0x04 driver string set by property
  int32_t last_error = 0;
  Opcode last_op = Opcode::kNone;
  int32_t last_result = 0;
  Opcode record_op = Opcode::kNone;
  std::unique_ptr<TraceLog> trace;
  bool needs_reset = false;
  std::string driver_name;
  FileBlock* file = nullptr;
  DriverKeyData* current_key = nullptr;
  // Kept for saved states.
  std::string saved_position;  // POSITIONfile of the record read by the last NEXT/PREVIOUS
  std::string reset_position;  // the argument of the last RESETfile
  int64_t set_pointer = 0;     // the pointer of the last SETfileptr
  int64_t set_key_argument = 0;
  int32_t hold_seconds = 0;
  std::string resync_position;  // pending re-synchronisation after RESTORESTATE
  bool has_resync = false;
  // External names set through the name property, by field number and by memo number;
  // they replace the declared names for this instance.
  std::map<int32_t, std::string> field_names;
  std::map<int32_t, std::string> blob_names;
};

InstanceSlot& InstanceSlot::operator=(std::unique_ptr<DriverInstance> fresh) {
  delete m_instance.exchange(fresh.release(), std::memory_order_acq_rel);
  return *this;
}

void InstanceSlot::reset() { delete m_instance.exchange(nullptr, std::memory_order_acq_rel); }

inline constexpr uint8_t kChangedName = 0x01;
inline constexpr uint8_t kChangedOwner = 0x02;
inline constexpr uint8_t kChangedDriverString = 0x04;

}  // namespace tsl::files
