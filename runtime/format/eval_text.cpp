// The evaluator's bridge to the runtime's text, date and picture services. Portable.
#include "runtime/format/eval_text.h"

#include "runtime/format/calendar.h"
#include "runtime/format/deformat.h"
#include "runtime/format/format.h"
#include "runtime/format/locale.h"

#include <algorithm>

namespace tsl::format {
namespace {

std::string_view ClipRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
std::string_view ClipLeft(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

}  // namespace

// By the locale's collation and case tables.
int CompareCollated(std::string_view a, std::string_view b) {
  const int c = CompareText(a.data(), a.size(), b.data(), b.size());
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void UpperInPlace(std::string& text) {
  UpperText(text.data(), static_cast<std::int32_t>(text.size()));
}

void LowerInPlace(std::string& text) {
  LowerText(text.data(), static_cast<std::int32_t>(text.size()));
}

// TODO: route these through the value stack's operations once they are available.
std::string LeftText(std::string_view text, std::int32_t width) {
  if (width <= 0) return {};
  std::string s(ClipLeft(text));
  s.resize(static_cast<std::size_t>(width), ' ');
  return s;
}

std::string RightText(std::string_view text, std::int32_t width) {
  if (width <= 0) return {};
  std::string_view t = ClipRight(text);
  auto w = static_cast<std::size_t>(width);
  if (t.size() >= w) return std::string(t.substr(t.size() - w));
  return std::string(w - t.size(), ' ') + std::string(t);
}

std::string CenterText(std::string_view text, std::int32_t width) {
  if (width <= 0) return {};
  std::string_view t = ClipLeft(ClipRight(text));
  auto w = static_cast<std::size_t>(width);
  if (t.size() > w) return std::string(t.substr((t.size() - w + 1) / 2, w));
  std::size_t left = (w - t.size() + 1) / 2;
  std::string s(left, ' ');
  s += t;
  s.resize(w, ' ');
  return s;
}

std::string AllText(std::string_view text, std::int32_t width) {
  if (width <= 0 || text.empty()) return {};
  std::string s;
  s.reserve(static_cast<std::size_t>(width));
  while (s.size() < static_cast<std::size_t>(width)) s += text;
  s.resize(static_cast<std::size_t>(width));
  return s;
}

std::string SubText(std::string_view text, std::int32_t start, std::int32_t count) {
  auto n = static_cast<std::int64_t>(text.size());
  std::int64_t from = start;
  if (from < 0) from = std::max<std::int64_t>(0, n + from);
  else if (from > 0) from -= 1;
  if (from >= n) return {};
  std::int64_t len = n - from;
  if (count >= 0) len = std::min<std::int64_t>(len, count);
  return std::string(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(len)));
}

std::int32_t InstringText(std::string_view needle, std::string_view text, std::int32_t step,
                          std::int32_t start) {
  if (needle.empty() || needle.size() > text.size()) return 0;
  std::int64_t n = static_cast<std::int64_t>(text.size());
  std::int64_t m = static_cast<std::int64_t>(needle.size());
  std::int64_t s = step == 0 ? m : step;
  std::int64_t pos = std::clamp<std::int64_t>(start, 1, n);
  if (s > 0) {
    for (; pos + m - 1 <= n; pos += s)
      if (text.compare(static_cast<std::size_t>(pos - 1), needle.size(), needle) == 0)
        return static_cast<std::int32_t>(pos);
  } else {
    pos = std::min(pos, n - m + 1);
    for (; pos >= 1; pos += s)
      if (text.compare(static_cast<std::size_t>(pos - 1), needle.size(), needle) == 0)
        return static_cast<std::int32_t>(pos);
  }
  return 0;
}

bool IsNumericText(std::string_view text) {
  text = ClipLeft(ClipRight(text));
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::size_t e = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++e;
    if (e == 0) return false;
  }
  return i == text.size();
}

// Today(), Clock() and DateFromParts() are the calendar's own (calendar.h).
std::int32_t TodayOr(std::int32_t fixed) { return fixed >= 0 ? fixed : Today(); }
std::int32_t DayOfDate(std::int32_t serial) { return DayOf(serial); }
std::int32_t MonthOfDate(std::int32_t serial) { return MonthOf(serial); }
std::int32_t YearOfDate(std::int32_t serial) { return YearOf(serial); }
std::string AgeText(std::int32_t birth, std::int32_t base) { return Age(birth, base); }
std::string FormatText(std::string_view value, std::string_view picture) {
  return FormatValue(value, picture);
}
// An empty picture stands for DEFORMAT without one.
std::string DeformatText(std::string_view text, std::string_view picture) {
  return picture.empty() ? DeformatValue(text) : DeformatValue(text, picture);
}

}  // namespace tsl::format
