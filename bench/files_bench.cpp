// The ASCII driver against plain tools on the same file in the same run: reading a 100 MB
// file of 80-character lines with SET + NEXT against `wc -l` and an fread loop, and
// appending 1,000,000 lines against fwrite of the same lines. Each is measured through
// FileCall (dispatch, state rules, the driver's completion: what a program's statements
// cost) and on the text-file engine alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/files/ascii_driver.h"
#include "runtime/files/ascii_file.h"
#include "runtime/files/error_port.h"
#include "runtime/files/file_call.h"
#include "runtime/core/layout_builder.h"
#include "runtime/files/os_file.h"
#include "runtime/files/trace_log.h"

namespace {

using namespace tsl::files;
namespace core = tsl::core;

// The record is wider than a line: 78 letters plus CR LF make 80 bytes in the file, and the record
// leaves room to spare.
constexpr uint32_t kRecord = 100;
const std::string kReadPath = "/tmp/tsl_files_bench_read.txt";
const std::string kWritePath = "/tmp/tsl_files_bench_write.txt";

const std::string& Line() {
  static const std::string line = [] {
    std::string s;
    for (int i = 0; i < 78; ++i) s += static_cast<char>('a' + i % 26);
    return s;
  }();
  return line;
}

// Only the first benchmark that needs the file writes it: 100 * 1024 * 1024 / 80 = 1,310,720 lines
// of 80 bytes.
void MakeReadFile() {
  static bool made = false;
  if (made) return;
  made = true;
  FILE* f = std::fopen(kReadPath.c_str(), "wb");
  const std::string line = Line() + "\r\n";  // 80 bytes
  for (int i = 0; i < 100 * 1024 * 1024 / 80; ++i) std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

// A file declared as a program declares it: one STRING(kRecord) field, the ASCII driver.
class DeclaredFile {
 public:
  // The block points into m_path, m_record and m_layout, so a DeclaredFile must stay where it is
  // built for as long as its block is used.
  explicit DeclaredFile(const std::string& path) : m_path(path), m_record(kRecord, ' ') {
    core::LayoutBuilder b;
    b.Add(core::TypeCode::kString, "TXT", core::FieldShape().Size(kRecord));
    m_layout = b.Build();
    m_block.driver = &AsciiDriverEntry;
    m_block.name = DeclText{m_path.c_str(), -1};
    m_block.record = m_record.data();
    m_block.record_length = kRecord;
    m_block.layout = m_layout.data();
  }
  // DESTROY is issued when the object goes out of scope, so each benchmark round that builds one
  // also pays for tearing it down.
  ~DeclaredFile() { FileCall(Opcode::kDESTROY, m_block); }
  // The operation's error code.
  int32_t Call(Opcode op, int64_t word = 0, std::string text = {}) {
    CallArgs args;
    args.words[0] = word;
    if (!text.empty()) args.strings.push_back(std::move(text));
    // Clearing first means the returned code belongs to this operation alone, not to an earlier
    // one.
    errors::Clear();
    FileCall(op, m_block, args);
    return errors::Code();
  }
  uint8_t* record() { return m_record.data(); }
  FileBlock& block() { return m_block; }

 private:
  std::string m_path;
  std::vector<uint8_t> m_record;
  std::vector<uint8_t> m_layout;
  FileBlock m_block;
};

void BM_DriverSetNext(benchmark::State& state) {
  MakeReadFile();
  for (auto _ : state) {
    // Declared, opened and closed inside the loop, so every round counts the whole life of a file,
    // not only its reads.
    DeclaredFile file(kReadPath);
    if (file.Call(Opcode::kOPEN, 0x20) != 0) state.SkipWithError("open");
    file.Call(Opcode::kSEND, 0, "FILEBUFFERS=" + std::to_string(state.range(0)));
    file.Call(Opcode::kSETfile);
    int64_t lines = 0;
    // A NEXT that succeeds leaves the error cleared, as a program's loop relies on.
    while (FileCall(Opcode::kNEXT, file.block()), errors::Code() == 0) ++lines;
    // The count must match the 1,310,720 lines MakeReadFile wrote; fewer means NEXT stopped early.
    if (lines != 100 * 1024 * 1024 / 80) state.SkipWithError("lines");
    file.Call(Opcode::kCLOSE);
  }
  // Each round reads the whole 100 MiB file, which gives a throughput figure comparable with the
  // plain tools.
  state.SetBytesProcessed(int64_t(state.iterations()) * 100 * 1024 * 1024);
}
BENCHMARK(BM_DriverSetNext)->Arg(128)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AsciiSetNext(benchmark::State& state) {
  MakeReadFile();
  std::vector<uint8_t> record(kRecord);
  for (auto _ : state) {
    AsciiFile file(SystemFileSystem());
    file.SetRecord(record.data(), kRecord);
    if (file.Open(kReadPath, 0x20) != 0) state.SkipWithError("open");
    file.OptionRequest("FILEBUFFERS=" + std::to_string(state.range(0)));
    file.SetFile();
    int64_t lines = 0;
    while (file.Next() == 0) ++lines;
    benchmark::DoNotOptimize(lines);
    file.Close();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 100 * 1024 * 1024);
}
BENCHMARK(BM_AsciiSetNext)->Arg(128)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WcLines(benchmark::State& state) {
  MakeReadFile();
  const std::string command = "wc -l < " + kReadPath;
  for (auto _ : state) {
    // A new process is started each round, so its start-up time counts alongside the scan.
    FILE* p = popen(command.c_str(), "r");
    char buffer[64] = {};
    benchmark::DoNotOptimize(std::fgets(buffer, sizeof buffer, p));
    pclose(p);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 100 * 1024 * 1024);
}
BENCHMARK(BM_WcLines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FreadCountLines(benchmark::State& state) {
  MakeReadFile();
  // 64 KiB chunks; lines are counted as newline bytes, so a final line without one would not be
  // counted.
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    FILE* f = std::fopen(kReadPath.c_str(), "rb");
    int64_t lines = 0;
    size_t n;
    // memchr searches from p to the end of the bytes read, and ++p steps past each newline found:
    // for "a\nb\n" it finds offsets 1 and 3, and then a zero-length search returns null and ends
    // the chunk.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
      for (const char* p = buffer.data(); (p = static_cast<const char*>(
                                               std::memchr(p, '\n', buffer.data() + n - p)));
           ++p)
        ++lines;
    std::fclose(f);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 100 * 1024 * 1024);
}
BENCHMARK(BM_FreadCountLines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AsciiAdd(benchmark::State& state) {
  std::vector<uint8_t> record(kRecord, ' ');
  // The record is all spaces with the 78 letters at the front, so each append passes the full
  // 100-byte record.
  std::memcpy(record.data(), Line().data(), Line().size());
  for (auto _ : state) {
    SystemFileSystem().Create(kWritePath);
    AsciiFile file(SystemFileSystem());
    file.SetRecord(record.data(), kRecord);
    // Deny-write: the window collects the lines (a shared file writes each one through).
    if (file.Open(kWritePath, state.range(0)) != 0) state.SkipWithError("open");
    // One round is a million appends, so Iterations(1) keeps each case to a single pass.
    for (int i = 0; i < 1000000; ++i) file.Append(record.data(), kRecord);
    file.Close();
  }
}
BENCHMARK(BM_AsciiAdd)->Arg(0x22)->Arg(0x42)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DriverAdd(benchmark::State& state) {
  for (auto _ : state) {
    SystemFileSystem().Create(kWritePath);
    DeclaredFile file(kWritePath);
    std::memset(file.record(), ' ', kRecord);
    std::memcpy(file.record(), Line().data(), Line().size());
    if (file.Call(Opcode::kOPEN, state.range(0)) != 0) state.SkipWithError("open");
    for (int i = 0; i < 1000000; ++i) FileCall(Opcode::kADD, file.block());
    // The code is read only once, after all the ADDs, so the timed loop carries no per-call check.
    if (errors::Code() != 0) state.SkipWithError("add");
    file.Call(Opcode::kCLOSE);
  }
}
BENCHMARK(BM_DriverAdd)->Arg(0x22)->Arg(0x42)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Fwrite(benchmark::State& state) {
  const std::string line = Line() + "\r\n";
  for (auto _ : state) {
    FILE* f = std::fopen(kWritePath.c_str(), "wb");
    // Writes the 80-byte lines the ASCII side produces, 80 MB in all, as the plain baseline.
    for (int i = 0; i < 1000000; ++i) std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}
BENCHMARK(BM_Fwrite)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
