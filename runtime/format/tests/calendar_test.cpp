// Calendar: serial numbers against an independent civil-date reference for every day of
// the calendar, the lenient DATE rules, the century window, packed forms and AGE.
#include "runtime/format/calendar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tsl::format {
namespace {

// Days since 1 January 1970 of a civil date (proleptic Gregorian), written independently
// of the code under test from the era/day-of-era decomposition.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from 1 March, so January and February belong to the year before and a leap
  // day falls at the very end of its year.
  y -= m <= 2;
  // Floor division, so negative years fall into the era below; -1 gives era -1, not 0.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  // Day of the year counted from 1 March: March is 0, April (153+2)/5 = 31, January (153*10+2)/5 =
  // 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  // Adds one day for each fourth year and takes one back for each hundredth within the 400-year
  // era.
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 days make one 400-year era; subtracting 719468 moves the origin from 1 March of year 0
  // to 1 January 1970.
  return era * 146097 + (long long)doe - 719468;
}

// Pins today to 1 June 2024, so Today, the century window and AGE with base -1 give fixed answers;
// TearDown undoes the pin and clears the time-zero flag even when a test fails part-way.
class CalendarTest : public ::testing::Test {
 protected:
  void SetUp() override { SetCurrentDateForTesting(2024, 6, 1); }
  void TearDown() override {
    SetCurrentDateForTesting(0, 0, 0);
    SetTimeZeroIsLongOne(false);
  }
};

TEST_F(CalendarTest, EveryDayFrom1801To9999MatchesTheReference) {
  // Shifts the reference so that 1 January 1801 comes out as serial 4, the value WorkedSerials
  // expects.
  const long long base = DaysFromCivil(1801, 1, 1) - 4;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int32_t expected = 4;
  // 1 January 1970 was a Thursday, hence the +4; the extra +7 keeps the remainder non-negative for
  // days before 1970.
  int weekday_of_serial_4 = int((DaysFromCivil(1801, 1, 1) % 7 + 7 + 4) % 7);  // 0 Sunday
  EXPECT_EQ(weekday_of_serial_4, 4);  // 1 January 1801 was a Thursday
  for (int y = 1801; y <= 9999; ++y) {
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    ASSERT_EQ(IsLeapYear(y), leap) << y;
    for (int m = 1; m <= 12; ++m) {
      const int days = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
      // The serial is counted one per day, so any gap or repeat in DateFromParts shows up at once.
      for (int d = 1; d <= days; ++d, ++expected) {
        ASSERT_EQ(DaysFromCivil(y, unsigned(m), unsigned(d)) - base, expected);
        ASSERT_EQ(DateFromParts(m, d, y), expected) << y << "-" << m << "-" << d;
        DateParts p;
        ASSERT_EQ(PartsFromDate(expected, &p), 0);
        ASSERT_EQ(p.year, y);
        ASSERT_EQ(p.month, m);
        ASSERT_EQ(p.day, d);
        // Serial 0 is a Sunday (28 December 1800), so serial mod 7 is the weekday.
        ASSERT_EQ(expected % 7, int((DaysFromCivil(y, unsigned(m), unsigned(d)) % 7 + 7 + 4) % 7));
      }
    }
  }
  // After the last day `expected` is one past 31 December 9999.
  EXPECT_EQ(expected - 1, kLastSerial);
}

#if !defined(_WIN32)
// Python's datetime as the reference: serial, day, month, year and weekday of every day
// from 1801 to 9999, and AGE over pairs of dates (skipped where there is no Python, as
// under Wine).

// Runs a Python program and hands each output line to `row`; the number of lines, or -1
// when there is no Python.
template <typename Row>
long RunPython(const std::string& program, Row row) {
  // The program sits inside double quotes on a shell line, so the Python text uses only single
  // quotes; error output is thrown away.
  const std::string command = "python3 -c \"" + program + "\" 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char line[512];
  long rows = 0;
  while (std::fgets(line, sizeof line, pipe)) {
    ++rows;
    // Stops at the first rejected row, so a broken build reports one failure instead of millions.
    if (!row(line)) break;
  }
  pclose(pipe);
  // No output at all counts as no Python, as a missing interpreter prints nothing.
  return rows == 0 ? -1 : rows;
}

