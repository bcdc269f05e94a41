// The ASCII text driver: building the instance from the declaration, and each operation
// on top of the text-file engine (portable).
#include "runtime/files/ascii_driver.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>

#include "runtime/core/error_codes.h"
#include "runtime/core/typed_value.h"
#include "runtime/files/driver_services.h"
#include "runtime/files/error_port.h"
#include "runtime/files/file_properties.h"
#include "runtime/files/files_platform.h"
#include "runtime/core/record_layout.h"
#include "runtime/core/record_walk.h"
#include "runtime/files/saved_states.h"
#include "runtime/files/trace_log.h"
#include "runtime/core/ascii_case.h"

namespace tsl::files {

using enum core::ErrorCode;
using core::ErrorNumber;

namespace {

// The operations the driver supports, as the descriptor lists them (its own order), and the
// type codes of the fields it stores.
constexpr Opcode kAsciiOpcodes[] = {
    Opcode::kADD,          Opcode::kADDfilelen,    Opcode::kAPPEND,     Opcode::kAPPENDlen,
    Opcode::kBYTES,        Opcode::kEOF,           Opcode::kCLOSE,      Opcode::kCOPY,
    Opcode::kCREATE,       Opcode::kEMPTY,         Opcode::kFLUSH,      Opcode::kGETfileptrlen,
    Opcode::kGETfileptr,   Opcode::kGET_PROPERTY,  Opcode::kLOCKfile,   Opcode::kLOCKfilesec,
    Opcode::kNAME,         Opcode::kNEXT,          Opcode::kOPEN,       Opcode::kPOINTERfile,
    Opcode::kPOSITIONfile, Opcode::kPREVIOUS,      Opcode::kPUT,        Opcode::kPUTfileptr,
    Opcode::kPUTfileptrlen, Opcode::kREGETfile,    Opcode::kREMOVE,     Opcode::kRENAME,
    Opcode::kRESETfile,    Opcode::kSEND,          Opcode::kSETfile,    Opcode::kSETfileptr,
    Opcode::kSET_PROPERTY, Opcode::kSHARE,         Opcode::kUNLOCK,     Opcode::kGETSTATE,
    Opcode::kRESTORESTATE, Opcode::kFREESTATE,
};
// The type codes the descriptor lists as storable. ReadAsciiFields enforces the same set: any
// other type passes only when it lies OVER an earlier field.
constexpr uint8_t kAsciiTypes[] = {
    static_cast<uint8_t>(core::TypeCode::kString),
    static_cast<uint8_t>(core::TypeCode::kGroup),
};
// The descriptor below keeps a pointer into these lists. That pointer stays valid because both
// objects live at namespace scope for the whole run.
constexpr auto kAsciiLists = DriverLists(kAsciiOpcodes, kAsciiTypes);

// SEND "REGISTER" answers this object's address, so there must be exactly one descriptor with
// static storage. Its entry routine is AsciiDriverEntry.
const DriverDescriptor kDescriptor = {
    "ASCII", "TslASCX.DLL", "", "ASCII (Text)", &AsciiDriverEntry, 0x04800005u,
    {0, 0, 0, 0, 0}, 50, 33, 28, 228, kAsciiLists.data(), "TslASCS.DLL",
};

// Null means the system file system. SetAsciiFileSystem swaps it atomically and Fs() reads it on
// each call. An instance keeps the one current at its creation, because NewInstance hands Fs() to
// the AsciiFile.
std::atomic<FileSystem*> g_file_system{nullptr};

// Used by Open, CopyOrRename, CREATE and REMOVE, so those name operations see a swapped file
// system at once, unlike an already-built instance's file.
FileSystem& Fs() {
  FileSystem* fs = g_file_system.load();
  return fs ? *fs : SystemFileSystem();
}

// The downcast holds only for instances made by this driver's NewInstance, each of which is an
// AsciiInstance.
AsciiInstance& Ascii(DriverInstance& instance) { return static_cast<AsciiInstance&>(instance); }

// Removes trailing blanks only; tabs and other characters stay.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A record length argument: below 0 or above the record length means the whole record.
uint32_t ClampLength(int64_t len, uint32_t record_length) {
  // With record length 100: -1 gives 100, 150 gives 100, 40 gives 40, and 0 stays 0.
  if (len < 0 || len > record_length) return record_length;
  return static_cast<uint32_t>(len);
}

// A 4-byte little-endian position text; shorter texts are no position.
bool PositionFromText(std::string_view text, uint64_t* p) {
  // Only the first 4 bytes count, and extra bytes are ignored. For example, bytes 0x10 0x27 0x00
  // 0x00 give 10000.
  if (text.size() < 4) return false;
  *p = uint64_t(uint8_t(text[0])) | uint64_t(uint8_t(text[1])) << 8 |
       uint64_t(uint8_t(text[2])) << 16 | uint64_t(uint8_t(text[3])) << 24;
  return true;
}

// Runs after every NEXT: the kept text is rewritten in place, byte by byte (bytes gathered
// in a buffer and copied as one word would wait for the buffer's stores).
[[gnu::noinline]] void MakeRoomForPosition(std::string& out) { out.resize(4); }

// Keeps only the low 32 bits, least significant byte first. For example, 70000 (0x11170) becomes
// 0x70 0x11 0x01 0x00.
void PositionToText(uint64_t p, std::string& out) {
  // A buffer already 4 bytes long is rewritten in place with no reallocation.
  if (out.size() != 4) [[unlikely]] MakeRoomForPosition(out);
  char* bytes = out.data();
  for (size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>((p >> (8 * i)) & 0xFF);
}

// Turns the file system's create error into the runtime's number. Codes that have no mapping pass
// through unchanged as the error number.
int32_t MapCreateError(uint32_t e) {
  switch (e) {
    case 0: return 0;
    case os_error::kSharingViolation: return ErrorNumber(kAccessDenied);
    case os_error::kInvalidName: return ErrorNumber(kInvalidFilename);
    case os_error::kBadPathName: case os_error::kBadNetPath: return ErrorNumber(kPathNotFound);
    default: return static_cast<int32_t>(e);
  }
}

// With the OEM attribute the record's string fields are converted (GROUPs and fields
// OVER another are skipped, so no byte is converted twice).
void ConvertStrings(const AsciiInstance& a, uint8_t* record, uint32_t length, bool to_ansi) {
  // The walk is over the layout's field table rather than the record, so each string is converted
  // once per call.
  for (const AsciiField& f : a.fields) {
    if (f.type != static_cast<uint8_t>(core::TypeCode::kString) || f.over != 0) continue;
    // A field with a negative offset, or one that starts at or past the record's end, is left
    // alone.
    if (f.offset < 0 || uint64_t(f.offset) >= length) continue;
    // The conversion is cut at the record's end. For example, offset 90 with total 20 in a
    // 100-byte record converts 10 bytes.
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(f.total, length - uint64_t(f.offset)));
    char* text = reinterpret_cast<char*>(record + f.offset);
    if (to_ansi)
      platform::OemToAnsiText(text, n);
    else
      platform::AnsiToOemText(text, n);
  }
}

// The OEM attribute is read from the block on every call, so conversion follows the block's
// current attributes.
bool IsOem(const FileBlock& block) { return (block.attributes & attr::kOem) != 0; }

// The driver's DriverOps. AsciiDriverEntry passes every call to the single object from Ops(), so
// its mutex and state are shared by all ASCII instances.
class AsciiOps final : public DriverOps {
 public:
  std::string_view Name() const override { return "ASCII"; }
  std::mutex& DriverLock() override { return m_lock; }
  // A position is the 4 bytes of a byte offset, any of whose values (blanks included) is a
  // position; fewer than 4 bytes are refused by REGET and RESET themselves.
  PositionKind Positions() const override { return PositionKind::kBinary; }
  FileSystem& Files() override { return Fs(); }
  // The new instance's file is bound to the file system installed at this moment.
  std::unique_ptr<DriverInstance> NewInstance() override {
    return std::make_unique<AsciiInstance>(Fs());
  }
  int32_t Prepare(DriverInstance& instance, FileBlock& block) override;
  int32_t Work(DriverInstance& instance, FileBlock& block, Opcode op, DriverKeyData* key,
               CallArgs& args, int32_t* answer) override;
  // Kept after every NEXT and PREVIOUS: the pointer is at hand, no need to go through Work.
  void Position(DriverInstance& instance, FileBlock&, std::string& out) override {
    PositionToText(Ascii(instance).file.Pointer(), out);
  }
  int32_t FileSize(DriverInstance& instance, uint64_t* size) override {
    AsciiFile& f = Ascii(instance).file;
    return f.is_open() ? f.ReadSize(size) : 37;
  }
  // Text files have nothing to commit or roll back; the end of a transaction only releases
  // a LOCK taken inside it.
  TransactionRecord NewTransactionRecord() const override {
    // Only the unlock flag is set; every other field keeps its default.
    TransactionRecord r;
    r.unlock = true;
    return r;
  }

