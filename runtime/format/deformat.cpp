// DEFORMAT: reading numbers, dates and times back through compiled pictures (portable).
#include "runtime/format/deformat.h"

#include <cstdint>

#include "runtime/format/calendar.h"
#include "runtime/format/locale.h"

namespace tsl::format {
namespace {

// Turns formatted text back into a plain value string through a CompiledPicture, choosing a reader
// by picture kind. String pictures keep number-like characters; date and time pictures walk runs
// of same-typed cells, reading digits with ReadElement and names with ReadLetters, and return a
// serial or time value in decimal. Other pictures pair each text character with the cell at the
// same index. "0" means nothing was read and "-1" an impossible date or time.
constexpr size_t kMaxMonthLetters = 80;
constexpr size_t kMaxAmPmLetters = 16;

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

int RunLength(const CompiledPicture& p, int i) {
  int n = 1;
  while (i + n < p.width && p.cells[i + n].type == p.cells[i].type) ++n;
  return n;
}

// Reads one date or time element over its run of cells: digits are accumulated and
// consumed; a non-digit stops the element once it has a digit, and is skipped before.
// Returns the number of cells passed; *pos moves over what was consumed.
int ReadElement(const CompiledPicture& p, int i, const char* text, size_t length, size_t* pos,
                int32_t* value, bool* has_digit) {
  // The whole run is passed even when the element stops early, while *pos stays on the stopping
  // character. Example: "7/4" against mm/dd reads month 7 over two cells and leaves *pos at '/'
  // for the separator cell. From 100000 on, digits are consumed but not added.
  const int run = RunLength(p, i);
  bool stopped = false;
  for (int k = 0; k < run && *pos < length && !stopped; ++k) {
    const char c = text[*pos];
    if (IsDigitChar(c)) {
      if (*value < 100000) *value = *value * 10 + (c - '0');
      ++*pos;
      *has_digit = true;
    } else if (*has_digit) {
      stopped = true;
    } else {
      ++*pos;
    }
  }
  return run;
}

// The letters at *pos (at most `limit`), consumed.
std::string ReadLetters(const char* text, size_t length, size_t* pos, size_t limit) {
  std::string letters;
  while (*pos < length && letters.size() < limit && IsLetter(uint8_t(text[*pos])))
    letters += text[(*pos)++];
  return letters;
}

// Index of the one name in `names` that `input` is a prefix of: -1 none, -2 ambiguous.
template <typename NameAt>
int MatchName(const std::string& input, int count, NameAt name_at) {
  int found = -1;
  for (int k = 0; k < count; ++k) {
    if (ComparePrefixNoCase(name_at(k), input.c_str(), input.size()) != 0) continue;
    // A second match returns -2 at once; MatchMonth maps it to 0 and tries no further list.
    if (found >= 0) return -2;
    found = k;
  }
  return found;
}

int32_t MatchMonth(const std::string& input) {
  if (input.empty()) return 0;
  const LocaleData& l = Locale();
  int result = -1;
  // Order: locale short then long names when in use, then English short and long; only -1 falls
  // through.
  if (l.month_names_in_use) {
    result = MatchName(input, 12, [&](int k) { return l.short_month_names[k]; });
    if (result == -1) result = MatchName(input, 12, [&](int k) { return l.month_names[k]; });
  }
  if (result == -1)
    result = MatchName(input, 12, [&](int k) { return kEnglishShortMonthNames[k]; });
  if (result == -1) result = MatchName(input, 12, [&](int k) { return kEnglishMonthNames[k]; });
  return result >= 0 ? result + 1 : 0;
}

std::string ReadDate(const CompiledPicture& p, const char* text, size_t length) {
  int32_t month = 0, day = 0, year = 0;
  bool month_digits = false, day_digits = false, year_digits = false;
  size_t pos = 0;
  int i = 0;
  while (i < p.width && pos < length) {
    switch (p.cells[i].type) {
      case CellType::kMonthDigit:
        i += ReadElement(p, i, text, length, &pos, &month, &month_digits);
        break;
      case CellType::kDayDigit:
        i += ReadElement(p, i, text, length, &pos, &day, &day_digits);
        break;
      case CellType::kYearDigit:
        i += ReadElement(p, i, text, length, &pos, &year, &year_digits);
        break;
      case CellType::kMonthName:
        // A month already read as digits makes a name cell pass one cell without reading letters.
        if (month != 0) {
          ++i;
          break;
        }
        i += RunLength(p, i);
        month = MatchMonth(ReadLetters(text, length, &pos, kMaxMonthLetters));
        break;
      default:
        ++pos;
        ++i;
        break;
    }
  }
  // For picture numbers 13 to 16, with month and year digits read, day becomes 1 whatever day
  // digits were read.
  if (p.picture_number >= 13 && p.picture_number <= 16 && month_digits && year_digits) day = 1;
  if (!month_digits && !day_digits && !year_digits) return "0";
  // The picture's own window applies here, so DateFromParts receives a full year; a month left at
  // 0 makes it return -1.
  if (year < 100) year = WindowYear(year, p.century_window);
  return std::to_string(DateFromParts(month, day, year));
}

std::string ReadTime(const CompiledPicture& p, const char* text, size_t length) {
  int32_t hours = 0, minutes = 0, seconds = 0;
  bool hour_digits = false, minute_digits = false, second_digits = false, given = false;
  const LocaleData& l = Locale();
  size_t pos = 0;
  int i = 0;
  while (i < p.width && pos < length) {
    switch (p.cells[i].type) {
      case CellType::kHourDigit:
        i += ReadElement(p, i, text, length, &pos, &hours, &hour_digits);
        break;
      case CellType::kMinuteDigit:
        i += ReadElement(p, i, text, length, &pos, &minutes, &minute_digits);
        break;
      case CellType::kSecondDigit:
        i += ReadElement(p, i, text, length, &pos, &seconds, &second_digits);
        break;
      case CellType::kAmPm: {
        // Blanks before the AM/PM letters are passed: "1:30 PM" reads as 13:30.
        while (pos < length && text[pos] == ' ') ++pos;
        const std::string letters = ReadLetters(text, length, &pos, kMaxAmPmLetters);
        // The AM/PM element passes two cells whatever was read.
        i += 2;
        if (letters.empty()) break;
        int which = -1;  // 0 AM, 1 PM
        const char* lists[2][2] = {{l.am, l.pm}, {"AM", "PM"}};
        // Letters that prefix both words of a pair end the search with the hours unchanged,
        // without trying the English pair.
        for (int list = l.ampm_in_use ? 0 : 1; list < 2 && which == -1; ++list) {
          const bool am = ComparePrefixNoCase(lists[list][0], letters.c_str(), letters.size()) == 0;
          const bool pm = ComparePrefixNoCase(lists[list][1], letters.c_str(), letters.size()) == 0;
          if (am && pm) break;  // ambiguous: ignored
          if (am) which = 0;
          if (pm) which = 1;
        }
        // 12 AM counts as given, so "12:00 AM" yields 1 rather than "0". Example: "1:30 PM" gives
        // 13 * 360000 + 30 * 6000 + 1 = 4860001.
        if (which == 0 && hours == 12) {
          hours = 0;
          given = true;
        } else if (which == 1 && hours < 12) {
          hours += 12;
        }
        break;
      }
      default:
        ++pos;
        ++i;
        break;
    }
  }
  if (hours > 23 || minutes >= 60 || seconds >= 60) return "-1";
  if (!hour_digits && !minute_digits && !second_digits && !given) return "0";
  // Hundredths are never read, so the value is always a whole second.
  return std::to_string(hours * 360000 + minutes * 6000 + seconds * 100 + 1);
}

std::string ReadCells(const CompiledPicture& p, const char* text, size_t length) {
  std::string out;
  bool negative = false;
  const size_t n = length < p.width ? length : p.width;
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    switch (p.cells[i].type) {
      case CellType::kDigit:
      case CellType::kBlankDigit:
      case CellType::kGrouping:
      case CellType::kSign:
        // A '(' or '-' in any numeric cell marks the value negative and a later '+' clears it; the
        // minus is prefixed once at the end. Example: "(1,234)" against sign, digit, grouping,
        // three digit and sign cells gives "-1234".
        if (c == ' ' && p.cells[i].type == CellType::kBlankDigit) {
          out += '0';
        } else if (c == '(' || c == '-') {
          negative = true;
        } else if (c == '+') {
          negative = false;
        } else if (IsDigitChar(c)) {
          out += c;
        }
        break;
      case CellType::kKeyInLetter:
      case CellType::kKeyInUpper:
      case CellType::kKeyInLower:
      case CellType::kKeyInAny:
        out += c;
        break;
      // Emits '.' whatever character stands in the cell, while an implied point keeps its own
      // digit, or 0 for a blank, before the '.'.
      case CellType::kPoint:
        out += '.';
        break;
      case CellType::kImpliedPoint:
        if (IsDigitChar(c))
          out += c;
        else if (c == ' ')
          out += '0';
        out += '.';
        break;
      case CellType::kExponentSign:
        out += 'e';
        out += c == '-' ? '-' : '+';
        break;
      default:
        break;
    }
  }
  if (negative) out.insert(out.begin(), '-');
  return out;
}

}  // namespace

