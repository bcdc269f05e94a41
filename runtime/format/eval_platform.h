// The operating-system services behind the GETINI, LONGPATH, PATH and SHORTPATH
// built-ins: profile (INI) files and the long and short (8.3) forms of a path. Portable
// interface; the Win32 implementation lives in win32/, the host one in
// host/eval_platform_host.cpp (no profiles, and a path has only its long form there).
#pragma once

#include <string>
#include <string_view>

namespace tsl::format {

// GETINI: the value of `entry` in `section` of the profile file `file`, or of the system
// profile when `file` is empty; `default_value` when the entry is missing. Trailing
// blanks of every argument are removed first; the default and the file name are cut to
// 1023 and 259 characters, and the value read to 1023.
std::string ReadProfileValue(std::string_view section, std::string_view entry,
                             std::string_view default_value, std::string_view file);

// SETINI's plain form: writes `value` (cut to 1023 characters) under `entry` of
// `section`, in `file` or, when it is empty, in the system profile. False on failure.
bool WriteProfileValue(std::string_view section, std::string_view entry,
                       std::string_view value, std::string_view file);

// The full, long form of a path; an empty path stands for the current directory. A
// path that cannot be resolved comes back as given.
std::string LongPathForm(std::string_view path);

// The short (8.3) form of a path that exists, else its long form.
std::string ShortPathForm(std::string_view path);

// The profile arguments as they are used: trailing blanks removed, then cut to `limit`
// characters (0: no cut).
std::string ProfileArgument(std::string_view text, std::size_t limit);

}  // namespace tsl::format