 private:
  int32_t Open(AsciiInstance& a, FileBlock& block, uint32_t mode);
  int32_t CopyOrRename(AsciiInstance& a, bool rename, std::string target);
  int32_t Send(AsciiInstance& a, FileBlock& block, CallArgs& args, int32_t* answer);
  void Clear(AsciiInstance& a, const FileBlock& block, int64_t how);
  std::mutex m_lock;
};

// Built on the first call and initialized once even when first calls race. After that, each call
// returns the same object.
AsciiOps& Ops() {
  static AsciiOps ops;
  return ops;
}

}  // namespace

const DriverDescriptor& AsciiDescriptor() { return kDescriptor; }

// Returns the previous file system. Instances created before the swap keep using theirs.
FileSystem* SetAsciiFileSystem(FileSystem* fs) { return g_file_system.exchange(fs); }

// running[level] is where the next unOVERed member at that level must start. For example, a root
// GROUP at 0 holding STRING(10) then STRING(5) moves running[1] from 0 to 10 to 15. A later field
// at offset 0 on level 1 is taken as OVER field 1. A field at offset 5 matches no earlier field
// and is refused.
int32_t ReadAsciiFields(const uint8_t* layout, std::vector<AsciiField>* fields) {
  // The table is rebuilt from empty. An error return leaves in it the fields read before the
  // failing one.
  fields->clear();
  const core::DecodedLayout decoded = core::DecodeLayout(layout);
  const core::LayoutEntry* root = decoded.Entry(0);
  // Only a GROUP may be the root.
  if (!root || root->type != static_cast<uint8_t>(core::TypeCode::kGroup))
    return ErrorNumber(kInvalidFieldTypeDescriptor);
  const int32_t n = decoded.EntryCount();
  // running[level]: where the next member of the enclosing group at that level starts.
  std::vector<int64_t> running(core::kMaxDimensions + 260, 0);
  std::vector<int32_t> group_start(running.size(), 0);  // first field number of the group
  // The root's members start at the root's own offset.
  running[1] = root->offset;
  int64_t record_size = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const core::LayoutEntry& e = *decoded.Entry(i);
    const size_t level = e.level;
    // Level 0 is refused. level+1 must still index running, because a GROUP writes
    // running[level+1].
    if (level == 0 || level + 1 >= running.size()) return ErrorNumber(kInvalidFieldTypeDescriptor);
    AsciiField f;
    f.type = e.type;
    f.offset = e.offset;
    f.size = e.size;
    f.elements = e.Elements();
    f.total = e.TotalSize();
    f.level = e.level;
    f.label = std::string(e.label);
    // An entry without a name takes its label as its name, and the flag records that.
    f.name_is_label = e.name.empty();
    f.name = f.name_is_label ? f.label : std::string(e.name);
    f.picture = std::string(e.picture);
    f.members = e.type == static_cast<uint8_t>(core::TypeCode::kGroup) ? e.count : 0;
    // A field that starts beyond the running offset would leave bytes belonging to no field.
    if (e.offset > running[level]) return ErrorNumber(kInvalidFieldTypeDescriptor);  // a gap
    if (e.offset < running[level]) {
      // The search runs back only to the first member of the current group. Field numbers are
      // 1-based, so field j is element j-1 of the table.
      for (int32_t j = i - 1; j >= group_start[level] && j >= 1; --j) {
        const AsciiField& earlier = (*fields)[size_t(j - 1)];
        if (earlier.level == e.level && earlier.offset == e.offset) {
          f.over = j;
          break;
        }
      }
      if (f.over == 0) return ErrorNumber(kInvalidFieldTypeDescriptor);
    }
    const bool is_group = e.type == static_cast<uint8_t>(core::TypeCode::kGroup);
    const bool is_string = e.type == static_cast<uint8_t>(core::TypeCode::kString);
    // Types other than STRING and GROUP are accepted only as a view OVER an earlier field, since
    // the text engine stores only bytes.
    if (!is_group && !is_string && f.over == 0)
      return DeclarationError(DeclKind::kField, 2, i, "TYPE", DeclSide::kDriver);
    if (is_string && e.size < 0)
      return DeclarationError(DeclKind::kField, 4, i, "SIZE", DeclSide::kDriver);
    // Only stored, unOVERed, non-GROUP fields count toward record_size. The sum is capped at
    // 2147483647.
    if (f.over == 0 && !is_group) {
      if (e.size < 0) return DeclarationError(DeclKind::kField, 5, i, "DIM", DeclSide::kDriver);
      if (record_size + int64_t(f.total) > 2147483647)
        return DeclarationError(DeclKind::kField, 5, i, "SIZE", DeclSide::kDriver);
      record_size += int64_t(f.total);
    }
    // A GROUP's total advances its own level too. Its members then start again from its offset at
    // level+1.
    if (f.over == 0 && e.offset == running[level]) running[level] += int64_t(f.total);
    fields->push_back(std::move(f));
    // The moved f is no longer read here; e still supplies the offset.
    if (is_group) {
      running[level + 1] = e.offset;
      group_start[level + 1] = i + 1;
    }
  }
  return 0;
}

