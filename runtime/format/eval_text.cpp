// The evaluator's bridge to the runtime's text, date and picture services. Portable.
#include "runtime/format/eval_text.h"

#include "runtime/core/string_stack.h"
#include "runtime/format/calendar.h"
#include "runtime/format/deformat.h"
#include "runtime/format/format.h"
#include "runtime/format/locale.h"

#include <algorithm>

namespace tsl::format {

// By the locale's collation and case tables.
int CompareCollated(std::string_view a, std::string_view b) {
  // CompareText may return any magnitude, so its result is cut down to its sign: 5 becomes 1 and
  // -3 becomes -1.
  const int c = CompareText(a.data(), a.size(), b.data(), b.size());
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void UpperInPlace(std::string& text) {
  // The length is narrowed to 32 bits for the locale routine, which changes the string's own bytes
  // in place.
  UpperText(text.data(), static_cast<std::int32_t>(text.size()));
}

void LowerInPlace(std::string& text) {
  LowerText(text.data(), static_cast<std::int32_t>(text.size()));
}

// The value stack's string operations, applied to a copy of the text.
namespace {

// The text is copied onto the value stack, `op` reshapes the top entry to `n`, and the popped
// result is returned; this leaves the stack as it was.
std::string Apply(std::string_view text, void (*op)(std::int32_t), std::int32_t n) {
  core::PushText(text.data(), static_cast<std::uint32_t>(text.size()));
  op(n);
  return core::PopString();
}

}  // namespace

std::string LeftText(std::string_view text, std::int32_t width) { return Apply(text, core::Left, width); }
std::string RightText(std::string_view text, std::int32_t width) { return Apply(text, core::Right, width); }
std::string CenterText(std::string_view text, std::int32_t width) { return Apply(text, core::Center, width); }
std::string AllText(std::string_view text, std::int32_t width) { return Apply(text, core::All, width); }

std::string SubText(std::string_view text, std::int32_t start, std::int32_t count) {
  // This uses the same push, operate and pop pattern as Apply, but the operation takes two
  // arguments.
  core::PushText(text.data(), static_cast<std::uint32_t>(text.size()));
  core::Sub(start, count);
  return core::PopString();
}

std::int32_t InstringText(std::string_view needle, std::string_view text, std::int32_t step,
                          std::int32_t start) {
  // The text is pushed first and the needle second, so the needle is on top when Instring runs
  // with its step and start position.
  core::PushText(text.data(), static_cast<std::uint32_t>(text.size()));
  core::PushText(needle.data(), static_cast<std::uint32_t>(needle.size()));
  return core::Instring(step, start);
}

bool IsNumericText(std::string_view text) { return core::IsNumericText(text); }

// Today(), Clock() and DateFromParts() are the calendar's own (calendar.h).
std::int32_t TodayOr(std::int32_t fixed) { return fixed >= 0 ? fixed : Today(); }
// The day, month and year are taken from a date serial by the calendar's own functions.
std::int32_t DayOfDate(std::int32_t serial) { return DayOf(serial); }
std::int32_t MonthOfDate(std::int32_t serial) { return MonthOf(serial); }
std::int32_t YearOfDate(std::int32_t serial) { return YearOf(serial); }
// The age of `birth` is measured at the serial `base` and comes back as text.
std::string AgeText(std::int32_t birth, std::int32_t base) { return Age(birth, base); }
std::string FormatText(std::string_view value, std::string_view picture) {
  // The value is formatted by the picture text through the runtime's formatter.
  return FormatValue(value, picture);
}
// An empty picture stands for DEFORMAT without one.
std::string DeformatText(std::string_view text, std::string_view picture) {
  // An empty picture selects the one-argument overload, so "" never reaches DeformatValue as a
  // picture.
  return picture.empty() ? DeformatValue(text) : DeformatValue(text, picture);
}

}  // namespace tsl::format
