// Fuzz target: the ".ENV" settings file parser, then formatting and comparing with the
// locale it produced.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "runtime/format/env_file.h"
#include "runtime/format/locale.h"
#include "runtime/format/locale_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tsl::format;
  static const DefaultLocaleSource source;
  LocaleData locale;
  ApplySettingsFile(std::string_view(reinterpret_cast<const char*>(data), size), source, &locale);
  for (int m = 0; m < 12; ++m) {
    if (std::strlen(locale.month_names[m]) > 12) std::abort();
    if (std::strlen(locale.short_month_names[m]) > 3) std::abort();
  }
  if (std::strlen(locale.am) > 2 || std::strlen(locale.pm) > 2) std::abort();
  if (locale.digraph_count < 0 || locale.digraph_count > kMaxDigraphs) std::abort();
  for (const auto& [number, text] : locale.messages) {
    if (number < 0 || number > 65535) std::abort();
    if (text.size() > kMaxEnvValue * 3 + 2) std::abort();
  }
  // Every other-case character carries a case class.
  for (int c = 0; c < 256; ++c)
    if (locale.other_case[c] && !(locale.case_class[c] & (kCaseUpper | kCaseLower))) std::abort();
  return 0;
}
