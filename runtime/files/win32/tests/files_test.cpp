// The Win32 file seam on real files under Wine: error numbers, sharing modes between two
// handles, the byte lock between two processes, two programs appending to one file or
// tracing to one log, and a program killed in the middle of appending. Win32-bound test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/files/ascii_driver.h"
#include "runtime/files/ascii_file.h"
#include "runtime/files/error_port.h"
#include "runtime/files/file_call.h"
#include "runtime/files/trace_log.h"
#include "runtime/files/os_file.h"
#include "runtime/core/win32/threads.h"
#include "runtime/core/win32/windows_api.h"

namespace tsl::files {
namespace {

constexpr uint32_t kRecord = 40;

std::string TempDir() {
  char buffer[MAX_PATH];
  GetTempPathA(MAX_PATH, buffer);
  std::string dir = std::string(buffer) + "tsl_files_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

std::string ReadAll(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
  }
  return out;
}

// In a child started by a StartLine: says it has its file open and waits for the start, so
// that the two programs start writing together. It waits for the start or for the parent's
// end, never for a time: a parent that died leaves no child behind. Answers false when the
// start did not come; in the parent (no start line) true at once.
bool AwaitStart() {
  char ready[64], go[64], parent_id[16];
  if (!GetEnvironmentVariableA("TSL_FILES_READY_EVENT", ready, sizeof ready) ||
      !GetEnvironmentVariableA("TSL_FILES_GO_EVENT", go, sizeof go) ||
      !GetEnvironmentVariableA("TSL_FILES_PARENT", parent_id, sizeof parent_id))
    return true;
  HANDLE r = OpenEventA(EVENT_MODIFY_STATE, FALSE, ready);
  HANDLE g = OpenEventA(SYNCHRONIZE, FALSE, go);
  HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::atoll(parent_id)));
  bool started = false;
  if (r && g && parent) {
    SetEvent(r);
    HANDLE either[2] = {g, parent};
    started = WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_OBJECT_0;
  }
  for (HANDLE h : {r, g, parent})
    if (h) CloseHandle(h);
  return started;
}

// Appends `count` lines "<tag> <n>" to the file through the ASCII engine, shared deny-none.
int AppendLines(const std::string& path, const std::string& tag, int count) {
  std::vector<uint8_t> record(kRecord, ' ');
  AsciiFile file(SystemFileSystem());
  file.SetRecord(record.data(), kRecord);
  if (file.Open(path, 0x42) != 0) return 1;
  if (!AwaitStart()) return 3;
  for (int i = 0; count < 0 || i < count; ++i) {
    std::memset(record.data(), ' ', kRecord);
    const std::string line = tag + " " + std::to_string(i);
    std::memcpy(record.data(), line.data(), line.size());
    if (file.Append(record.data(), kRecord) != 0) return 2;
  }
  return file.Close();
}

// Writes `count` trace lines (one SETfile each) into the log at `log`, from an ASCII file
// at `data` that names the log in its driver string. The file (and with it the log) is
// opened before the start, or after it when `open_at_start`, so that two programs open a
// log that does not exist yet together.
int TraceLines(const std::string& log, const std::string& data, int count,
               bool open_at_start = false) {
  // One STRING(10) labelled TXT.
  static const uint8_t kLayout[] = {0x16, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x15,
                                    0x00, 0x00, 0x00, 0x12, 0x02, 0x0A, 0x54, 0x58, 0x54, 0x00};
  if (SystemFileSystem().Create(data) != 0) return 1;
  std::vector<uint8_t> record(10, ' ');
  const std::string driver_string = "/LOGFILE='" + log + "'";
  FileBlock block;
  block.driver = &AsciiDriverEntry;
  block.name = DeclText{data.c_str(), -1};
  block.driver_string = DeclText{driver_string.c_str(), -1};
  block.record = record.data();
  block.record_length = 10;
  block.layout = kLayout;
  if (open_at_start && !AwaitStart()) return 3;
  CallArgs open;
  open.words[0] = 0x42;
  FileCall(Opcode::kOPEN, block, open);
  if (errors::Code() != 0) return 2;
  if (!open_at_start && !AwaitStart()) return 3;
  for (int i = 0; i < count; ++i) FileCall(Opcode::kSETfile, block);
  FileCall(Opcode::kDESTROY, block);
  return 0;
}