// Fields are read first, so a bad layout is reported before keys or blobs. CLIP=ON and TAB=8 are
// set on the engine before any OPEN.
int32_t AsciiOps::Prepare(DriverInstance& instance, FileBlock& block) {
  AsciiInstance& a = Ascii(instance);
  if (const int32_t r = ReadAsciiFields(block.layout, &a.fields); r != 0) return r;
  if (block.key_count > 0)
    return DeclarationError(DeclKind::kKey, 2, 1, "KEY", DeclSide::kDriver);
  if (block.blob_count > 0)
    return DeclarationError(DeclKind::kMemoBlob, 2, 1, "MEMO/BLOB", DeclSide::kDriver);
  // The record binding comes before the option requests that may depend on the record length.
  a.file.SetRecord(block.record, block.record_length);
  a.file.OptionRequest("CLIP=ON");
  a.file.OptionRequest("TAB=8");
  return 0;
}

// The record is bound before the file opens, because AsciiFile::Open sizes its buffer from the
// record length. For example, a 700-byte record asks for 1400 bytes.
int32_t AsciiOps::Open(AsciiInstance& a, FileBlock& block, uint32_t mode) {
  if (a.name.empty()) return ErrorNumber(kInvalidFilename);
  std::string full;
  if (const int32_t r = QualifyFileName(Fs(), a.name, ".", false, &full); r != 0) return r;
  // The qualified name replaces the declared one, so later CLOSE, REMOVE or COPY use the full
  // path.
  a.name = full;
  a.file.SetRecord(block.record, block.record_length);
  if (const int32_t r = a.file.Open(full, mode); r != 0) return r;
  // Applied after Open because AsciiFile::Open resets clip, tab and quick scan. Applying the
  // string earlier would be undone.
  a.file.ApplyDriverString(a.driver_string);
  a.access_mode = mode;
  if (block.open_state) block.open_state->access_mode = mode == 0 ? 0x40 : mode;
  // Only a mode that denies others writing guarantees that nobody else writes.
  const uint32_t sharing = mode & 0x70;
  if (sharing == 0x10 || sharing == 0x20) a.state |= state::kNoOtherWriter;
  // Access values 1 and 2 are write access. Values 0 and 3 are not, matching the engine's
  // read-only rule.
  if ((mode & 3) == 1 || (mode & 3) == 2) a.state |= state::kWriteAccess;
  return 0;
}