// Example: "$1,234.50" gives "1234.50". The after-e test looks at the raw previous character, even
// one that was not kept.
std::string ExtractNumber(const char* text, size_t length) {
  std::string out;
  if (!text) return out;
  bool point = false, exponent = false;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    const bool after_e = i > 0 && (text[i - 1] == 'e' || text[i - 1] == 'E');
    if (IsDigitChar(c)) {
      out += c;
    } else if (c == '-' && (i == 0 || after_e)) {
      out += c;
    } else if (c == '+' && after_e) {
      out += c;
    } else if (c == '.' && !point) {
      point = true;
      out += c;
    } else if ((c == 'e' || c == 'E') && !exponent) {
      exponent = true;
      out += c;
    }
  }
  return out;
}

std::string DeformatText(const CompiledPicture& p, const char* text, size_t length) {
  if (!p.valid()) return {};
  // A null text reads as empty, so no reader touches the pointer.
  if (!text) length = 0;
  switch (p.kind) {
    case PictureKind::kString:
      return ExtractNumber(text, length < p.width ? length : p.width);
    case PictureKind::kDate:
      return ReadDate(p, text, length);
    case PictureKind::kTime:
      return ReadTime(p, text, length);
    default:
      return ReadCells(p, text, length);
  }
}

std::string DeformatValue(std::string_view text, std::string_view picture) {
  if (text.empty()) return {};
  return DeformatText(CachedPicture(picture), text.data(), text.size());
}

std::string DeformatValue(std::string_view text) {
  if (text.empty()) return {};
  CompiledPicture p;
  p.kind = PictureKind::kString;
  // The width caps at kMaxPictureWidth, so only that many leading characters are scanned.
  p.width = uint8_t(text.size() < size_t(kMaxPictureWidth) ? text.size() : kMaxPictureWidth);
  return DeformatText(p, text.data(), text.size());
}

}  // namespace tsl::format
