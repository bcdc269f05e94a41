// The settings file next to the executable (".ENV"): lines of KEY=value that override
// month names, AM/PM texts, the case and collation tables, digraphs and message texts.
// Portable; a pure function of the file's bytes and the locale source.
#pragma once

#include <string_view>

namespace tsl::format {

class LocaleSource;
struct LocaleData;

// Applies every well-formed line of `bytes` to `data`, in file order. A malformed line
// (bad escape, bad message number) is ignored and the rest of the file is still read;
// unknown keys are ignored. Reading stops at a byte 26 or the end of the bytes.
void ApplySettingsFile(std::string_view bytes, const LocaleSource& source, LocaleData* data);

// Limits of the file format.
inline constexpr size_t kMaxEnvKey = 31;
inline constexpr size_t kMaxEnvValue = 1024;
inline constexpr size_t kMaxQuotedEnvValue = 400;

}  // namespace tsl::format