int32_t AsciiOps::CopyOrRename(AsciiInstance& a, bool rename, std::string target) {
  constexpr size_t kMaxName = 259;
  target = TrimRight(std::move(target));
  if (a.name.empty() || target.empty() || target.size() > kMaxName)
    return ErrorNumber(kInvalidFilename);
  FileSystem& fs = Fs();
  std::string source;
  if (const int32_t r = QualifyFileName(fs, a.name, ".", false, &source); r != 0) return r;
  // A name qualified with an empty extension ends in a dot, which is dropped before the file name
  // is taken.
  if (!source.empty() && source.back() == '.') source.pop_back();  // an empty extension
  const char sep = fs.Separator();
  // The file name is split at either slash, whatever Separator answers.
  const size_t cut = source.find_last_of("\\/");
  const std::string file_name = cut == std::string::npos ? source : source.substr(cut + 1);

  std::string attempt;
  bool may_fall_back = false;
  const char last = target.back();
  if (last == '\\' || last == '/') {
    attempt = target + file_name;
  } else if (last == ':') {
    // A drive target longer than 3 characters, such as "AB:x:", is refused.
    if (target.size() > 3) return ErrorNumber(kInvalidFilename);
    attempt = target + "." + sep + file_name;
  } else if (target.size() + 1 + file_name.size() < 260) {
    attempt = target + sep + file_name;
    may_fall_back = true;
  }
  auto run = [&](const std::string& to) -> int32_t {
    if (to.size() > kMaxName) return ErrorNumber(kInvalidFilename);
    std::string full_to;
    if (const int32_t r = QualifyFileName(fs, to, "", false, &full_to); r != 0) return r;
    // A copy onto the same file, compared without case, succeeds without copying. A rename onto
    // itself still goes to the file system.
    if (!rename && core::EqualNoCase(full_to, source)) return 0;  // a copy onto itself
    const uint32_t e = rename ? fs.Rename(source, full_to) : fs.Copy(source, full_to);
    if (e == 0) return 0;
    // For a rename, codes 2 and 3 pass through and every other failure becomes 5.
    if (rename) return e == 2 ? 2 : e == 3 ? 3 : 5;
    if (e == os_error::kPathNotFound || e == os_error::kBadPathName)
      return ErrorNumber(kInvalidFilename);
    return static_cast<int32_t>(e);
  };
  int32_t r = 45;
  if (!attempt.empty()) {
    r = run(attempt);
    // Only the plain-name form falls back. Directory and drive targets return their first result.
    if (r == 0 || !may_fall_back) return r;
  }
  // The target as a file name, with the source's extension as default.
  const size_t dot = file_name.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : file_name.substr(dot + 1);
  std::string as_file;
  if (const int32_t q = QualifyFileName(fs, target, extension, false, &as_file); q != 0) return q;
  return run(as_file);
}

