// The ASCII driver's engine against plain tools on the same file in the same run: reading a
// 100 MB file of 80-character lines with SET + NEXT against `wc -l` and an fread loop, and
// appending 1,000,000 lines against fwrite of the same lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/files/ascii_file.h"
#include "runtime/files/os_file.h"

namespace {

using namespace tsl::files;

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

void MakeReadFile() {
  static bool made = false;
  if (made) return;
  made = true;
  FILE* f = std::fopen(kReadPath.c_str(), "wb");
  const std::string line = Line() + "\r\n";  // 80 bytes
  for (int i = 0; i < 100 * 1024 * 1024 / 80; ++i) std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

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
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    FILE* f = std::fopen(kReadPath.c_str(), "rb");
    int64_t lines = 0;
    size_t n;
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
  std::memcpy(record.data(), Line().data(), Line().size());
  for (auto _ : state) {
    SystemFileSystem().Create(kWritePath);
    AsciiFile file(SystemFileSystem());
    file.SetRecord(record.data(), kRecord);
    // Deny-write: the window collects the lines (a shared file writes each one through).
    if (file.Open(kWritePath, state.range(0)) != 0) state.SkipWithError("open");
    for (int i = 0; i < 1000000; ++i) file.Append(record.data(), kRecord);
    file.Close();
  }
}
BENCHMARK(BM_AsciiAdd)->Arg(0x22)->Arg(0x42)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Fwrite(benchmark::State& state) {
  const std::string line = Line() + "\r\n";
  for (auto _ : state) {
    FILE* f = std::fopen(kWritePath.c_str(), "wb");
    for (int i = 0; i < 1000000; ++i) std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}
BENCHMARK(BM_Fwrite)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
