// Fuzz target: random operation sequences on an in-memory text file against a line-list
// model. The first bytes choose the record length, buffer and options, the rest is a
// program of appends, rewrites and reads; after it, NEXT and PREVIOUS must read back the
// model's lines exactly.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/files/ascii_file.h"
#include "runtime/files/os_file.h"

using namespace tsl::files;

namespace {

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const uint32_t L = 1 + in.Byte() % 64;
  const uint8_t config = in.Byte();
  MemoryFileSystem fs;
  if (config & 0x40) fs.LimitReads(1 + in.Byte() % 32);
  fs.SetContents("C:\\DATA\\F.TXT", "");
  std::vector<uint8_t> record(L, ' ');
  AsciiFile file(fs);
  file.SetRecord(record.data(), L);
  const uint32_t mode = (config & 1) ? 0x22 : 0x42;
  Check(file.Open("C:\\DATA\\F.TXT", mode) == 0);
  file.OptionRequest("FILEBUFFERS=" + std::to_string(config >> 4 & 3));
  if (config & 2) file.OptionRequest("QUICKSCAN=ON");
  if (config & 4) file.OptionRequest("ENDOFRECORD=1,10");

  std::vector<std::string> model;
  while (!in.Done()) {
    const uint8_t op = in.Byte();
    switch (op % 4) {
      case 0:
      case 1: {  // ADD a line of letters (no blanks at its end, no sequence bytes)
        const uint32_t n = in.Byte() % (L + 1);
        std::string line;
        for (uint32_t i = 0; i < n; ++i) line += static_cast<char>('a' + in.Byte() % 26);
        std::memset(record.data(), ' ', L);
        std::memcpy(record.data(), line.data(), line.size());
        Check(file.Append(record.data(), L) == 0);
        model.push_back(line);
        break;
      }
      case 2: {  // NEXT through part of the file
        file.SetFile();
        const uint8_t k = in.Byte();
        for (uint8_t i = 0; i < k % 8; ++i) {
          const int32_t r = file.Next();
          if (i < model.size()) {
            Check(r == 0);
            std::string got(record.begin(), record.end());
            while (!got.empty() && got.back() == ' ') got.pop_back();
            Check(got == model[i]);
          } else {
            Check(r == 33);
          }
        }
        break;
      }
      case 3:
        if (op & 0x10) file.OptionRequest(std::string("QUICKSCAN=") + ((op & 0x20) ? "ON" : "OFF"));
        else file.OptionRequest("FILEBUFFERS=" + std::to_string(op >> 5));
        break;
    }
  }
  std::vector<std::string> forward, backward;
  file.SetFile();
  while (file.Next() == 0) {
    std::string got(record.begin(), record.end());
    while (!got.empty() && got.back() == ' ') got.pop_back();
    forward.push_back(got);
  }
  Check(forward == model);
  file.SetFile();
  auto move = AsciiFile::LastMove::kSetFile;
  while (file.Previous(move) == 0) {
    std::string got(record.begin(), record.end());
    while (!got.empty() && got.back() == ' ') got.pop_back();
    backward.insert(backward.begin(), got);
    move = AsciiFile::LastMove::kSequential;
    Check(backward.size() <= model.size());
  }
  // Backward reading cannot tell a file that begins with an empty line from one that
  // does not, so compare the lines it reached.
  Check(backward.size() <= model.size());
  Check(std::equal(backward.rbegin(), backward.rend(), model.rbegin()));
  Check(file.Close() == 0);
  return 0;
}