// CLEAR(file, how): each field cleared by the record layout, as the runtime clears any
// structure (0 blanks and zeros, a positive argument the highest values, a negative one the
// lowest), so a LONG declared OVER a STRING holds a number afterwards, not a fill pattern.
void AsciiOps::Clear(AsciiInstance& a, const FileBlock& block, int64_t how) {
  // No Work call has bound a record buffer yet, so there is nothing to clear.
  if (!a.record) return;
  // Zero maps to 0, a negative argument to 0x80 and a positive one to 1. These are the fill codes
  // passed to ClearRecord.
  const int fill = how == 0 ? 0 : (how < 0 ? 0x80 : 1);
  const auto layout = core::CachedLayout(block.layout);
  if (layout && layout->ok() && layout->RecordSize() <= a.record_length) {
    core::ClearRecord(*layout, a.record, fill);
    return;
  }
  // The layout does not fit the buffer (Prepare read it; only a layout changed since could
  // get here): the buffer is filled as a text, never written past.
  std::memset(a.record, fill == 0 ? ' ' : (fill & 0x80 ? 0x00 : 0xFF), a.record_length);
}

// REGISTER, IMPORTFILE and CLEANUP must match exactly in case and spacing. Any other text goes to
// OptionRequest, which ignores blanks and case.
int32_t AsciiOps::Send(AsciiInstance& a, FileBlock& block, CallArgs& args, int32_t* answer) {
  const std::string message = args.strings.empty() ? std::string() : args.strings[0];
  const bool open = (a.state & state::kOpen) != 0;
  if (message == "REGISTER") {
    // The text answer holds the full address in decimal. The numeric answer keeps only its low 32
    // bits.
    const uintptr_t address = reinterpret_cast<uintptr_t>(&kDescriptor);
    args.answer = std::to_string(address);
    *answer = static_cast<int32_t>(address);
    if (!open) a.needs_reset = true;
    return 0;
  }
  if (message == "IMPORTFILE") {
    // The warning appears only on a closed file, but the call fails either way.
    if (!open) ShowDriverWarning("File Driver does not support File Import", "File Import");
    return ErrorNumber(kFileNotOpen);
  }
  if (message == "CLEANUP") {
    a.needs_reset = true;
    // A failed flush returns before the key references are released.
    if (const int32_t r = a.file.Flush(); r != 0) return r;
    ReleaseKeyReferences(block);
    return 0;
  }
  // The answer is the option's value before the request. For example, 'TAB=4' answers "8" and then
  // sets 4, while 'CLIP' only answers "ON".
  args.answer = a.file.OptionRequest(message);
  return 0;
}

