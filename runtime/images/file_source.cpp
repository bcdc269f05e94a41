// Reading image files with the C library (portable), and the source selection.
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "runtime/core/platform.h"
#include "runtime/images/image_limits.h"
#include "runtime/images/image_source.h"

namespace tsl::images {
namespace {
// The source set through SetImageSource. While it is null, CurrentImageSource answers
// DefaultImageSource() instead.
ImageSource* g_source = nullptr;
}  // namespace

ImageSource& CurrentImageSource() { return g_source ? *g_source : DefaultImageSource(); }
// Answers the source set before, which may be null, so a caller can put it back later by passing
// it in again.
ImageSource* SetImageSource(ImageSource* source) { return std::exchange(g_source, source); }

// Packs a local time into 32 bits. The upper half holds years since 1980 from bit 9, the month
// from bit 5 and the day. The lower half holds the hour from bit 11, the minute from bit 5 and the
// seconds halved. For example, 12:30:10 packs to (12<<11)|(30<<5)|5 = 25541.
std::uint32_t PackFileTime(int year, int month, int day, int hour, int minute, int second) {
  if (year < 1980) return 0;
  std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  std::uint32_t time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return (date << 16) | time;
}

bool ReadWholeFile(const std::string& name, ImageBytes& out, std::uint32_t* file_time) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return false;
  // Closes the file on every return path, including the one taken when allocation throws.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, std::fclose);
  struct stat st {};
  // The size comes from the open handle, so it belongs to the same file that is read. Only regular
  // files are accepted.
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > kMaxImageFileBytes) return false;
  try {
    auto block = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(st.st_size));
    // An empty file skips the read and succeeds with zero bytes. A short read fails.
    if (!block->empty() && std::fread(block->data(), 1, block->size(), f) != block->size()) return false;
    if (file_time) {
      std::time_t t = st.st_mtime;
      std::tm tm {};
      core::platform::LocalTime(t, &tm);
      *file_time = PackFileTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    }
    // The out fields are set only after every step has succeeded. On false they are left
    // untouched.
    out.data = block->data();
    out.size = block->size();
    out.owner = block;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace tsl::images
