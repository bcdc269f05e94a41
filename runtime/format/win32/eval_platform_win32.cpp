// Win32 side of the evaluator's operating-system services: profile files through the
// profile API, and path forms through GetFullPathNameA, GetLongPathNameA and
// GetShortPathNameA.
#include "runtime/format/eval_platform.h"

#include <vector>

#include "runtime/core/win32/windows_api.h"

namespace tsl::format {
namespace {

// Longest profile value kept; the read buffer has one more byte for the terminator.
constexpr std::size_t kMaxProfileText = 1023;
constexpr std::size_t kMaxProfileFile = 259;

// A missing entry, file or path is an ordinary answer here, not a failure the program's
// error state should see afterwards.
struct KeepLastError {
  // The last-error value is saved when the object is built and restored when it is destroyed, so
  // the calls in its scope leave the caller's error state unchanged.
  DWORD saved = GetLastError();
  ~KeepLastError() { SetLastError(saved); }
};

// Calls `get(buffer, size)` with growing buffers until the answer fits; "" on failure.
template <typename Get>
std::string GrowingCall(Get get) {
  // These API calls return 0 on failure, the length without the terminator when the answer fits,
  // and otherwise the size they need with the terminator. The buffer is grown to that size plus
  // one and the call is tried again, at most four times.
  std::vector<char> buffer(MAX_PATH + 1);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD n = get(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(n + 1);
  }
  return std::string();
}

std::string FullPath(const std::string& path) {
  return GrowingCall([&](char* out, DWORD size) {
    return GetFullPathNameA(path.c_str(), size, out, nullptr);
  });
}

}  // namespace

std::string ReadProfileValue(std::string_view section, std::string_view entry,
                             std::string_view default_value, std::string_view file) {
  KeepLastError keep;
  const std::string s = ProfileArgument(section, 0), e = ProfileArgument(entry, 0);
  const std::string d = ProfileArgument(default_value, kMaxProfileText);
  const std::string f = ProfileArgument(file, kMaxProfileFile);
  char value[kMaxProfileText + 1];
  // An empty file name reads the system profile; otherwise the named private profile file is read.
  const DWORD n = f.empty()
                      ? GetProfileStringA(s.c_str(), e.c_str(), d.c_str(), value, sizeof value)
                      : GetPrivateProfileStringA(s.c_str(), e.c_str(), d.c_str(), value,
                                                 sizeof value, f.c_str());
  // The length is clamped to kMaxProfileText, so the terminator is never part of the string.
  return std::string(value, n < sizeof value ? n : kMaxProfileText);
}

bool WriteProfileValue(std::string_view section, std::string_view entry,
                       std::string_view value, std::string_view file) {
  const std::string s = ProfileArgument(section, 0), e = ProfileArgument(entry, 0);
  // Value and file name are cut to their limits directly; section and entry go through
  // ProfileArgument, as in the read.
  const std::string v(value.substr(0, kMaxProfileText));
  const std::string f(file.substr(0, kMaxProfileFile));
  const BOOL ok = f.empty() ? WriteProfileStringA(s.c_str(), e.c_str(), v.c_str())
                            : WritePrivateProfileStringA(s.c_str(), e.c_str(), v.c_str(), f.c_str());
  return ok != FALSE;
}

std::string LongPathForm(std::string_view path) {
  KeepLastError keep;
  // An empty path is taken as the current directory.
  const std::string given(path.empty() ? "." : path);
  const std::string full = FullPath(given);
  // If no full path can be formed, the caller's text comes back unchanged; if the long form fails,
  // for example for a path that does not exist, the full path is returned.
  if (full.empty()) return std::string(path);
  const std::string long_form = GrowingCall([&](char* out, DWORD size) {
    return GetLongPathNameA(full.c_str(), out, size);
  });
  return long_form.empty() ? full : long_form;
}

std::string ShortPathForm(std::string_view path) {
  KeepLastError keep;
  // The short form is built from the long form and falls back to it when the short form cannot be
  // had.
  const std::string long_form = LongPathForm(path);
  const std::string short_form = GrowingCall([&](char* out, DWORD size) {
    return GetShortPathNameA(long_form.c_str(), out, size);
  });
  return short_form.empty() ? long_form : short_form;
}

}  // namespace tsl::format