// Every call rebinds the engine and the instance to the block's current record buffer and length.
// CLEAR uses the kept copy.
int32_t AsciiOps::Work(DriverInstance& instance, FileBlock& block, Opcode op,
                       DriverKeyData* key, CallArgs& args, int32_t* answer) {
  AsciiInstance& a = Ascii(instance);
  AsciiFile& f = a.file;
  const uint32_t L = block.record_length;
  const std::string_view first =
      args.strings.empty() ? std::string_view() : std::string_view(args.strings[0]);
  f.SetRecord(block.record, L);
  a.record = block.record;
  a.record_length = L;
  // The bytes a write takes: the record, or its OEM copy.
  auto out = [&]() -> const uint8_t* {
    if (!IsOem(block)) return block.record;
    a.work_record.assign(block.record, block.record + L);
    ConvertStrings(a, a.work_record.data(), L, false);
    return a.work_record.data();
  };
  // Conversion runs only after a successful read that left a record. A position-0 read succeeds
  // but leaves none.
  auto read = [&](int32_t r) {
    if (r == 0 && IsOem(block) && f.has_record()) ConvertStrings(a, block.record, L, true);
    return r;
  };
  switch (op) {
    case Opcode::kADD:
    case Opcode::kAPPEND:
      return f.Append(out(), L);
    case Opcode::kADDfilelen:
    case Opcode::kAPPENDlen:
      return f.Append(out(), ClampLength(args.words[0], L));
    case Opcode::kPUT:
      // A position-0 read leaves no current record: there is nothing to rewrite.
      if (!f.has_record()) return ErrorNumber(kRecordNotAvailable);
      return f.WriteAt(f.current(), out(), L);
    case Opcode::kPUTfileptr:
    case Opcode::kPUTfileptrlen: {
      // The pointer is 1-based: PUT(file, 1) writes at byte offset 0, and 0 or a negative pointer
      // is refused.
      if (args.words[0] <= 0) return ErrorNumber(kRecordNotAvailable);
      const uint32_t n = op == Opcode::kPUTfileptr ? L : ClampLength(args.words[1], L);
      return f.WriteAt(uint64_t(args.words[0]) - 1, out(), n);
    }
    case Opcode::kNEXT:
      return read(f.Next());
    case Opcode::kPREVIOUS: {
      // SET then PREVIOUS searches back from the file's end, and NEXT or PREVIOUS searches back
      // from the current line. Any other last operation makes PREVIOUS read as NEXT does.
      AsciiFile::LastMove move = AsciiFile::LastMove::kOther;
      if (a.last_op == Opcode::kSETfile) move = AsciiFile::LastMove::kSetFile;
      if (a.last_op == Opcode::kNEXT || a.last_op == Opcode::kPREVIOUS)
        move = AsciiFile::LastMove::kSequential;
      return read(f.Previous(move));
    }
    case Opcode::kGETfileptr:
    case Opcode::kGETfileptrlen:
      // Position 0 succeeds with no record. AsciiFile::ReadAt reads the line at offset p-1.
      if (args.words[0] < 0) return ErrorNumber(kRecordNotAvailable);
      return read(f.ReadAt(uint64_t(args.words[0])));
    case Opcode::kREGETfile: {
      uint64_t p = 0;
      // A position text shorter than 4 bytes is refused before the file is touched.
      if (!PositionFromText(first, &p)) return ErrorNumber(kRecordNotFound);
      return read(f.ReadAt(p));
    }
    case Opcode::kSETfile:
      f.SetFile();
      a.current_key = nullptr;
      return 0;
    case Opcode::kSETfileptr:
      // A non-positive pointer moves to 0. The raw argument is still kept in set_pointer.
      f.SetPointer(args.words[0] > 0 ? uint64_t(args.words[0]) : 0);
      a.set_pointer = args.words[0];
      a.current_key = nullptr;
      return 0;
    case Opcode::kRESETfile: {
      uint64_t p = 0;
      if (!PositionFromText(first, &p)) return ErrorNumber(kRecordNotFound);
      f.SetPointer(p);
      a.reset_position = first;
      a.current_key = nullptr;
      return 0;
    }
    case Opcode::kPOINTERfile:
      *answer = static_cast<int32_t>(f.Pointer());
      return 0;
    case Opcode::kPOSITIONfile:
      PositionToText(f.Pointer(), args.answer);
      return 0;
    case Opcode::kEOF:
      *answer = f.AtEnd() ? 1 : 0;
      return 0;
    case Opcode::kBYTES:
      *answer = static_cast<int32_t>(f.is_open() ? f.Bytes() : 0);
      return 0;
    case Opcode::kOPEN:
    case Opcode::kSHARE:
      return Open(a, block, static_cast<uint32_t>(args.words[0]));
    case Opcode::kCLOSE: {
      const int32_t r = f.Close();
      // The open state's access mode is cleared whether or not the close succeeded.
      if (block.open_state) block.open_state->access_mode = 0;
      // The file is closed even when pending changes could not be written.
      if (r != 0) a.state = 0;
      return r;
    }
    case Opcode::kFLUSH:
      return f.Flush();
    case Opcode::kDESTROY:
      // The instance goes away with its file: pending changes are written first, and a
      // failure to write them is reported.
      return f.is_open() ? f.Close() : 0;
    case Opcode::kCREATE: {
      // CREATE needs the CREATE attribute. It makes the file but leaves it unopened.
      if (!(block.attributes & attr::kCreate)) return ErrorNumber(kNoCreateAttribute);
      if (a.name.empty()) return ErrorNumber(kInvalidFilename);
      std::string full;
      if (const int32_t r = QualifyFileName(Fs(), a.name, ".", false, &full); r != 0) return r;
      return MapCreateError(Fs().Create(full));
    }
    case Opcode::kEMPTY:
      return f.Empty();
    case Opcode::kCOPY:
    case Opcode::kRENAME:
      return CopyOrRename(a, op == Opcode::kRENAME, std::string(first));
    case Opcode::kREMOVE: {
      // Wildcards are refused, so REMOVE deletes at most one named file.
      if (a.name.empty() || a.name.find_first_of("*?") != std::string::npos)
        return ErrorNumber(kInvalidFilename);
      std::string full;
      if (const int32_t r = QualifyFileName(Fs(), a.name, ".", false, &full); r != 0) return r;
      const uint32_t e = Fs().Remove(full);
      // As for RENAME, codes 2 and 3 pass through and any other failure becomes 5.
      return e == 0 ? 0 : e == 2 ? 2 : e == 3 ? 3 : 5;
    }
    case Opcode::kLOCKfile:
      return f.Lock();
    case Opcode::kLOCKfilesec:
      // Each failed attempt is logged when tracing is on. The lock is retried every second until
      // the given seconds have passed.
      return f.LockSeconds(static_cast<int32_t>(args.words[0]), [&](uint32_t e) {
        if (a.trace && a.trace->on()) a.trace->Line("Locking failed with error " + std::to_string(e));
      });
    case Opcode::kUNLOCK: {
      const int32_t r = f.Unlock();
      const uint32_t sharing = a.access_mode & 0x70;
      // The no-other-writer state survives UNLOCK only when the open mode itself denies writing to
      // others.
      if (r == 0 && sharing != 0x10 && sharing != 0x20) a.state &= ~state::kNoOtherWriter;
      return r;
    }
    case Opcode::kNAME:
      args.answer = NameAnswer(block);
      return 0;
    case Opcode::kSEND:
      return Send(a, block, args, answer);
    case Opcode::kSET_PROPERTY:
    case Opcode::kGET_PROPERTY:
    case Opcode::kSETPROPERTYkey:
    case Opcode::kGETPROPERTYkey:
    case Opcode::kSETPROPERTYdt:
    case Opcode::kGETPROPERTYdt:
    case Opcode::kSETPROPERTYkeydt:
    case Opcode::kGETPROPERTYkeydt:
      // All eight property operations go through the shared FileProperty with this driver's
      // descriptor.
      return FileProperty(*this, a, block, op, args, kDescriptor);
    case Opcode::kCLEAR:
      Clear(a, block, args.words[0]);
      return 0;
    case Opcode::kGETSTATE:
      *answer = GetState(*this, a, block, args.words[0] != 0);
      return 0;
    case Opcode::kRESTORESTATE:
      return RestoreState(*this, a, block, static_cast<int32_t>(args.words[0]), args.words[1] != 0);
    case Opcode::kFREESTATE:
      return FreeState(block, static_cast<int32_t>(args.words[0]));
    case Opcode::kQUERY_KEY:
    case Opcode::kCOUNTRECORDS:
      *answer = 0;
      return 0;
    case Opcode::kSTARTRAN:
    case Opcode::kENDTRAN:
    case Opcode::kINVIEW:
    case Opcode::kENDVIEW:
    case Opcode::kNoName108:
      return 0;
    case Opcode::kInternal91:
      // The entry routine itself; only its low 32 bits fit the answer on 64-bit builds.
      *answer = static_cast<int32_t>(reinterpret_cast<uintptr_t>(&AsciiDriverEntry));
      return 0;
    default:
      (void)key;
      // The key data goes unused because Prepare refuses every KEY.
      return ErrorNumber(kUnsupportedDriverFunction);
  }
}

namespace {
std::atomic<WarningHook> g_warning_hook{nullptr};
}  // namespace

WarningHook SetDriverWarningHook(WarningHook hook) { return g_warning_hook.exchange(hook); }

void ShowDriverWarning(const char* text, const char* caption) {
  // An installed hook replaces the message box entirely.
  if (WarningHook hook = g_warning_hook.load()) {
    hook(text, caption);
    return;
  }
  platform::WarningBox(text, caption);
}

int32_t AsciiDriverEntry(Opcode op, FileBlock& block, CallArgs& args) {
  // The single Ops() object serves every call from every ASCII file.
  return RunDriverCall(Ops(), op, block, args);
}

}  // namespace tsl::files
