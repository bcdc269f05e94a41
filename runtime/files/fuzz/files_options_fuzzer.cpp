// Fuzz target: driver strings, option requests and drivers.ini texts. The parsers must
// never crash or read past their input, and option requests must leave the engine usable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/files/ascii_builder.h"
#include "runtime/files/ascii_file.h"
#include "runtime/files/driver_settings.h"
#include "runtime/files/os_file.h"
#include "runtime/files/tests/memory_file_system.h"

using namespace tsl::files;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ParseBuilderDriverString(text);
  const IniText ini = IniText::Parse(text);
  (void)ini.Get("QXASCII", "Profile");
  IniNumber(text);

  MemoryFileSystem fs;
  fs.SetContents("C:\\DATA\\F.TXT", "one\r\ntwo\tx\r\n\x1A" "three");
  std::string record(40, ' ');
  AsciiFile file(fs);
  file.SetRecord(reinterpret_cast<uint8_t*>(record.data()), 40);
  if (file.Open("C:\\DATA\\F.TXT", 0x42) != 0) __builtin_trap();
  file.ApplyDriverString(text);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    file.OptionRequest(text.substr(start, end - start));
    start = end + 1;
  }
  // Whatever the options say, the file still reads to its end.
  file.SetFile();
  for (int i = 0; i < 100 && file.Next() == 0; ++i) {
  }
  std::string line(40, 'z');
  file.Append(reinterpret_cast<const uint8_t*>(line.data()), 40);
  file.SetFile();
  file.Previous(AsciiFile::LastMove::kSetFile);
  file.Close();
  return 0;
}
