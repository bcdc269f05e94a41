// FORMAT and DEFORMAT on the value stack; the locale's tables handed to the core (portable).
#include "runtime/format/format_stack.h"

#include <deque>
#include <mutex>
#include <string>

#include "runtime/core/decimal.h"
#include "runtime/core/decimal_stack.h"
#include "runtime/core/error_record.h"
#include "runtime/core/string_stack.h"
#include "runtime/core/text_locale.h"
#include "runtime/format/deformat.h"
#include "runtime/format/format.h"
#include "runtime/format/locale.h"

namespace tsl::format {
namespace {

// Keeps at most kMaxPictureWidth characters of a popped picture; a picture at or under that length
// is returned as the same view.
std::string_view CutPicture(std::string_view picture) {
  return picture.size() > size_t(kMaxPictureWidth) ? picture.substr(0, kMaxPictureWidth) : picture;
}

// Drops the top string-stack entry before pushing the copy, so `text` must already live outside
// the stack: every caller passes a local buffer or a std::string built before this call.
void ReplaceTop(const char* text, size_t length) {
  core::Drop();
  core::PushTextCopy(text, uint32_t(length));
}

// The core's comparison hook: the locale's comparison with digraph expansion.
int CompareByLocale(const char* a, std::size_t a_length, const char* b, std::size_t b_length) {
  return CompareText(a, a_length, b, b_length);
}

struct CoreTables {
  uint8_t upper[256];
  uint8_t lower[256];
  core::TextLocale text_locale;
};

}  // namespace

void FormatTop(std::string_view picture) {
  const CompiledPicture& p = CachedPicture(picture);
  char out[kMaxPictureWidth];
  size_t n = 0;
  if (p.valid()) {
    // The view points into the top entry, so FormatText has to finish with it before ReplaceTop
    // drops that entry.
    const std::string_view value = core::TopText();
    FormatText(p, out, p.width, value.data(), value.size());
    // For an invalid picture n stays 0 and the unwritten buffer is pushed as an empty string.
    n = p.width;
  }
  ReplaceTop(out, n);
}

void DeformatTop(std::string_view picture) {
  const std::string_view text = core::TopText();
  // An empty text skips the picture lookup and gives the empty string whatever the picture.
  const std::string result =
      text.empty() ? std::string() : DeformatText(CachedPicture(picture), text.data(), text.size());
  ReplaceTop(result.data(), result.size());
}

void DeformatTopWithoutPicture() {
  const std::string result = DeformatValue(core::TopText());
  ReplaceTop(result.data(), result.size());
}

void FormatBuiltin() {
  // The picture is popped first, so the value to format is left on top for FormatTop to replace.
  const std::string picture = core::PopString();
  FormatTop(CutPicture(picture));
}

void DeformatBuiltin(bool with_picture) {
  if (!with_picture) {
    DeformatTopWithoutPicture();
    return;
  }
  const std::string picture = core::PopString();
  DeformatTop(CutPicture(picture));
}

size_t FormatTopDecimal(const CompiledPicture& picture, char* out, size_t out_length) {
  if (core::DecimalStackDepth() == 0) return 0;
  const core::Decimal value = core::PopDecimal();
  if (core::IsOverflow(value)) {
    // An integer digit count no picture can hold makes FormatDigits show the overflow mark; the
    // single digit "1" only gives it a digit to refuse.
    FormatDigits(picture, out, out_length, kOverflowIntegerDigits, "1", 1, false);
    return out_length;
  }
  std::string digits;
  int integer_digits = 1;
  bool negative = false;
  core::DecimalToDigitString(value, digits, integer_digits, negative);
  // The formatter takes every digit from the highest position down to the units at least:
  // a value below one starts with its zero units digit, trailing integer zeros are written.
  if (integer_digits <= 0) {
    // Example: 0.005 arrives as digits "5" with integer_digits -2; three zeros are inserted,
    // giving "0005" with integer_digits 1.
    digits.insert(0, size_t(1 - integer_digits), '0');
    integer_digits = 1;
  }
  // Example: 1200 given as "12" with integer_digits 4 gets "00" appended, giving "1200".
  if (digits.size() < size_t(integer_digits)) digits.append(size_t(integer_digits) - digits.size(), '0');
  FormatDigits(picture, out, out_length, integer_digits, digits.data(), digits.size(), negative);
  return out_length;
}

void InstallLocaleInCore(const LocaleData& data) {
  static std::mutex mutex;
  static std::deque<CoreTables> kept;  // the core reads the tables for the process's life
  std::lock_guard<std::mutex> lock(mutex);
  // A deque keeps earlier elements in place when appending, so tables handed to the core by an
  // earlier call stay valid after later installs.
  CoreTables& t = kept.emplace_back();
  for (int c = 0; c < 256; ++c) {
    const uint8_t other = data.other_case[c];
    // A zero other_case entry means no counterpart, and that character maps to itself, as does any
    // character outside the lower class (upper) or upper class (lower).
    t.upper[c] = data.case_class[c] == kCaseLower && other ? other : uint8_t(c);
    t.lower[c] = data.case_class[c] == kCaseUpper && other ? other : uint8_t(c);
  }
  t.text_locale = {t.upper, t.lower, data.collation_ansi,
                   data.digraph_count > 0 ? &CompareByLocale : nullptr};
  core::SetTextLocale(&t.text_locale);
  // Overrides from a previously installed locale are cleared first, so only this locale's messages
  // remain.
  core::ClearMessageOverrides();
  for (const auto& [number, text] : data.messages) core::SetMessageOverride(number, text);
}

}  // namespace tsl::format