TEST_F(CalendarTest, EveryDayAgreesWithPythonDatetime) {
  // Python counts from 28 December 1800, so o-b is the serial, and isoweekday()%7 makes Sunday 0
  // like serial % 7.
  const char* program =
      "import datetime,sys\n"
      "D=datetime.date\n"
      "b=D(1800,12,28).toordinal()\n"
      "sys.stdout.writelines('%d %d %d %d %d\\n'%(o-b,d.year,d.month,d.day,d.isoweekday()%7)\n"
      " for o in range(D(1801,1,1).toordinal(),D(9999,12,31).toordinal()+1)\n"
      " for d in (D.fromordinal(o),))\n";
  // Python's first row is 1 January 1801, so kFirstSerial must be its serial; the counter also
  // checks that rows arrive with no gaps.
  long expected_serial = kFirstSerial;
  const long rows = RunPython(program, [&](const char* line) {
    long serial = 0, year = 0, month = 0, day = 0, weekday = 0;
    const int fields = std::sscanf(line, "%ld %ld %ld %ld %ld", &serial, &year, &month, &day, &weekday);
    DateParts p;
    const int parts_result = PartsFromDate(int32_t(serial), &p);
    // Plain comparisons: three million rows through the assertion macros take too long.
    if (fields == 5 && serial == expected_serial++ && parts_result == 0 && p.year == year &&
        p.month == month && p.day == day &&
        DateFromParts(int32_t(month), int32_t(day), int32_t(year)) == serial &&
        serial % 7 == weekday)  // serial 0 is a Sunday
      return true;
    ADD_FAILURE() << "python: " << line << "runtime: serial " << expected_serial - 1 << " is "
                  << p.year << "-" << p.month << "-" << p.day << ", weekday " << serial % 7;
    return false;
  });
  if (rows < 0) GTEST_SKIP() << "no python3";
  // One row per day, from the first serial to the last.
  EXPECT_EQ(rows, kLastSerial - kFirstSerial + 1);
}

// AGE from Python's date arithmetic: birth dates all over the calendar, bases around the
// 60-day, 24-month and year boundaries, and bases before the birth date (a birth date a
// century earlier, or asterisks).
TEST_F(CalendarTest, AgeAgreesWithPythonDatetime) {
  // The Python age(r,b) takes the birth date r and base b: a base before the birth moves the birth
  // a century back (29 February rolls to 1 March), giving asterisks if still later or before 1801;
  // up to 60 days gives days, up to 24 months gives months, otherwise whole years less one before
  // the anniversary. The five offset kinds hit the boundaries, small and large gaps, bases before
  // the birth date, and month-length multiples that land near a month start.
  const char* program =
      "import datetime,random\n"
      "D=datetime.date\n"
      "T=datetime.timedelta\n"
      "o0=D(1800,12,28).toordinal()\n"
      "lo=D(1801,1,1).toordinal()\n"
      "hi=D(9999,12,31).toordinal()\n"
      "def age(r,b):\n"
      " if b<r:\n"
      "  if r.year-100<1801: return '*'\n"
      "  r=D(r.year-100,r.month,1)+T(days=r.day-1)\n"  // DATE(m, d, y - 100), leniently
      "  if b<r: return '*'\n"
      " n=(b-r).days\n"
      " if n<=60: return '%d DAYS'%n\n"
      " e=b.year-r.year\n"
      " m=12*e\n"
      " if e<=2: m=12*e+b.month-r.month-(b.day<r.day)\n"
      " if m<=24: return '%d MOS'%m\n"
      " return '%d YRS'%(e-((b.month,b.day)<(r.month,r.day)))\n"
      "random.seed(9)\n"
      "for i in range(200000):\n"
      " r=random.randint(lo,hi)\n"
      " k=random.choice((0,1,2,3,4))\n"
      " if k==0: d=random.choice((0,1,59,60,61,62,365,366,730,731,732))\n"
      " elif k==1: d=random.randint(-60,800)\n"
      " elif k==2: d=random.randint(0,40000)\n"
      " elif k==3: d=random.randint(-40000,-1)\n"
      " else: d=random.choice((27,28,29,30,31))*random.randint(1,30)+1-D.fromordinal(r).day\n"
      " if lo<=r+d<=hi: print(r-o0,r+d-o0,age(D.fromordinal(r),D.fromordinal(r+d)))\n";
  // Python prints a single '*' for the 255-asterisk result.
  const std::string stars(255, '*');
  const long rows = RunPython(program, [&](const char* line) {
    long birth, base;
    int used = 0;
    // %n records how far the two numbers reached, so the rest of the line is the expected AGE
    // text.
    EXPECT_EQ(std::sscanf(line, "%ld %ld %n", &birth, &base, &used), 2);
    std::string expected(line + used);
    while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r')) expected.pop_back();
    if (expected == "*") expected = stars;
    EXPECT_EQ(Age(int32_t(birth), int32_t(base)), expected) << birth << " " << base;
    // Stops the Python loop at the first mismatch.
    return !HasFailure();
  });
  if (rows < 0) GTEST_SKIP() << "no python3";
  // Only pairs with the base inside the calendar are printed, so fewer than the 200000 draws
  // arrive.
  EXPECT_GT(rows, 150000);
}
#endif