// A child process started by the tests below: TSL_FILES_CHILD="path|tag|count" appends
// lines, TSL_FILES_TRACE_CHILD="log|data|count" writes trace lines, and
// TSL_FILES_TRACE_AT_START_CHILD does so opening the log only at the start.
const bool g_child_ran = [] {
  char request[1024];
  for (const char* kind :
       {"TSL_FILES_CHILD", "TSL_FILES_TRACE_CHILD", "TSL_FILES_TRACE_AT_START_CHILD"}) {
    const DWORD n = GetEnvironmentVariableA(kind, request, sizeof request);
    if (n == 0 || n >= sizeof request) continue;
    std::string s(request, n);
    const size_t a = s.find('|'), b = s.rfind('|');
    const std::string first = s.substr(0, a), second = s.substr(a + 1, b - a - 1);
    const int count = std::atoi(s.c_str() + b + 1);
    ExitProcess(static_cast<UINT>(std::strcmp(kind, "TSL_FILES_CHILD") == 0
                                      ? AppendLines(first, second, count)
                                      : TraceLines(first, second, count,
                                                   std::strcmp(kind, "TSL_FILES_TRACE_CHILD") != 0)));
  }
  return false;
}();

PROCESS_INFORMATION StartChild(const std::string& path, const std::string& tag, int count,
                               const char* kind = "TSL_FILES_CHILD") {
  const std::string request = path + "|" + tag + "|" + std::to_string(count);
  SetEnvironmentVariableA(kind, request.c_str());
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string command = std::string("\"") + exe + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  EXPECT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &si, &pi));
  SetEnvironmentVariableA(kind, nullptr);
  return pi;
}

// The parent's side of two programs that start writing together: Start runs a child that
// opens its file and waits; Go, once the child is ready, lets it write.
class StartLine {
 public:
  StartLine() {
    static int uses = 0;
    const std::string id = std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++uses);
    m_ready_name = "TslFilesReady" + id;
    m_go_name = "TslFilesGo" + id;
    m_ready = CreateEventA(nullptr, TRUE, FALSE, m_ready_name.c_str());
    m_go = CreateEventA(nullptr, TRUE, FALSE, m_go_name.c_str());
  }
  ~StartLine() {
    SetEvent(m_go);  // a child still waiting is not left waiting
    CloseHandle(m_ready);
    CloseHandle(m_go);
  }
  bool ok() const { return m_ready && m_go; }

  PROCESS_INFORMATION Start(const std::string& path, const std::string& tag, int count,
                            const char* kind) {
    SetEnvironmentVariableA("TSL_FILES_READY_EVENT", m_ready_name.c_str());
    SetEnvironmentVariableA("TSL_FILES_GO_EVENT", m_go_name.c_str());
    SetEnvironmentVariableA("TSL_FILES_PARENT", std::to_string(GetCurrentProcessId()).c_str());
    PROCESS_INFORMATION child = StartChild(path, tag, count, kind);
    SetEnvironmentVariableA("TSL_FILES_READY_EVENT", nullptr);
    SetEnvironmentVariableA("TSL_FILES_GO_EVENT", nullptr);
    SetEnvironmentVariableA("TSL_FILES_PARENT", nullptr);
    return child;
  }
  // Waits until the child has its file open (true) or has ended (false), without a time
  // limit of its own (a child that hangs is the test run's time-out), then lets it go.
  bool Go(HANDLE child) {
    HANDLE either[2] = {m_ready, child};
    const bool ready = WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_OBJECT_0;
    SetEvent(m_go);
    return ready;
  }

 private:
  std::string m_ready_name, m_go_name;
  HANDLE m_ready = nullptr, m_go = nullptr;
};

// Waits for a child to end, without a time limit of its own; answers its exit code.
DWORD Finish(PROCESS_INFORMATION& child) {
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 99;
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  return code;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find("\r\n", i);
    if (end == std::string::npos) {
      lines.push_back(text.substr(i) + "<partial>");
      break;
    }
    lines.push_back(text.substr(i, end - i));
    i = end + 2;
  }
  return lines;
}

