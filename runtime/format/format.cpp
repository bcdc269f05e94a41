// FORMAT: numbers, dates, times and texts through compiled pictures (portable).
#include "runtime/format/format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/format/calendar.h"
#include "runtime/format/locale.h"

namespace tsl::format {
namespace {

// Enough room for every digit a 255-cell picture can show plus the rounding digit.
constexpr int kWorkDigits = 2 * kMaxPictureWidth + 2;
// Integer digits that ReadNumberDigits reports for an overflowing value and FormatReal for
// infinity; no picture has that many cells.
constexpr int kOverflowDigits = kOverflowIntegerDigits;
// At most this many characters of a text are read as a date or time serial.
constexpr int kMaxDateTimeText = 40;
// Caps the characters copied from a text for a scientific picture, and sizes the buffer of
// ReadReal.
constexpr int kMaxScientificText = 80;

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// The number as plain text ("-", integer digits or "0", "." and fraction digits), for
// string and key-in pictures.
void CopyNumberText(const CompiledPicture& p, char* out, size_t out_length, int integer_digits,
                    const char* digits, size_t count, bool negative) {
  // Output is clipped to both the picture width and the buffer. Missing integer digits become '0':
  // integer_digits 3 with "12" gives "120". Negative integer_digits adds zeros after the point: -2
  // with "5" gives "0.005".
  size_t limit = p.width < out_length ? p.width : out_length;
  size_t o = 0;
  auto put = [&](char c) {
    if (o < limit) out[o++] = c;
  };
  if (negative) put('-');
  size_t r = 0;
  if (integer_digits <= 0) {
    put('0');
  } else {
    for (int i = 0; i < integer_digits; ++i) put(r < count ? digits[r++] : '0');
  }
  if (r < count) {
    put('.');
    for (int z = integer_digits; z < 0; ++z) put('0');
    while (r < count) put(digits[r++]);
  }
}

// ---- dates and times ----

int32_t DigitsToInteger(int integer_digits, const char* digits, size_t count, bool* ok) {
  *ok = true;
  // Zero or fewer integer digits mean a value below 1, which gives 0. The fraction is dropped, and
  // digits missing within the integer part count as 0, so 5 integer digits with "12" give 12000.
  // More than 10 digits, or a value above INT32_MAX, clears *ok.
  if (integer_digits <= 0) return 0;
  if (integer_digits > 10) {
    *ok = false;
    return 0;
  }
  int64_t v = 0;
  for (int i = 0; i < integer_digits; ++i) v = v * 10 + (size_t(i) < count ? digits[i] - '0' : 0);
  if (v > INT32_MAX) *ok = false;
  return int32_t(v);
}

// Writes `number` zero-padded into the `cells` cells starting at `first`, a zero digit
// printing as the cell's fill character, or blanks when `valid` is false.
void PutElement(const CompiledPicture& p, int first, int cells, int32_t number, bool valid,
                char* out, size_t out_length, size_t* o) {
  char text[8];
  // Digits are written from the right, so a number wider than the cells keeps only its low digits.
  for (int k = cells - 1; k >= 0; --k) {
    text[k] = char('0' + number % 10);
    number /= 10;
  }
  for (int k = 0; k < cells; ++k) {
    char ch = ' ';
    if (valid) ch = text[k] == '0' ? p.cells[first + k].ch : text[k];
    if (*o < out_length) out[(*o)++] = ch;
  }
}

int RunLength(const CompiledPicture& p, int i) {
  // Counts the cells from i onward that share cell i's type; the result is at least 1.
  int n = 1;
  while (i + n < p.width && p.cells[i + n].type == p.cells[i].type) ++n;
  return n;
}

void FormatDate(const CompiledPicture& p, char* out, size_t out_length, int32_t serial) {
  DateParts d;
  // PartsFromDate returns 0 on success. An invalid serial blanks the digit and name cells, but
  // literal separators still print unless blank_if_zero leaves the whole field blank.
  const bool valid = PartsFromDate(serial, &d) == 0;
  if (!valid && p.blank_if_zero) return;
  // Year cells are counted over the whole picture: four or more show the full year, fewer show it
  // modulo 100, so 2024 shows as 24 under two year cells.
  int year_cells = 0;
  for (int i = 0; i < p.width; ++i)
    if (p.cells[i].type == CellType::kYearDigit) ++year_cells;
  const LocaleData& locale = Locale();
  size_t o = 0;
  for (int i = 0; i < p.width && o < out_length;) {
    const PictureCell& c = p.cells[i];
    const int run = RunLength(p, i);
    switch (c.type) {
      case CellType::kMonthDigit:
      case CellType::kDayDigit:
      case CellType::kYearDigit: {
        // An element uses at most 4 cells; the rest of a longer run starts another element of the
        // same kind on the next pass.
        const int cells = run > 4 ? 4 : run;
        int32_t number = c.type == CellType::kMonthDigit ? d.month
                         : c.type == CellType::kDayDigit ? d.day
                         : year_cells >= 4               ? d.year
                                                         : d.year % 100;
        PutElement(p, i, cells, number, valid, out, out_length, &o);
        i += cells;
        continue;
      }
      case CellType::kMonthName: {
        char name[16] = {};
        if (valid) {
          const int m = d.month - 1;
          // Pictures 4 and 18 use the full month names; every other picture uses the short names
          // in upper case.
          if (p.picture_number == 4 || p.picture_number == 18) {
            std::memcpy(name, locale.month_names[m], sizeof locale.month_names[m]);
          } else {
            std::memcpy(name, locale.short_month_names[m], sizeof locale.short_month_names[m]);
            UpperText(name, -1);
          }
        }
        // The name's letters only: cells beyond its length produce nothing.
        for (int k = 0; k < run && o < out_length; ++k) {
          if (!valid) {
            out[o++] = ' ';
          } else if (name[k]) {
            out[o++] = name[k];
          } else {
            break;
          }
        }
        i += run;
        continue;
      }
      default:
        out[o++] = c.ch;
        ++i;
        continue;
    }
  }
}

void FormatTime(const CompiledPicture& p, char* out, size_t out_length, int32_t value) {
  // A zero or negative value under a blank-if-zero picture leaves the field blank.
  if (p.blank_if_zero && value <= 0) return;
  TimeOfDay t;
  TimeParts(value, &t);  // an invalid value shows as zero
  // Any AM/PM cell switches the hours to 12-hour form, so 0 shows as 12 and 13 as 1.
  bool twelve_hour = false;
  for (int i = 0; i < p.width; ++i)
    if (p.cells[i].type == CellType::kAmPm) twelve_hour = true;
  int32_t hours = t.hours;
  const bool pm = hours >= 12;
  if (twelve_hour) {
    hours %= 12;
    if (hours == 0) hours = 12;
  }
  const LocaleData& locale = Locale();
  // Pictures 7 and 8 take the locale's windows_am/windows_pm texts; the others take am/pm.
  const bool windows_texts = p.picture_number == 7 || p.picture_number == 8;
  const char* ampm = windows_texts ? (pm ? locale.windows_pm : locale.windows_am)
                                   : (pm ? locale.pm : locale.am);
  size_t o = 0;
  for (int i = 0; i < p.width && o < out_length;) {
    const PictureCell& c = p.cells[i];
    switch (c.type) {
      case CellType::kHourDigit:
      case CellType::kMinuteDigit:
      case CellType::kSecondDigit: {
        const int run = RunLength(p, i);
        // Hours, minutes and seconds take at most 2 cells each.
        const int cells = run > 2 ? 2 : run;
        const int32_t number = c.type == CellType::kHourDigit     ? hours
                               : c.type == CellType::kMinuteDigit ? t.minutes
                                                                  : t.seconds;
        PutElement(p, i, cells, number, true, out, out_length, &o);
        i += cells;
        continue;
      }
      case CellType::kAmPm:
        // The AM/PM element spans two cells and shows the first two characters of the text, with
        // blanks where it is shorter. Both cells are consumed even when the second is beyond the
        // picture.
        out[o++] = ampm[0] ? ampm[0] : ' ';
        if (i + 1 < p.width && o < out_length) out[o++] = ampm[0] && ampm[1] ? ampm[1] : ' ';
        i += 2;
        continue;
      default:
        out[o++] = c.ch;
        ++i;
        continue;
    }
  }
}

// ---- numbers ----

struct CellCounts {
  int integer_cells = 0;
  int decimal_cells = 0;
  int grouping_cells = 0;
  bool has_exponent = false;
  bool has_blank_digits = false;
};

// An implied point counts as an integer cell, because it also shows a digit. Digits after the
// exponent sign, and grouping cells after the point, are not counted.
CellCounts CountCells(const CompiledPicture& p) {
  CellCounts n;
  bool after_point = false, after_exponent = false;
  for (int i = 0; i < p.width; ++i) {
    switch (p.cells[i].type) {
      case CellType::kImpliedPoint:
        ++n.integer_cells;
        after_point = true;
        break;
      case CellType::kPoint:
        after_point = true;
        break;
      case CellType::kDigit:
      case CellType::kBlankDigit:
        if (after_exponent) break;
        if (after_point)
          ++n.decimal_cells;
        else
          ++n.integer_cells;
        if (p.cells[i].type == CellType::kBlankDigit && p.kind != PictureKind::kPattern)
          n.has_blank_digits = true;
        break;
      case CellType::kGrouping:
        if (!after_point) ++n.grouping_cells;
        break;
      case CellType::kExponentSign:
        n.has_exponent = true;
        after_exponent = true;
        break;
      default:
        break;
    }
  }
  return n;
}

void FormatNumber(const CompiledPicture& p, char* out, size_t out_length, int integer_digits,
                  const char* in_digits, size_t in_count, bool negative) {
  const CellCounts cells = CountCells(p);
  char digits[kWorkDigits + 1];
  // The input is cut to kWorkDigits. Here integer_digits is the number of digits before the point
  // and may be zero or negative.
  int count = int(in_count < size_t(kWorkDigits) ? in_count : size_t(kWorkDigits));
  if (count > 0) std::memcpy(digits, in_digits, size_t(count));

  // All zeros, or no digits at all, leave the blank field under a blank-if-zero picture.
  if (p.blank_if_zero) {
    bool zero = true;
    for (int i = 0; i < count; ++i)
      if (digits[i] != '0') zero = false;
    if (zero) return;
  }
  int exponent = 0;
  const bool scientific = p.kind == PictureKind::kScientific;
  // The mantissa fills exactly the integer cells, and the exponent absorbs the rest. With 12345 (5
  // integer digits) and 1 integer cell, the exponent is 4 and the mantissa is 1.2345.
  if (scientific) {
    // Clamp so the exponent arithmetic cannot overflow for absurd digit counts.
    if (integer_digits > kOverflowDigits) integer_digits = kOverflowDigits;
    if (integer_digits < -kOverflowDigits) integer_digits = -kOverflowDigits;
    exponent = integer_digits - cells.integer_cells;
    integer_digits = cells.integer_cells;
  }

  bool overflow = false;
  int extra_groups = 0;
  for (;;) {
    // Leading zeros are dropped while the integer part is wider than its cells. Digits beyond the
    // integer cells use grouping cells as digit positions; needing more than there are sets
    // overflow, which prints "#".
    while (integer_digits > cells.integer_cells && count > 0 && digits[0] == '0') {
      std::memmove(digits, digits + 1, size_t(count - 1));
      --count;
      --integer_digits;
    }
    extra_groups = 0;
    if (integer_digits > cells.integer_cells) {
      extra_groups = integer_digits - cells.integer_cells;
      if (extra_groups > cells.grouping_cells) {
        overflow = true;
        break;
      }
    }
    // shown counts the digits that appear. Trace 0.006 under 2 decimals: integer_digits -2 gives
    // shown 0, and '6' rounds up. The carry makes the digits "1" with integer_digits -1, and the
    // next pass shows "0.01".
    const int shown = integer_digits + cells.decimal_cells;
    if (shown < 0) {
      count = 0;  // every shown digit is a zero, and so is the first one beyond
      break;
    }
    if (shown >= count) break;
    // Rounding is half up on the first dropped digit.
    const bool round_up = digits[shown] >= '5';
    count = shown;
    if (!round_up) break;
    int i = shown - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
      break;
    }
    // The carry ran out of the first digit: one more digit, then fit again.
    if (count >= kWorkDigits) {
      overflow = true;
      break;
    }
    std::memmove(digits + 1, digits, size_t(count));
    digits[0] = '1';
    ++count;
    if (scientific)
      ++exponent;  // the mantissa keeps its cells: 9.99 -> 1.00 with the next exponent
    else
      ++integer_digits;
  }
  // An overflowing value with no digit cells prints nothing.
  if (overflow && cells.integer_cells == 0 && cells.decimal_cells == 0) return;

