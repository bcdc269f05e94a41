// Calendar dates and times of day (portable).
#include "runtime/format/calendar.h"

#include "runtime/core/platform.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>

namespace tsl::format {
namespace {

// Converts calendar dates to serial day numbers and back, and times of day to time values and
// back. It also packs both into 32-bit record forms, windows two-digit years and formats AGE.
// SerialOfMonthStart and PartsFromDate both work from the non-leap tables here plus LeapDaysUpTo.
// A mutex guards the current-date cache and its test pin, which feed the century window.
constexpr int32_t kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int32_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int32_t kMinYear = 1801;
constexpr int32_t kMaxYear = 9999;

std::atomic<bool> g_time_zero_is_long_one{false};

std::mutex g_current_mutex;
bool g_current_known = false;
bool g_current_pinned = false;
DateParts g_current;

// Gregorian leap years from 0 through year; the difference of two calls counts a span. Example:
// 1804 gives 451 + 4 - 18 = 437, one more than 1803.
int64_t LeapDaysUpTo(int64_t year) { return year / 4 + year / 400 - year / 100; }

// Serial of day 1 of a month, year and month already in range.
int64_t SerialOfMonthStart(int32_t year, int32_t month) {
  // Adds whole years since 1801, days before the month, 1 for day 1, 3 so that 1 January 1801 is
  // serial 4, and leap days of 1801 through year. That count includes year's own 29 February, so
  // January and February of a leap year take one back. Example: 1 March 1804 is 1095 + 59 + 4 + 1
  // = 1159.
  int64_t serial = int64_t(year - kMinYear) * 365 + kDaysBeforeMonth[month - 1] + 1 + 3 +
                   LeapDaysUpTo(year) - LeapDaysUpTo(kMinYear - 1);
  if (month <= 2 && IsLeapYear(year)) serial -= 1;
  return serial;
}

struct LocalNow {
  DateParts date;
  TimeOfDay time;
};

LocalNow ReadLocalClock() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  // The remainder is negative for a time before the epoch, which is clamped to 0 below.
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  core::platform::LocalTime(seconds, &local);
  LocalNow result;
  result.date = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  result.time = {local.tm_hour, local.tm_min, local.tm_sec, int32_t(millis < 0 ? 0 : millis / 10)};
  return result;
}

// The pinned test date, if any, else nothing.
bool PinnedDate(DateParts* parts) {
  std::lock_guard<std::mutex> lock(g_current_mutex);
  if (!g_current_pinned) return false;
  *parts = g_current;
  return true;
}

int32_t SerialOfValidParts(const DateParts& d) {
  if (d.year < kMinYear || d.year > kMaxYear || d.month < 1 || d.month > 12) return -1;
  const int64_t serial = SerialOfMonthStart(d.year, d.month) + d.day - 1;
  return serial < kFirstSerial || serial > kLastSerial ? -1 : int32_t(serial);
}

}  // namespace

