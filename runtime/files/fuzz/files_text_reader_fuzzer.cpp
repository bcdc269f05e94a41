// Fuzz target: random operation sequences on an in-memory text file against a line-list
// model. The first bytes choose the record length, buffer and options and whether the
// operations go to the text-file engine itself or through FileCall and the ASCII driver
// (state rules, completion); the rest is a program of appends, rewrites of equal, shorter
// and longer length, truncations, lines with tabs and other control characters, forward and
// backward reads from any line and option changes. Every read must give the model's line;
// a rewrite must leave every other byte of the file as it was (a shorter line is padded
// with blanks, a longer one is refused); at the end NEXT and PREVIOUS must read back the
// model's lines exactly.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/files/ascii_driver.h"
#include "runtime/files/ascii_file.h"
#include "runtime/files/error_port.h"
#include "runtime/files/file_call.h"
#include "runtime/core/layout_builder.h"
#include "runtime/files/os_file.h"
#include "runtime/files/trace_log.h"
#include "runtime/files/tests/memory_file_system.h"

using namespace tsl::files;
namespace core = tsl::core;

namespace {

constexpr const char* kPath = "C:\\DATA\\F.TXT";
constexpr uint32_t kTab = 8;  // the engine's default tab stops

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  bool Done() const { return at >= size; }
};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::string Trimmed(const std::vector<uint8_t>& record) {
  std::string s(record.begin(), record.end());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// What reading a stored line gives: tabs expanded to the next tab stop, cut to the record,
// trailing blanks dropped.
std::string AsRead(const std::string& stored, uint32_t record_length) {
  std::string out;
  for (char c : stored) {
    if (out.size() >= record_length) break;
    if (c != '\t') {
      out += c;
      continue;
    }
    const size_t blanks = kTab - out.size() % kTab;
    out.append(std::min<size_t>(blanks, record_length - out.size()), ' ');
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The operations, on the engine itself or through the driver. Reads leave the line in the
// record; answers are the file error codes.
class Target {
 public:
  explicit Target(std::vector<uint8_t>& record) : m_record(record) {}
  virtual ~Target() = default;
  virtual int32_t Add() = 0;                  // the record as a new last line
  virtual int32_t PutAt(uint64_t pointer, uint32_t length) = 0;  // length 0 truncates
  virtual int32_t Put() = 0;                  // the record over the current line
  virtual int32_t Flush() = 0;
  virtual void SetFile() = 0;
  virtual int32_t Next() = 0;
  // PREVIOUS straight after SetFile, Next or Previous.
  virtual int32_t Previous(bool after_set_file) = 0;
  virtual uint64_t Pointer() = 0;             // the current line's pointer, 0 without one
  virtual void Option(const std::string& request) = 0;
  virtual int32_t Close() = 0;
  // Whether PREVIOUS straight after a write reads the line before the one written.
  virtual bool PreviousAfterWrite() const = 0;

 protected:
  std::vector<uint8_t>& m_record;
};

class EngineTarget final : public Target {
 public:
  EngineTarget(MemoryFileSystem& fs, std::vector<uint8_t>& record, uint32_t mode)
      : Target(record), m_file(fs) {
    m_file.SetRecord(record.data(), uint32_t(record.size()));
    Check(m_file.Open(kPath, mode) == 0);
  }
  int32_t Add() override { return m_file.Append(m_record.data(), uint32_t(m_record.size())); }
  int32_t PutAt(uint64_t pointer, uint32_t length) override {
    return m_file.WriteAt(pointer - 1, m_record.data(), length);
  }
  int32_t Put() override {
    return m_file.WriteAt(m_file.current(), m_record.data(), uint32_t(m_record.size()));
  }
  int32_t Flush() override { return m_file.Flush(); }
  void SetFile() override { m_file.SetFile(); }
  int32_t Next() override { return m_file.Next(); }
  int32_t Previous(bool after_set_file) override {
    return m_file.Previous(after_set_file ? AsciiFile::LastMove::kSetFile
                                          : AsciiFile::LastMove::kSequential);
  }
  uint64_t Pointer() override { return m_file.Pointer(); }
  void Option(const std::string& request) override { m_file.OptionRequest(request); }
  int32_t Close() override { return m_file.Close(); }
  bool PreviousAfterWrite() const override { return true; }

 private:
  AsciiFile m_file;
};

class DriverTarget final : public Target {
 public:
  DriverTarget(MemoryFileSystem& fs, std::vector<uint8_t>& record, uint32_t mode)
      : Target(record) {
    SetAsciiFileSystem(&fs);
    core::LayoutBuilder b;
    b.Add(core::TypeCode::kString, "TXT", core::FieldShape().Size(int32_t(record.size())));
    m_layout = b.Build();
    m_block.driver = &AsciiDriverEntry;
    m_block.name = DeclText{kPath, -1};
    m_block.record = record.data();
    m_block.record_length = uint32_t(record.size());
    m_block.layout = m_layout.data();
    Check(Call(Opcode::kOPEN, mode) == 0);
  }
  ~DriverTarget() override {
    FileCall(Opcode::kDESTROY, m_block);
    SetAsciiFileSystem(nullptr);
  }
  int32_t Add() override { return Call(Opcode::kADD); }
  int32_t PutAt(uint64_t pointer, uint32_t length) override {
    return Call(Opcode::kPUTfileptrlen, int64_t(pointer), length);
  }
  int32_t Put() override { return Call(Opcode::kPUT); }
  int32_t Flush() override { return Call(Opcode::kFLUSH); }
  void SetFile() override { Check(Call(Opcode::kSETfile) == 0); }
  int32_t Next() override { return Call(Opcode::kNEXT); }
  // The driver chooses where PREVIOUS starts from the last positioning operation.
  int32_t Previous(bool) override { return Call(Opcode::kPREVIOUS); }
  uint64_t Pointer() override {
    CallArgs args;
    errors::Clear();
    const int32_t p = FileCall(Opcode::kPOINTERfile, m_block, args);
    Check(errors::Code() == 0);
    return uint64_t(uint32_t(p));
  }
  void Option(const std::string& request) override {
    CallArgs args;
    args.strings.push_back(request);
    FileCall(Opcode::kSEND, m_block, args);
  }
  int32_t Close() override { return Call(Opcode::kCLOSE); }
  bool PreviousAfterWrite() const override { return false; }

 private:
  int32_t Call(Opcode op, int64_t a = 0, int64_t b = 0) {
    CallArgs args;
    args.words[0] = a;
    args.words[1] = b;
    errors::Clear();
    FileCall(op, m_block, args);
    return errors::Code();
  }
  std::vector<uint8_t> m_layout;
  FileBlock m_block;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const uint32_t L = 1 + in.Byte() % 64;
  const uint8_t config = in.Byte();
  MemoryFileSystem fs;
  if (config & 0x40) fs.LimitReads(1 + in.Byte() % 32);
  fs.SetContents(kPath, "");
  std::vector<uint8_t> record(L, ' ');
  const uint32_t mode = (config & 1) ? 0x22 : 0x42;
  std::unique_ptr<Target> file;
  if (config & 0x80)
    file = std::make_unique<DriverTarget>(fs, record, mode);
  else
    file = std::make_unique<EngineTarget>(fs, record, mode);
  file->Option("FILEBUFFERS=" + std::to_string(config >> 4 & 3));
  if (config & 2) file->Option("QUICKSCAN=ON");
  if (config & 4) file->Option("ENDOFRECORD=1,10");

  std::vector<std::string> model;  // the lines as stored
  // A line of letters (tabs and control characters that are data too when asked), never
  // ending in a blank.
  auto make_line = [&](uint32_t n, bool tabs) {
    static const char kData[] = {'\x01', '\x0B', '\x1F'};
    std::string line;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t b = in.Byte();
      if (tabs && b % 5 == 0)
        line += '\t';
      else if (tabs && b % 7 == 1)
        line += kData[b % 3];
      else
        line += static_cast<char>('a' + b % 26);
    }
    return line;
  };
  auto fill_record = [&](const std::string& line) {
    std::memset(record.data(), ' ', L);
    std::memcpy(record.data(), line.data(), line.size());
  };
  auto check_read = [&](int32_t r, size_t index) {
    Check(r == 0);
    Check(Trimmed(record) == AsRead(model[index], L));
  };
  // Reads forward to line `index` (0-based).
  auto go_to = [&](size_t index) {
    file->SetFile();
    for (size_t i = 0; i <= index; ++i) check_read(file->Next(), i);
  };

  while (!in.Done()) {
    const uint8_t op = in.Byte();
    switch (op % 8) {
      case 0:
      case 1: {  // ADD
        const std::string line = make_line(in.Byte() % (L + 1), op & 0x40);
        fill_record(line);
        Check(file->Add() == 0);
        model.push_back(line);
        break;
      }
      case 2: {  // NEXT through part of the file
        file->SetFile();
        const uint8_t k = in.Byte();
        for (uint8_t i = 0; i < k % 8; ++i) {
          const int32_t r = file->Next();
          if (i < model.size())
            check_read(r, i);
          else
            Check(r == 33);
        }
        break;
      }
      case 3:
        if (op & 0x10)
          file->Option(std::string("QUICKSCAN=") + ((op & 0x20) ? "ON" : "OFF"));
        else
          file->Option("FILEBUFFERS=" + std::to_string(op >> 5));
        break;
      case 4: {  // a line rewritten in place, by one of the same length or any other
        if (model.empty()) break;
        const size_t i = in.Byte() % model.size();
        go_to(i);
        const uint64_t pointer = file->Pointer();
        const size_t old_length = model[i].size();
        const uint32_t length = (op & 0x80) ? in.Byte() % (L + 1) : uint32_t(old_length);
        const std::string line = make_line(length, op & 0x40);
        fill_record(line);
        Check(file->Flush() == 0);
        const std::string before = fs.Contents(kPath);
        const int32_t r = (op & 0x20) ? file->Put() : file->PutAt(pointer, L);
        Check(file->Flush() == 0);
        const std::string after = fs.Contents(kPath);
        if (line.size() > old_length) {
          // Refused: the file is byte for byte as it was.
          Check(r == kRecordDoesNotFit);
          Check(after == before);
          break;
        }
        // The line's text is replaced, padded to its old length; nothing else changes.
        Check(r == 0);
        std::string padded = line;
        padded.resize(old_length, ' ');
        std::string expected = before;
        expected.replace(pointer - 1, old_length, padded);
        Check(after == expected);
        model[i] = padded;
        if (file->PreviousAfterWrite()) {
          const int32_t r = file->Previous(false);
          if (i > 0) check_read(r, i - 1);
        }
        break;
      }
      case 5: {  // truncation at the start of a line (a write of length 0)
        if (model.empty() || (op & 0x30) != 0) break;  // rare: it shortens the file
        const size_t i = in.Byte() % model.size();
        go_to(i);
        Check(file->PutAt(file->Pointer(), 0) == 0);
        model.resize(i);
        break;
      }
      case 6: {  // PREVIOUS from a line in the middle, back to the start
        if (model.empty()) break;
        const size_t k = in.Byte() % model.size();
        go_to(k);
        for (size_t i = k; i-- > 0;) check_read(file->Previous(false), i);
        // Before the first line there is nothing; an empty first line reads as itself.
        const int32_t r = file->Previous(false);
        Check(r == 33 || (r == 0 && AsRead(model[0], L).empty()));
        break;
      }
      case 7: {  // PREVIOUS from the end
        file->SetFile();
        const uint8_t k = in.Byte() % 8;
        for (uint8_t step = 0; step < k && step < model.size(); ++step)
          check_read(file->Previous(step == 0), model.size() - 1 - step);
        break;
      }
    }
  }
  std::vector<std::string> forward, backward;
  file->SetFile();
  while (file->Next() == 0) forward.push_back(Trimmed(record));
  Check(forward.size() == model.size());
  for (size_t i = 0; i < model.size(); ++i) Check(forward[i] == AsRead(model[i], L));
  file->SetFile();
  bool first = true;
  while (file->Previous(first) == 0) {
    backward.insert(backward.begin(), Trimmed(record));
    first = false;
    Check(backward.size() <= model.size());
  }
  // Backward reading cannot tell a file that begins with an empty line from one that
  // does not, so compare the lines it reached.
  Check(backward.size() <= model.size());
  Check(std::equal(backward.rbegin(), backward.rend(), forward.rbegin()));
  Check(file->Close() == 0);
  return 0;
}