  // Integer cells, plus grouping cells used as digits, that no digit reaches; they are filled
  // before the first digit.
  int leading_empty = cells.integer_cells + extra_groups - (integer_digits > 0 ? integer_digits : 0);
  if (leading_empty < 0) leading_empty = 0;
  // Zeros the fraction shows between the point and the first digit when the value is below 0.1.
  int zeros_due = integer_digits < 0 ? -integer_digits : 0;
  int groups_as_digits = extra_groups;
  char exponent_text[3];
  {
    // The exponent shows as three digits, saturated at 999; exponent -3 shows "003" after a '-'
    // sign.
    int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude > 999) magnitude = 999;
    exponent_text[0] = char('0' + magnitude / 100);
    exponent_text[1] = char('0' + magnitude / 10 % 10);
    exponent_text[2] = char('0' + magnitude % 10);
  }

  // Floating sign and currency: in pictures with blank digits they move right, in their
  // order, to just before the first cell that shows a digit.
  bool floating = cells.has_blank_digits;
  char pending[kMaxPictureWidth];
  int pending_count = 0;
  bool after_point = false, after_exponent = false;
  int exponent_digit = 0;
  int r = 0;
  const size_t limit = p.width < out_length ? p.width : out_length;
  CellType previous_type = CellType::kLiteral;
  for (size_t o = 0; o < limit; ++o) {
    const PictureCell& c = p.cells[o];
    char ch = ' ';
    bool shows_digit = false;
    // On overflow every cell shows "#". Leading empty blank-digit cells show a blank; other digit
    // cells show their own character. A zero is blanked only in a blank-digit cell that begins the
    // number.
    auto next_integer_digit = [&](bool blank_cell) {
      if (overflow) {
        shows_digit = true;
        return '#';
      }
      if (leading_empty > 0) {
        --leading_empty;
        if (blank_cell) return ' ';
        shows_digit = true;
        return c.ch;
      }
      char d = r < count ? digits[r++] : c.ch;
      const bool first_of_number = !(o > 0 && IsDigitChar(out[o - 1])) &&
                                   previous_type != CellType::kGrouping &&
                                   previous_type != CellType::kPoint;
      if (blank_cell && d == '0' && first_of_number) d = ' ';
      shows_digit = d != ' ';
      return d;
    };
    switch (c.type) {
      case CellType::kDigit:
      case CellType::kBlankDigit:
        if (after_exponent) {
          // Exponent cells beyond the third show '0'.
          ch = exponent_digit < 3 ? exponent_text[exponent_digit++] : '0';
        } else if (!after_point) {
          ch = next_integer_digit(c.type == CellType::kBlankDigit);
        } else {
          shows_digit = true;
          if (overflow) {
            ch = '#';
          } else if (zeros_due > 0) {
            --zeros_due;
            ch = '0';
          } else {
            ch = r < count ? digits[r++] : c.ch;
          }
        }
        break;
      case CellType::kGrouping:
        // A grouping cell shows its character only after a digit. After "-" or "(", the sign moves
        // right into it, so "-," becomes " -". After "*" the fill continues.
        if (!after_point && groups_as_digits > 0) {
          --groups_as_digits;
          ch = next_integer_digit(false);
        } else if (!after_point && overflow) {
          ch = '#';
        } else {
          const char before = o > 0 ? out[o - 1] : ' ';
          if (IsDigitChar(before)) {
            ch = c.ch;
          } else if (before == '-' || before == '(') {
            ch = before;
            out[o - 1] = ' ';
          } else if (before == '*') {
            ch = '*';
          }
        }
        break;
      case CellType::kPoint:
        ch = c.ch;
        after_point = true;
        break;
      case CellType::kImpliedPoint:
        // An implied point shows a digit and prints no point character.
        ch = next_integer_digit(false);
        shows_digit = true;
        after_point = true;
        break;
      case CellType::kSign:
        // A sign cell shows only for a negative value; under floating, it queues instead.
        if (floating && negative) {
          pending[pending_count++] = c.ch;
        } else if (negative) {
          ch = c.ch;
        }
        break;
      case CellType::kCurrency:
        if (floating)
          pending[pending_count++] = c.ch;
        else
          ch = c.ch;
        break;
      case CellType::kExponentSign:
        ch = exponent < 0 ? '-' : '+';
        after_exponent = true;
        break;
      default:
        ch = c.ch;
        break;
    }
    // At the first shown digit, queued characters go into the cells just before it, in order. With
    // "-" and "$" queued and the digit at cell 5, they land in cells 3 and 4; positions below 0
    // are dropped.
    if (floating && shows_digit) {
      for (int k = 0; k < pending_count; ++k) {
        const long at = long(o) - pending_count + k;
        if (at >= 0) out[at] = pending[k];
      }
      floating = false;
      pending_count = 0;
    }
    out[o] = ch;
    previous_type = c.type;
  }
}