TEST(Win32Files, ErrorsAndSharing) {
  FileSystem& fs = SystemFileSystem();
  const std::string dir = TempDir();
  const std::string path = dir + "\\share.txt";
  std::unique_ptr<OsFile> a, b;
  EXPECT_EQ(fs.Open(dir + "\\missing.txt", OpenMode{0x42}, &a), os_error::kFileNotFound);
  EXPECT_EQ(fs.Open(dir + "\\nodir\\x.txt", OpenMode{0x42}, &a), os_error::kPathNotFound);
  ASSERT_EQ(fs.Create(path), 0u);
  struct Case {
    uint32_t first, second, expected;
  } cases[] = {
      {0x12, 0x40, os_error::kSharingViolation},  // deny all
      {0x22, 0x40, 0},                            // deny write lets readers in
      {0x22, 0x41, os_error::kSharingViolation},
      {0x42, 0x42, 0},
      {0x40, 0x22, 0},  // denying writers is fine while the first handle only reads
      {0x41, 0x22, os_error::kSharingViolation},
  };
  for (const Case& c : cases) {
    a.reset();
    b.reset();
    ASSERT_EQ(fs.Open(path, OpenMode{c.first}, &a), 0u) << std::hex << c.first;
    EXPECT_EQ(fs.Open(path, OpenMode{c.second}, &b), c.expected)
        << std::hex << c.first << " then " << c.second;
  }
  a.reset();
  b.reset();
  ASSERT_EQ(fs.Open(path, OpenMode{0x42}, &a), 0u);
  ASSERT_EQ(fs.Open(path, OpenMode{0x42}, &b), 0u);
  EXPECT_EQ(a->LockByte(0), 0u);
  EXPECT_EQ(b->LockByte(0), os_error::kLockViolation);
  EXPECT_EQ(a->UnlockByte(0), 0u);
  EXPECT_EQ(b->LockByte(0), 0u);
  b.reset();
  a.reset();
  EXPECT_EQ(fs.Remove(path), 0u);
  EXPECT_EQ(fs.Remove(path), os_error::kFileNotFound);
  RemoveDirectoryA(dir.c_str());
}

// Two programs appending to one shared file, started together: every line of both arrives
// whole. As for the trace log below, only the result is asserted, never the schedule.
TEST(Win32Files, TwoProcessesAppendingLoseNoLines) {
  const std::string dir = TempDir();
  const std::string path = dir + "\\shared.log";
  ASSERT_EQ(SystemFileSystem().Create(path), 0u);
  // Enough lines that the appends overlap for long: without the byte lock 5,000 lines each
  // lost lines one run in four, 20,000 every run.
  constexpr int kLines = 20000;
  StartLine start;
  ASSERT_TRUE(start.ok());
  PROCESS_INFORMATION child = start.Start(path, "child", kLines, "TSL_FILES_CHILD");
  EXPECT_TRUE(start.Go(child.hProcess)) << "the child ended before it had the file open";
  EXPECT_EQ(AppendLines(path, "parent", kLines), 0);
  EXPECT_EQ(Finish(child), 0u);
  const std::vector<std::string> lines = Lines(ReadAll(path));
  int parent = 0, child_lines = 0;
  for (const std::string& line : lines) {
    if (line == "parent " + std::to_string(parent)) ++parent;
    else if (line == "child " + std::to_string(child_lines)) ++child_lines;
    else ADD_FAILURE() << "damaged line: " << line;
  }
  EXPECT_EQ(parent, kLines);
  EXPECT_EQ(child_lines, kLines);
  DeleteFileA(path.c_str());
  RemoveDirectoryA(dir.c_str());
}

// Two programs tracing into one log: every line of both arrives whole. They start writing
// together, so on most runs their lines interleave and an append without the byte lock
// would lose some; the test asserts only what holds on any schedule (all lines, each
// whole) and says when a run did not overlap. In the second start neither has opened the
// log before the start, so both find it missing at about the same moment: the one that
// opens second must not replace the log the first created.
class TwoProcessesTracing : public ::testing::TestWithParam<bool> {};