bool IsLeapYear(int32_t year) {
  if (year >= 0 && year < 100) year = WindowYear(year, 80);
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The first call keeps the clock's date for the rest of the process, so the century window does
// not move at midnight; only a year-0 reset makes it read the clock again.
DateParts CurrentDate() {
  std::lock_guard<std::mutex> lock(g_current_mutex);
  if (!g_current_known) {
    g_current = ReadLocalClock().date;
    g_current_known = true;
  }
  return g_current;
}

void SetCurrentDateForTesting(int32_t year, int32_t month, int32_t day) {
  std::lock_guard<std::mutex> lock(g_current_mutex);
  if (year == 0) {
    g_current_pinned = false;
    g_current_known = false;
    return;
  }
  g_current = {year, month, day};
  g_current_known = true;
  g_current_pinned = true;
}

bool FixCurrentDate(int32_t serial) {
  DateParts parts;
  if (PartsFromDate(serial, &parts) != 0) return false;
  SetCurrentDateForTesting(parts.year, parts.month, parts.day);
  return true;
}

// Example: in 2024 with window 80 the span is 1944 to 2043, so 44 gives c = -20 and 1944, while 43
// gives c = -19 and 2043.
int32_t WindowYear(int32_t year, int32_t window) {
  if (year >= 100 || year < 0) return year;
  const int32_t current = CurrentDate().year;
  const int32_t century = current - current % 100;
  const int32_t c = current % 100 - year;
  if (c <= window - 100) return century + year - 100;
  if (c > window) return century + year + 100;
  return century + year;
}

int32_t DateFromParts(int32_t month, int32_t day, int32_t year) {
  // A negative year is not a year of any century; it cannot be windowed.
  if (year < 0 || month < 1) return -1;
  if (year < 100) year = WindowYear(year, 80);
  // Carry surplus months into years by division, so huge months cannot loop or overflow.
  int64_t full_year = int64_t(year) + (int64_t(month) - 1) / 12;
  const int32_t m = (month - 1) % 12 + 1;
  if (full_year < kMinYear || full_year > kMaxYear) return -1;
  const int64_t serial = SerialOfMonthStart(int32_t(full_year), m) + int64_t(day) - 1;
  if (serial < kFirstSerial || serial > kLastSerial) return -1;
  return int32_t(serial);
}

int PartsFromDate(int32_t serial, DateParts* parts) {
  *parts = {};
  if (serial < kFirstSerial || serial > kLastSerial) return -1;
  // Days since 1 January 1801; 400 years are 146097 days.
  int32_t days = serial - kFirstSerial;
  int32_t year = kMinYear + (days / 146097) * 400;
  days %= 146097;
  // Within the 400-year block, step by whole years; at most 400 steps of a cheap test,
  // narrowed first by an estimate.
  int32_t estimate = days / 366;
  year += estimate;
  days -= estimate * 365 + int32_t(LeapDaysUpTo(year - 1) - LeapDaysUpTo(year - 1 - estimate));
  for (;;) {
    const int32_t length = IsLeapYear(year) ? 366 : 365;
    if (days < length) break;
    days -= length;
    ++year;
  }
  int32_t month = 1;
  for (; month <= 12; ++month) {
    int32_t length = kDaysPerMonth[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    if (days < length) break;
    days -= length;
  }
  *parts = {year, month, days + 1};
  return 0;
}

int32_t DayOf(int32_t serial) {
  DateParts p;
  PartsFromDate(serial, &p);
  return p.day;
}

int32_t MonthOf(int32_t serial) {
  DateParts p;
  PartsFromDate(serial, &p);
  return p.month;
}

int32_t YearOf(int32_t serial) {
  DateParts p;
  PartsFromDate(serial, &p);
  return p.year;
}

int TimeParts(int32_t value, TimeOfDay* parts) {
  *parts = {};
  if (value < 1 || value > kLastTimeValue) return -1;
  // Example: 4500001 leaves 4500000, which splits into 12:30:00.00.
  int32_t rest = value - 1;
  parts->hours = rest / 360000;
  rest %= 360000;
  parts->minutes = rest / 6000;
  rest %= 6000;
  parts->seconds = rest / 100;
  parts->hundredths = rest % 100;
  return 0;
}

int32_t TimeFromParts(int32_t hours, int32_t minutes, int32_t seconds, int32_t hundredths) {
  // With the switch off, midnight gives 0, the value that means no time.
  if (hours == 0 && minutes == 0 && seconds == 0 && hundredths == 0)
    return TimeZeroIsLongOne() ? 1 : 0;
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 ||
      hundredths < 0 || hundredths > 99)
    return -1;
  return hours * 360000 + minutes * 6000 + seconds * 100 + hundredths + 1;
}

int32_t Today() {
  DateParts d;
  // Unlike CurrentDate, this reads the clock on every call unless a date is pinned.
  if (!PinnedDate(&d)) d = ReadLocalClock().date;
  return SerialOfValidParts(d);
}

int32_t Clock() {
  const TimeOfDay t = ReadLocalClock().time;
  return TimeFromParts(t.hours, t.minutes, t.seconds, t.hundredths);
}

uint32_t PackDate(int32_t serial) {
  DateParts p;
  if (PartsFromDate(serial, &p) != 0) return 0;
  return uint32_t(p.year) << 16 | uint32_t(p.month) << 8 | uint32_t(p.day);
}

int32_t UnpackDate(uint32_t packed) {
  if (packed > 655359999u) return kLastSerial;  // a year above 9999
  // DateFromParts' leniency applies, so a packed month of 0 unpacks to 0 while a day past the
  // month's end rolls forward.
  const int32_t serial =
      DateFromParts(int32_t(packed >> 8 & 0xFF), int32_t(packed & 0xFF), int32_t(packed >> 16));
  return serial == -1 ? 0 : serial;
}

uint32_t PackTime(int32_t value) {
  TimeOfDay t;
  if (TimeParts(value, &t) != 0) return 0;
  return uint32_t(t.hours) << 24 | uint32_t(t.minutes) << 16 | uint32_t(t.seconds) << 8 |
         uint32_t(t.hundredths);
}

int32_t UnpackTime(uint32_t packed) {
  return TimeFromParts(int32_t(packed >> 24), int32_t(packed >> 16 & 0xFF),
                       int32_t(packed >> 8 & 0xFF), int32_t(packed & 0xFF));
}

std::string Age(int32_t birth, int32_t base) {
  const std::string stars(255, '*');
  if (base == -1) base = Today();
  DateParts b, r;
  if (PartsFromDate(base, &b) != 0 || PartsFromDate(birth, &r) != 0) return stars;
  if (base < birth) {
    birth = DateFromParts(r.month, r.day, r.year - 100);
    if (birth == -1 || base < birth || PartsFromDate(birth, &r) != 0) return stars;
  }
  if (base - birth <= 60) return std::to_string(base - birth) + " DAYS";
  // Within two years partial months count, less one when the base day is before the birth day;
  // from three years the count already exceeds 24. Example: birth 15 January 2023, base 10 March
  // 2024 give 12 + 3 - 1 - 1 = 13 MOS.
  const int32_t e = b.year - r.year;
  int32_t months = 12 * e;
  if (e <= 2) months = 12 * e + b.month - r.month - (b.day < r.day ? 1 : 0);
  if (months <= 24) return std::to_string(months) + " MOS";
  int32_t years = e;
  if (b.month < r.month || (b.month == r.month && b.day < r.day)) --years;
  return std::to_string(years) + " YRS";
}

// An atomic flag, not the mutex, read on every TimeFromParts call.
void SetTimeZeroIsLongOne(bool on) { g_time_zero_is_long_one.store(on); }
bool TimeZeroIsLongOne() { return g_time_zero_is_long_one.load(); }

}  // namespace tsl::format