// Reads a real number from the start of a text: blanks, sign, digits, point, digits,
// exponent. Returns 0 when there is none.
double ReadReal(const char* text, size_t length) {
  // Takes leading blanks, a sign, digits and an optional point with digits. An exponent is read
  // only when a digit follows it, and only its first 5 digits are kept; strtod converts the
  // collected text.
  char buffer[kMaxScientificText + 16];
  size_t i = 0, o = 0;
  while (i < length && text[i] == ' ') ++i;
  auto take = [&](char c) {
    if (o < sizeof buffer - 1) buffer[o++] = c;
  };
  if (i < length && (text[i] == '-' || text[i] == '+')) take(text[i++]);
  bool any = false;
  while (i < length && IsDigitChar(text[i])) take(text[i++]), any = true;
  if (i < length && text[i] == '.') {
    take(text[i++]);
    while (i < length && IsDigitChar(text[i])) take(text[i++]), any = true;
  }
  if (!any) return 0;
  if (i < length && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < length && (text[j] == '-' || text[j] == '+')) ++j;
    if (j < length && IsDigitChar(text[j])) {
      take('e');
      // The exponent's sign, if any, sits right after the "e".
      if (text[i + 1] == '-' || text[i + 1] == '+') take(text[i + 1]);
      int digits = 0;
      while (j < length && IsDigitChar(text[j])) {
        if (digits < 5) take(text[j]);  // larger exponents are out of range anyway
        ++digits;
        ++j;
      }
    }
  }
  buffer[o] = 0;
  return std::strtod(buffer, nullptr);
}

}  // namespace