TEST_P(TwoProcessesTracing, ToOneLogLoseNoLines) {
  const bool open_at_start = GetParam();
  const std::string dir = TempDir();
  const std::string log = dir + "\\trace.log";
  const std::string parent_data = dir + "\\parent.txt", child_data = dir + "\\child.txt";
  // Enough lines that the two programs' appends overlap for long: with 5,000 an append
  // without the lock lost lines only about one run in ten, with 20,000 every run.
  constexpr int kLines = 20000;
  StartLine start;
  ASSERT_TRUE(start.ok());
  PROCESS_INFORMATION child =
      start.Start(log, child_data, kLines,
                  open_at_start ? "TSL_FILES_TRACE_AT_START_CHILD" : "TSL_FILES_TRACE_CHILD");
  EXPECT_TRUE(start.Go(child.hProcess)) << "the child ended before it had the log open";
  EXPECT_EQ(TraceLines(log, parent_data, kLines, open_at_start), 0);
  EXPECT_EQ(Finish(child), 0u);
  int versions = 0, parent = 0, child_lines = 0, others = 0;
  std::string first_other;
  int turns = 0, last_from = 0;  // how often the lines change from one program's to the other's
  for (const std::string& line : Lines(ReadAll(log))) {
    if (line == "Version: 10.0.12567") {
      ++versions;
      continue;
    }
    // "0<pid>H(<thread>) hh:mm:ss.mmm OP(<path>:0<address>H)  Time Taken:..."
    const size_t time = line.find(") ");
    const size_t op = time == std::string::npos ? line.size() : line.find(' ', time + 2) + 1;
    const std::string rest = line.substr(op < line.size() ? op : line.size());
    const bool whole = rest.find("H)  Time Taken:") != std::string::npos &&
                       rest.size() > 5 && rest.compare(rest.size() - 5, 5, " secs") == 0;
    if (!whole) ADD_FAILURE() << "damaged line: " << line;
    int from = 0;
    if (rest.rfind("SETfile(" + parent_data + ":", 0) == 0) ++parent, from = 1;
    else if (rest.rfind("SETfile(" + child_data + ":", 0) == 0) ++child_lines, from = 2;
    else if (++others == 1) first_other = line;  // OPEN
    if (from != 0 && last_from != 0 && from != last_from) ++turns;
    if (from != 0) last_from = from;
  }
  EXPECT_EQ(versions, 2) << "each program's first line";
  EXPECT_EQ(parent, kLines);
  EXPECT_EQ(child_lines, kLines);
  EXPECT_LE(others, 2) << "first: " << first_other;
  // How the programs were scheduled is no part of the result; a run where one finished
  // before the other began proves less, so it says so.
  if (turns == 0) std::printf("note: the two programs' lines did not interleave this run\n");
  DeleteFileA(log.c_str());
  DeleteFileA(parent_data.c_str());
  DeleteFileA(child_data.c_str());
  RemoveDirectoryA(dir.c_str());
}

INSTANTIATE_TEST_SUITE_P(Win32Files, TwoProcessesTracing, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "OpeningTheLogAtTheStart" : "LogOpenedFirst";
                         });

TEST(Win32Files, KilledWriterLeavesEarlierLinesIntact) {
  const std::string dir = TempDir();
  const std::string path = dir + "\\killed.log";
  ASSERT_EQ(SystemFileSystem().Create(path), 0u);
  PROCESS_INFORMATION child = StartChild(path, "line", -1);  // appends until killed
  // Until the file holds a hundred lines or so, however long that takes; a child that ends
  // by itself failed (it only ends when killed).
  bool child_ended = false;
  while (ReadAll(path).size() < 4000 && !child_ended)
    child_ended = WaitForSingleObject(child.hProcess, 25) == WAIT_OBJECT_0;
  ASSERT_FALSE(child_ended) << "the writer ended before it was killed";
  TerminateProcess(child.hProcess, 9);
  WaitForSingleObject(child.hProcess, INFINITE);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  const std::vector<std::string> lines = Lines(ReadAll(path));
  ASSERT_GT(lines.size(), 10u);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string expected = "line " + std::to_string(i);
    if (i + 1 == lines.size() && lines[i].find("<partial>") != std::string::npos) {
      EXPECT_EQ(expected.rfind(lines[i].substr(0, lines[i].size() - 9), 0), 0u) << lines[i];
    } else {
      EXPECT_EQ(lines[i], expected);
    }
  }
  DeleteFileA(path.c_str());
  RemoveDirectoryA(dir.c_str());
}