TEST_F(CalendarTest, WorkedSerials) {
  // 1801 to 1899 hold 99 years with 24 leap days: 4 + 99*365 + 24 = 36163.
  EXPECT_EQ(DateFromParts(1, 1, 1900), 36163);
  EXPECT_EQ(DateFromParts(1, 1, 2000), 72687);
  EXPECT_EQ(DateFromParts(2, 29, 2024), 81512);
  EXPECT_EQ(DateFromParts(12, 31, 9999), 2994626);
  EXPECT_EQ(DateFromParts(1, 1, 1801), 4);
  // 1900 is not a leap year, so 28 February is followed directly by 1 March.
  EXPECT_EQ(DateFromParts(2, 28, 1900) + 1, DateFromParts(3, 1, 1900));
  EXPECT_NE(DateFromParts(2, 29, 2000), -1);
  EXPECT_EQ(DateFromParts(2, 29, 2000) + 1, DateFromParts(3, 1, 2000));
}

TEST_F(CalendarTest, LenientDate) {
  struct Row {
    int32_t month, day, year, expected;
  };
  // Months and days past their range roll forward (month 13 is January of the next year, day 0 the
  // last day of the month before), but month 0 fails; years 0 to 99 go through the century window
  // around 2024, so 43 is 2043 and 44 is 1944; anything outside 1801 to 9999 after rolling gives
  // -1.
  const Row rows[] = {
      {2, 30, 2024, DateFromParts(3, 1, 2024)},
      {13, 1, 1999, DateFromParts(1, 1, 2000)},
      {0, 1, 2000, -1},
      {1, 0, 2000, DateFromParts(12, 31, 1999)},
      {2, 29, 1700, -1},
      {1, 1, 1800, -1},
      {12, 31, 10000, -1},
      {1, 1, 0, 72687},           // windowed: 2000
      {1, 1, 43, DateFromParts(1, 1, 2043)},
      {1, 1, 44, DateFromParts(1, 1, 1944)},
      {25, 1, 2000, DateFromParts(1, 1, 2002)},
      {1, 1, -5, -1},
      // Extreme parts cannot loop or overflow.
      {INT32_MAX, 1, 2000, -1},
      {INT32_MIN, 1, 2000, -1},
      {1, INT32_MAX, 2000, -1},
      {1, INT32_MIN, 2000, -1},
      {12, 1, INT32_MAX, -1},
      {1, 3000000, 1801, -1},
      {1, 3, 1801, 6},
      {1, -2, 1801, -1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(DateFromParts(r.month, r.day, r.year), r.expected)
        << r.month << "/" << r.day << "/" << r.year;
}

// Serials 0 to 3 lie before 1 January 1801 and 2994627 after 31 December 9999; the parts start at
// 1 to show the failing call overwrites the year with 0.
TEST_F(CalendarTest, InvalidSerialsGiveZeroParts) {
  for (int32_t serial : {INT32_MIN, -1, 0, 1, 3, 2994627, INT32_MAX}) {
    DateParts p{1, 1, 1};
    EXPECT_EQ(PartsFromDate(serial, &p), -1) << serial;
    EXPECT_EQ(p.year, 0);
    EXPECT_EQ(DayOf(serial), 0);
    EXPECT_EQ(MonthOf(serial), 0);
    EXPECT_EQ(YearOf(serial), 0);
  }
  EXPECT_EQ(DayOf(81512), 29);
  EXPECT_EQ(MonthOf(81512), 2);
  EXPECT_EQ(YearOf(81512), 2024);
}

TEST_F(CalendarTest, CenturyWindow) {
  // With today in 2024 the window covers 2024 minus the width and the 99 years after it: width 80
  // gives 1944 to 2043, width 19 gives 2005 to 2104.
  EXPECT_EQ(WindowYear(0, 80), 2000);
  EXPECT_EQ(WindowYear(43, 80), 2043);
  EXPECT_EQ(WindowYear(44, 80), 1944);
  EXPECT_EQ(WindowYear(74, 50), 1974);
  EXPECT_EQ(WindowYear(73, 50), 2073);
  EXPECT_EQ(WindowYear(74, 49), 2074);
  EXPECT_EQ(WindowYear(75, 49), 1975);
  EXPECT_EQ(WindowYear(4, 19), 2104);
  EXPECT_EQ(WindowYear(5, 19), 2005);
  EXPECT_EQ(WindowYear(1999, 80), 1999);
  EXPECT_TRUE(IsLeapYear(0));  // 2000
  EXPECT_FALSE(IsLeapYear(1900));
}

TEST_F(CalendarTest, TimesAndPackedForms) {
  // A time is hundredths of a second since midnight plus one: one hour is 360000 hundredths, so
  // 360001; 23:59:59.99 gives 8640000, the largest valid value.
  EXPECT_EQ(TimeFromParts(1, 0, 0, 0), 360001);
  EXPECT_EQ(TimeFromParts(23, 59, 59, 99), 8640000);
  TimeOfDay t;
  EXPECT_EQ(TimeParts(8640000, &t), 0);
  EXPECT_EQ(t.hours, 23);
  EXPECT_EQ(t.hundredths, 99);
  EXPECT_EQ(TimeParts(8640001, &t), -1);
  EXPECT_EQ(t.hours, 0);
  EXPECT_EQ(TimeParts(0, &t), -1);

  // A packed 0 is no time, unless the time-zero flag makes it midnight.
  EXPECT_EQ(UnpackTime(0), 0);
  SetTimeZeroIsLongOne(true);
  EXPECT_EQ(UnpackTime(0), 1);
  SetTimeZeroIsLongOne(false);
  // The packed form holds hours, minutes, seconds and hundredths one byte each from the top; hour
  // 24 is rejected.
  EXPECT_EQ(UnpackTime(23u << 24 | 59u << 16 | 59u << 8 | 99u), 8640000);
  EXPECT_EQ(UnpackTime(24u << 24), -1);
  EXPECT_EQ(PackTime(8640000), 23u << 24 | 59u << 16 | 59u << 8 | 99u);
  EXPECT_EQ(PackTime(-3), 0u);

  // Packed dates hold the year in the top half, then month and day one byte each.
  EXPECT_EQ(PackDate(81512), 2024u << 16 | 2u << 8 | 29u);
  EXPECT_EQ(UnpackDate(2024u << 16 | 2u << 8 | 29u), 81512);
  EXPECT_EQ(UnpackDate(0), 0);
  // A year field of 10000 or more is held at the last serial.
  EXPECT_EQ(UnpackDate(655360000u), kLastSerial);
  EXPECT_EQ(UnpackDate(0xFFFFFFFFu), kLastSerial);
  EXPECT_EQ(PackDate(0), 0u);
}

TEST_F(CalendarTest, Age) {
  // Birth 1 January 2024; base 2 March 2024 is 61 days, so months: 3 - 1 = 2 MOS; base 1 February
  // 2026 gives 25 months, so 2 YRS.
  const int32_t birth = DateFromParts(1, 1, 2024);
  EXPECT_EQ(Age(birth, DateFromParts(1, 11, 2024)), "10 DAYS");
  EXPECT_EQ(Age(birth, DateFromParts(3, 2, 2024)), "2 MOS");
  EXPECT_EQ(Age(birth, DateFromParts(1, 1, 2026)), "24 MOS");
  EXPECT_EQ(Age(birth, DateFromParts(2, 1, 2026)), "2 YRS");
  EXPECT_EQ(Age(birth, DateFromParts(12, 31, 2033)), "9 YRS");
  EXPECT_EQ(Age(birth, birth), "0 DAYS");
  // A birth date after the base, within a century, is taken a century earlier.
  EXPECT_EQ(Age(DateFromParts(6, 1, 2030), DateFromParts(6, 1, 2024)), "94 YRS");
  EXPECT_EQ(Age(DateFromParts(6, 1, 2200), DateFromParts(6, 1, 2024)), std::string(255, '*'));
  EXPECT_EQ(Age(-1, DateFromParts(6, 1, 2024)), std::string(255, '*'));
  // Base -1 is today (pinned).
  EXPECT_EQ(Today(), DateFromParts(6, 1, 2024));
  // With today pinned to 1 June 2024, 22 May is 10 days earlier.
  EXPECT_EQ(Age(DateFromParts(5, 22, 2024), -1), "10 DAYS");
}

TEST_F(CalendarTest, ClockIsAValidTime) {
  const int32_t now = Clock();
  EXPECT_GE(now, 0);
  EXPECT_LE(now, kLastTimeValue);
}

}  // namespace
}  // namespace tsl::format
