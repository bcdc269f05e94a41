// Calendar dates and times of day: date serial numbers, time values, their packed forms,
// the century window and AGE. Portable; the only outside input is the local clock.
//
// A date serial number counts days: 4 is 1 January 1801 and 2994626 is 31 December 9999;
// only those numbers are valid dates (0 would be 28 December 1800). A time value is the
// number of hundredths of a second since midnight plus one: 1 is 00:00:00.00 and 8640000
// is 23:59:59.99; 0 means "no time". All functions are thread-safe.
#pragma once

#include <cstdint>
#include <string>

namespace tsl::format {

inline constexpr int32_t kFirstSerial = 4;         // 1 January 1801
inline constexpr int32_t kLastSerial = 2994626;    // 31 December 9999
inline constexpr int32_t kLastTimeValue = 8640000; // 23:59:59.99

struct DateParts {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
};

struct TimeOfDay {
  int32_t hours = 0;
  int32_t minutes = 0;
  int32_t seconds = 0;
  int32_t hundredths = 0;
};

bool IsLeapYear(int32_t year);

// The year ending in `year` (when below 100) that lies in the span from Y - window to
// Y - window + 99, Y being the current year. Years of 100 and above are returned as is.
int32_t WindowYear(int32_t year, int32_t window);

// DATE(month, day, year), lenient: a year below 100 is windowed (80), months above 12
// carry into the following years, any day (0, negative or beyond the month's end) is
// counted from day 1 of the month. Returns -1 for anything outside the calendar.
int32_t DateFromParts(int32_t month, int32_t day, int32_t year);

// The exact inverse for valid serials: returns 0 and fills `parts`, or -1 with all zero.
int PartsFromDate(int32_t serial, DateParts* parts);
int32_t DayOf(int32_t serial);    // DAY: 0 for an invalid serial
int32_t MonthOf(int32_t serial);  // MONTH
int32_t YearOf(int32_t serial);   // YEAR

// 0 and the parts, or -1 and zeros when `value` is outside 1 to 8640000.
int TimeParts(int32_t value, TimeOfDay* parts);
// The time value of the given parts, or -1 when a part is out of range. All parts zero
// give 0, or 1 while the TimeZeroIsLongOne switch is on.
int32_t TimeFromParts(int32_t hours, int32_t minutes, int32_t seconds, int32_t hundredths);

int32_t Today();  // TODAY: the serial of the local date
int32_t Clock();  // CLOCK: the time value of the local time

// Packed record forms: date = year << 16 | month << 8 | day; time = hours << 24 |
// minutes << 16 | seconds << 8 | hundredths. Invalid inputs pack as 0.
uint32_t PackDate(int32_t serial);
int32_t UnpackDate(uint32_t packed);
uint32_t PackTime(int32_t value);
int32_t UnpackTime(uint32_t packed);

// AGE: "<n> DAYS" up to 60 days, "<n> MOS" up to 24 months, else "<n> YRS"; base -1 means
// today. A birth date after the base is taken a century earlier; if that does not help,
// or a date is invalid, the result is 255 asterisks.
std::string Age(int32_t birth, int32_t base);

// The process-wide switch behind the system property TimeZeroIsLongOne.
void SetTimeZeroIsLongOne(bool on);
bool TimeZeroIsLongOne();

// Fixes the current date, TODAY and the century window alike, at a valid date serial
// number, for output that must not depend on the day it is made; false, with nothing
// changed, for an invalid serial.
bool FixCurrentDate(int32_t serial);

// The current-date cache used by the century window (filled from the clock on first
// use). Tests pin it; year 0 clears the pin.
void SetCurrentDateForTesting(int32_t year, int32_t month, int32_t day);
DateParts CurrentDate();

}  // namespace tsl::format
