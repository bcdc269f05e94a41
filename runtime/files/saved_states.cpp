// Saved file states and re-synchronisation (portable).
#include "runtime/files/saved_states.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/core/error_codes.h"
#include "runtime/files/error_port.h"

namespace tsl::files {

using enum core::ErrorCode;
using core::ErrorNumber;

namespace {

// Everything a restore puts back: the instance's state word, its last and record operations, the
// positions needed to find the record again, the record buffer's bytes and the error that was
// pending; block ties the state to one file so restore and free can refuse a handle of another
// file.
struct SavedState {
  FileBlock* block = nullptr;
  std::vector<uint8_t> record;
  uint32_t access_mode = 0;
  uint32_t state = 0;
  Opcode last_op = Opcode::kNone, record_op = Opcode::kNone;
  int32_t last_result = 0;
  int32_t hold_seconds = 0;
  int64_t set_key_argument = 0, set_pointer = 0;
  std::string reset_position;
  DriverKeyData* current_key = nullptr;
  std::string record_position;   // POSITIONfile when record_op is not sequential
  std::string sequence_position;  // the position of the record the sequence last read
  int32_t error_code = 0;
  std::string file_error_code, file_error_text;
  const void* error_file = nullptr;
};

// Guards g_states and g_next_handle; the driver calls in GetState and RestoreState run outside it.
std::mutex g_states_mutex;
std::map<int32_t, std::unique_ptr<SavedState>> g_states;
int32_t g_next_handle = 1;

bool IsSequential(Opcode op) { return HasFlag(op, opflag::kSequential); }

// A driver operation on behalf of a restore, through the same common steps as a program's.
int32_t Issue(DriverOps& ops, FileBlock& block, Opcode op, CallArgs args = {}) {
  // The error is cleared first so errors::Code afterwards is this call's own answer, not one left
  // by an earlier call.
  errors::Clear();
  RunDriverCall(ops, op, block, args);
  return errors::Code();
}

CallArgs Words(int64_t a, int64_t b = 0) {
  CallArgs args;
  args.words[0] = a;
  args.words[1] = b;
  return args;
}

CallArgs Position(const std::string& position) {
  CallArgs args;
  args.strings.push_back(position);
  return args;
}

}  // namespace

std::string PositionText(DriverOps& ops, DriverInstance& instance, FileBlock& block) {
  std::string position;
  ops.Position(instance, block, position);
  return position;
}

int32_t GetState(DriverOps& ops, DriverInstance& instance, FileBlock& block, bool) {
  auto s = std::make_unique<SavedState>();
  s->block = &block;
  if (block.record) s->record.assign(block.record, block.record + block.record_length);
  s->access_mode = instance.access_mode;
  s->state = instance.state;
  s->last_op = instance.last_op;
  s->last_result = instance.last_result;
  s->hold_seconds = instance.hold_seconds;
  s->set_key_argument = instance.set_key_argument;
  s->set_pointer = instance.set_pointer;
  s->error_code = errors::Code();
  s->file_error_code = errors::FileErrorCode();
  s->file_error_text = errors::FileErrorText();
  s->error_file = errors::ErrorFile();
  s->reset_position = instance.reset_position;
  s->current_key = instance.current_key;
  s->record_op = instance.record_op;
  // A non-sequential record operation is restored by REGETfile, so its position is asked now; a
  // sequential one is restored from sequence_position instead and needs none.
  if (s->record_op != Opcode::kNone && !IsSequential(s->record_op))
    s->record_position = PositionText(ops, instance, block);
  // After NEXT or PREVIOUS the instance's saved_position is the record the sequence last read;
  // after SKIP the driver's current position is asked instead.
  if (s->last_op == Opcode::kNEXT || s->last_op == Opcode::kPREVIOUS)
    s->sequence_position = instance.saved_position;
  else if (s->last_op == Opcode::kSKIP)
    s->sequence_position = PositionText(ops, instance, block);
  std::lock_guard lock(g_states_mutex);
  int32_t handle = g_next_handle++;
  // Keeps handles positive, so 0 is never answered as a handle.
  if (g_next_handle <= 0) g_next_handle = 1;
  g_states[handle] = std::move(s);
  return handle;
}

int32_t FreeState(const FileBlock& block, int32_t handle) {
  std::lock_guard lock(g_states_mutex);
  // Another file's state is no state of this file: it stays, for its own file to free. (Not
  // 47 as for RESTORESTATE: that error would also rebuild this file's instance, closing it.)
  auto it = g_states.find(handle);
  // Both an unknown handle and another file's answer the same code, and the other file's state
  // stays in the registry.
  if (it == g_states.end() || it->second->block != &block) return ErrorNumber(kInvalidNumberOfParameters);
  g_states.erase(it);
  return 0;
}

int32_t RestoreState(DriverOps& ops, DriverInstance& instance, FileBlock& block, int32_t handle,
                     bool restore_buffer) {
  // The state is copied out under the lock so the driver calls below do not hold the mutex, and a
  // FreeState on another thread cannot take the copy away mid-restore.
  SavedState saved;
  {
    std::lock_guard lock(g_states_mutex);
    auto it = g_states.find(handle);
    if (it == g_states.end()) return ErrorNumber(kInvalidNumberOfParameters);         // no such state (or freed)
    if (it->second->block != &block) return ErrorNumber(kInvalidRecordDeclaration);  // a state of another file
    saved = *it->second;
  }
  // Each Issue runs the driver's state check, which resets post_actions to 0; the caller's value
  // is put back at the end.
  const uint32_t post_actions = instance.post_actions;
  // Without restore_buffer the caller's current record bytes must survive the reads issued below,
  // so they are kept here and copied back at the end.
  std::vector<uint8_t> snapshot;
  if (!restore_buffer && block.record)
    snapshot.assign(block.record, block.record + block.record_length);

  // The work below runs through the driver's own entry, which checks and updates the state
  // word; the restore's own completion must not undo what it did, so it ends with a code.
  int32_t result = 0;
  const bool was_open = (saved.state & state::kOpen) != 0;
  const bool is_open = (instance.state & state::kOpen) != 0;
  bool done = false;
  // If the file was closed at the save but is open now, closing it is the whole restore; if it was
  // open but is closed now, it is reopened with the saved access mode, and a failed reopen stops
  // every later step.
  if (!was_open && is_open) {
    Issue(ops, block, Opcode::kCLOSE);
    done = true;
  } else if (was_open && !is_open) {
    if (const int32_t e = Issue(ops, block, Opcode::kOPEN, Words(saved.access_mode)); e != 0) {
      result = e;  // a failed reopen is reported, not hidden
      done = true;
    }
  }
  // The steps below all run; the first that fails gives the answer.
  auto keep = [&result](int32_t e) {
    if (result == 0) result = e;
  };
  if (!done && was_open) {
    if (saved.state & state::kStream) keep(Issue(ops, block, Opcode::kSTREAM));
    if ((saved.state & state::kLocked) && !(instance.state & state::kLocked))
      keep(Issue(ops, block, Opcode::kLOCKfile));
    bool replay_last_op = true;
    if (saved.record_op != Opcode::kNone) {
      // WATCH and HOLD go before the read so the read turns them into their effect; their results
      // are ignored.
      if (saved.state & state::kWatched) Issue(ops, block, Opcode::kWATCH);
      if (saved.state & state::kHeld) Issue(ops, block, Opcode::kHOLDfile);
      // Example: the saved record op is PREVIOUS at position P; RESETfile to P, one PREVIOUS, and
      // POSITIONfile must answer P again, else the answer is 35.
      if (IsSequential(saved.record_op)) {
        replay_last_op = false;
        const Opcode direction =
            saved.record_op == Opcode::kPREVIOUS ? Opcode::kPREVIOUS : Opcode::kNEXT;
        int32_t r = Issue(ops, block, Opcode::kRESETfile, Position(saved.sequence_position));
        if (r == 0) r = Issue(ops, block, direction);
        if (r == 0 && PositionText(ops, instance, block) != saved.sequence_position) r = 35;
        keep(r);
      } else {
        keep(Issue(ops, block, Opcode::kREGETfile, Position(saved.record_position)));
      }
    } else {
      // With no current record at the save, only GETfileptr with word 0 is issued, and its answer
      // is ignored.
      Issue(ops, block, Opcode::kGETfileptr, Words(0));
    }
    if (replay_last_op) {
      switch (saved.last_op) {
        case Opcode::kNEXT:
        case Opcode::kPREVIOUS:
        case Opcode::kSKIP:
          // The sequence is not moved here; Resynchronise does it before the next NEXT, PREVIOUS
          // or SKIP, and an empty position leaves nothing pending.
          instance.resync_position = saved.sequence_position;
          instance.has_resync = !saved.sequence_position.empty();
          break;
        case Opcode::kSETfile: Issue(ops, block, Opcode::kSETfile); break;
        case Opcode::kSETfileptr: Issue(ops, block, Opcode::kSETfileptr, Words(saved.set_pointer)); break;
        case Opcode::kRESETfile:
          Issue(ops, block, Opcode::kRESETfile, Position(saved.reset_position));
          break;
        default: break;
      }
    }
    // Requests that had not yet become watched or held at the save are issued last, so the next
    // read takes them up.
    if (saved.state & state::kWatchRequested) Issue(ops, block, Opcode::kWATCH);
    if (saved.state & state::kHoldRequested)
      Issue(ops, block, Opcode::kHOLDfilesec, Words(saved.hold_seconds));
  }
  if (block.record) {
    const auto& source = restore_buffer ? saved.record : snapshot;
    // A saved or snapshot buffer of another length leaves the record untouched.
    if (source.size() == block.record_length)
      std::copy(source.begin(), source.end(), block.record);
  }
  // The error state becomes the one at GETSTATE, dropping whatever the issued calls posted; the
  // restore's own outcome is result.
  errors::Clear();
  if (saved.error_code != 0) {
    errors::Post(saved.error_code);
    errors::SetErrorFile(saved.error_file);
  }
  if (!saved.file_error_code.empty() || !saved.file_error_text.empty())
    errors::SetFileError(saved.file_error_code, std::string_view(saved.file_error_text));
  instance.post_actions = post_actions;
  return result;
}

int32_t Resynchronise(DriverOps& ops, DriverInstance& instance, FileBlock& block, Opcode op) {
  // The pending position is copied and cleared before any call, so it is used once even if a call
  // below fails.
  const std::string copy = instance.resync_position;
  instance.has_resync = false;
  instance.resync_position.clear();
  int32_t e = Issue(ops, block, Opcode::kRESETfile, Position(copy));
  if (e != 0) return e;
  // Any op but NEXT reads backwards, SKIP included.
  const Opcode direction = op == Opcode::kNEXT ? Opcode::kNEXT : Opcode::kPREVIOUS;
  e = Issue(ops, block, direction);
  // A failed read moves back to the pending position and answers that reset's result, not the
  // read's error.
  if (e != 0) return Issue(ops, block, Opcode::kRESETfile, Position(copy));
  const std::string read = PositionText(ops, instance, block);
  // If the read landed on another record, the sequence is set at the one actually read, and that
  // reset's result is the answer.
  if (read != copy) return Issue(ops, block, Opcode::kRESETfile, Position(read));
  return 0;
}

}  // namespace tsl::files