TEST(Win32Files, LinesReadBackThroughRealFiles) {
  const std::string dir = TempDir();
  const std::string path = dir + "\\lines.txt";
  ASSERT_EQ(SystemFileSystem().Create(path), 0u);
  ASSERT_EQ(AppendLines(path, "row", 1000), 0);
  std::vector<uint8_t> record(kRecord, ' ');
  AsciiFile file(SystemFileSystem());
  file.SetRecord(record.data(), kRecord);
  ASSERT_EQ(file.Open(path, 0x22), 0);
  file.SetFile();
  int n = 0;
  while (file.Next() == 0) {
    std::string got(record.begin(), record.end());
    while (!got.empty() && got.back() == ' ') got.pop_back();
    ASSERT_EQ(got, "row " + std::to_string(n));
    ++n;
  }
  EXPECT_EQ(n, 1000);
  EXPECT_EQ(file.Close(), 0);
  DeleteFileA(path.c_str());
  RemoveDirectoryA(dir.c_str());
}

TEST(Win32Files, OemFilesAreConvertedBothWays) {
  // One STRING(10) labelled TXT.
  static const uint8_t layout[] = {0x16, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x15,
                                   0x00, 0x00, 0x00, 0x12, 0x02, 0x0A, 0x54, 0x58, 0x54, 0x00};
  const std::string dir = TempDir();
  const std::string path = dir + "\\oem.txt";
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("caf\x82\r\n", f);  // e acute in the OEM code page 437
    std::fclose(f);
  }
  char expected[] = "caf\x82";
  OemToCharBuffA(expected, expected, 4);
  ASSERT_NE(static_cast<uint8_t>(expected[3]), 0x82u) << "the code pages differ";
  std::vector<uint8_t> record(10, ' ');
  FileBlock block;
  block.driver = &AsciiDriverEntry;
  block.name = DeclText{path.c_str(), -1};
  block.record = record.data();
  block.record_length = 10;
  block.layout = layout;
  block.attributes = attr::kOem;
  CallArgs open;
  open.words[0] = 0x42;
  FileCall(Opcode::kOPEN, block, open);
  ASSERT_EQ(errors::Code(), 0);
  FileCall(Opcode::kSETfile, block);
  FileCall(Opcode::kNEXT, block);
  ASSERT_EQ(errors::Code(), 0);
  EXPECT_EQ(record[3], static_cast<uint8_t>(expected[3])) << "read as ANSI";
  FileCall(Opcode::kADD, block);
  EXPECT_EQ(record[3], static_cast<uint8_t>(expected[3])) << "the record itself is unchanged";
  FileCall(Opcode::kDESTROY, block);
  EXPECT_EQ(ReadAll(path), "caf\x82\r\ncaf\x82\r\n") << "written back as OEM";
  DeleteFileA(path.c_str());
  RemoveDirectoryA(dir.c_str());
}

// Log prefixes carry the runtime's own thread numbers: a thread the runtime does not know
// (no thread record, as in this test program) is 0 on every thread, never a private count.
TEST(Win32Files, TracePrefixShowsTheRuntimesThreadNumber) {
  auto number_in = [](const std::string& prefix) {
    const size_t open = prefix.find('('), close = prefix.find(')');
    return prefix.substr(open + 1, close - open - 1);
  };
  EXPECT_EQ(number_in(TraceLog::Prefix()), std::to_string(core::win32::ThreadNumber()));
  std::string other, expected;
  std::thread([&] {
    other = number_in(TraceLog::Prefix());
    expected = std::to_string(core::win32::ThreadNumber());
  }).join();
  EXPECT_EQ(other, expected);
}

}  // namespace
}  // namespace tsl::files