// Keeps up to 64 significant digits and writes the positions from max(power, 0) down to
// min(lowest, 0), so a units digit is always present. "0.05" gives "005" with 1 integer digit;
// "1234.5e2" gives "123450" with 6.
NumberDigits ReadNumberDigits(const char* text, size_t length) {
  NumberDigits n;
  n.digits[0] = '0';
  if (!text) return n;
  size_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  // A comma is accepted as the decimal point as well as a period.
  if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // The significant digits (from the first non-zero one) and the power of ten of the
  // first; 64 of them cover every position from 10^31 down to 10^-32.
  char significant[64];
  int kept = 0;
  long long integer_count = 0, index = 0, first_index = -1;
  bool any = false;
  auto take = [&](char c) {
    any = true;
    if (c != '0' && first_index < 0) first_index = index;
    if (first_index >= 0 && kept < 64) significant[kept++] = c;
    ++index;
  };
  while (i < length && IsDigitChar(text[i])) {
    take(text[i++]);
    ++integer_count;
  }
  if (i < length && (text[i] == '.' || text[i] == ',')) {
    ++i;
    while (i < length && IsDigitChar(text[i])) take(text[i++]);
  }
  long long exponent = 0;
  // An exponent is read only after at least one digit.
  if (any && i < length && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+')) exponent_negative = text[i++] == '-';
    while (i < length && IsDigitChar(text[i])) {
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');  // saturate
      ++i;
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (first_index < 0) return n;  // zero, or no digits at all
  const long long power = integer_count - 1 - first_index + exponent;
  // A first digit at 10^32 or above yields the overflow marker: '1' with kOverflowDigits integer
  // digits, which overflows any picture.
  if (power >= 32) {
    n.overflow = true;
    n.negative = negative;
    n.digits[0] = '1';
    n.integer_digits = kOverflowDigits;
    return n;
  }
  int last = kept - 1;
  while (last > 0 && significant[last] == '0') --last;
  long long lowest = power - last;
  // Digits below 10^-32 are dropped.
  if (lowest < -32) lowest = -32;
  const long long top = power > 0 ? power : 0;
  const long long bottom = lowest < 0 ? lowest : 0;
  int o = 0;
  bool zero = true;
  for (long long pw = top; pw >= bottom && o < 64; --pw) {
    const long long k = power - pw;
    const char d = k >= 0 && k < kept ? significant[k] : '0';
    if (d != '0') zero = false;
    n.digits[o++] = d;
  }
  if (zero) return n;  // every digit lay below 10^-32
  n.count = o;
  n.integer_digits = int(top + 1);
  n.negative = negative;
  return n;
}

void FormatDigits(const CompiledPicture& p, char* out, size_t out_length, int integer_digits,
                  const char* digits, size_t digit_count, bool negative) {
  // The whole buffer is blanked first, so every later writer only overwrites cells.
  if (out_length == 0) return;
  std::memset(out, ' ', out_length);
  if (!p.valid()) return;
  switch (p.kind) {
    case PictureKind::kString:
    case PictureKind::kKeyIn:
      CopyNumberText(p, out, out_length, integer_digits, digits, digit_count, negative);
      return;
    case PictureKind::kDate:
    case PictureKind::kTime: {
      bool ok;
      int32_t value = DigitsToInteger(integer_digits, digits, digit_count, &ok);
      // Under date and time pictures, the integer part is the serial; the fraction is dropped. A
      // negative value or one too large gives -1, which counts as invalid.
      if (!ok || negative) value = -1;
      if (p.kind == PictureKind::kDate)
        FormatDate(p, out, out_length, value);
      else
        FormatTime(p, out, out_length, value);
      return;
    }
    default:
      FormatNumber(p, out, out_length, integer_digits, digits, digit_count, negative);
      return;
  }
}

void FormatDateTime(const CompiledPicture& p, char* out, size_t out_length, int32_t value) {
  if (out_length == 0) return;
  if (p.kind == PictureKind::kDate || p.kind == PictureKind::kTime) {
    std::memset(out, ' ', out_length);
    if (!p.valid()) return;
    if (p.kind == PictureKind::kDate)
      FormatDate(p, out, out_length, value);
    else
      FormatTime(p, out, out_length, value);
    return;
  }
  char digits[12];
  // Widened to long long so that the magnitude of INT32_MIN does not overflow.
  const long long magnitude = value < 0 ? -(long long)value : value;
  const int n = std::snprintf(digits, sizeof digits, "%lld", magnitude);
  FormatDigits(p, out, out_length, n, digits, size_t(n), value < 0);
}

void FormatReal(const CompiledPicture& p, char* out, size_t out_length, double x) {
  // NaN formats as 0, and infinity as the overflow marker, with the sign kept.
  if (std::isnan(x)) x = 0;
  if (std::isinf(x)) {
    FormatDigits(p, out, out_length, kOverflowDigits, "1", 1, x < 0);
    return;
  }
  const bool negative = x < 0;
  char text[40];
  // %.14e gives 15 significant digits, and trailing zeros are trimmed: 1234.5 gives "12345" with
  // exponent 3, so 4 integer digits.
  std::snprintf(text, sizeof text, "%.14e", std::fabs(x));
  // d.ddddddddddddddde+XX
  char digits[16];
  int count = 0;
  const char* s = text;
  for (; *s && *s != 'e'; ++s)
    if (IsDigitChar(*s) && count < 15) digits[count++] = *s;
  const int e10 = *s == 'e' ? std::atoi(s + 1) : 0;
  while (count > 1 && digits[count - 1] == '0') --count;
  // Zero leaves no significant digit: the digit count is 0, so under a scientific picture
  // a real zero shows the exponent of 0.0 («  0.000E-002» under @E12.2), one below the
  // decimal zero, which brings its units digit along («  0.000E-001»).
  if (count == 1 && digits[0] == '0') {
    FormatDigits(p, out, out_length, 0, digits, 0, false);
    return;
  }
  FormatDigits(p, out, out_length, e10 + 1, digits, size_t(count), negative);
}

void FormatText(const CompiledPicture& p, char* out, size_t out_length, const char* text,
                size_t text_length) {
  if (out_length == 0) return;
  std::memset(out, ' ', out_length);
  if (!p.valid()) return;
  if (!text) text_length = 0;
  // Text pictures copy the text, clipped to the width. Number pictures read its digits. Date/time
  // pictures read it as a serial, and scientific pictures read it as a real.
  switch (p.klass) {
    case PictureClass::kText: {
      const size_t limit = p.width < out_length ? p.width : out_length;
      const size_t n = text_length < limit ? text_length : limit;
      if (n) std::memcpy(out, text, n);
      return;
    }
    case PictureClass::kNumber: {
      const NumberDigits n = ReadNumberDigits(text, text_length);
      FormatDigits(p, out, out_length, n.integer_digits, n.digits, size_t(n.count), n.negative);
      return;
    }
    case PictureClass::kDateTime: {
      // At most 40 characters are used, with trailing blanks trimmed. The real read from them is
      // truncated toward zero.
      size_t n = text_length < size_t(kMaxDateTimeText) ? text_length : size_t(kMaxDateTimeText);
      while (n > 0 && text[n - 1] == ' ') --n;
      const double x = ReadReal(text, n);
      // Out-of-range values are no dates or times; never convert them to an integer.
      const int32_t value = x > -2147483649.0 && x < 2147483648.0 ? int32_t(x) : -1;
      FormatDateTime(p, out, out_length, value);
      return;
    }
    case PictureClass::kScientific: {
      size_t end = text_length;
      // Trailing whitespace is trimmed and leading blanks and zeros are stripped; a text that then
      // starts with "." gets a '0' put back in front of it. At most 80 characters are read.
      while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                         text[end - 1] == '\n'))
        --end;
      size_t start = 0;
      while (start < end && (text[start] == ' ' || text[start] == '0')) ++start;
      char buffer[kMaxScientificText + 2];
      size_t o = 0;
      if (start < end && text[start] == '.') buffer[o++] = '0';
      while (start < end && o < size_t(kMaxScientificText)) buffer[o++] = text[start++];
      FormatReal(p, out, out_length, ReadReal(buffer, o));
      return;
    }
  }
}

std::string FormatValue(std::string_view value, std::string_view picture) {
  // The compiled picture comes from the cache. An invalid picture gives an empty string; otherwise
  // the result is exactly the picture's width.
  const CompiledPicture& p = CachedPicture(picture);
  if (!p.valid()) return {};
  std::string out(p.width, ' ');
  FormatText(p, out.data(), out.size(), value.data(), value.size());
  return out;
}

}  // namespace tsl::format
