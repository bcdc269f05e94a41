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
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + (long long)doe - 719468;
}

class CalendarTest : public ::testing::Test {
 protected:
  void SetUp() override { SetCurrentDateForTesting(2024, 6, 1); }
  void TearDown() override {
    SetCurrentDateForTesting(0, 0, 0);
    SetTimeZeroIsLongOne(false);
  }
};

TEST_F(CalendarTest, EveryDayFrom1801To9999MatchesTheReference) {
  const long long base = DaysFromCivil(1801, 1, 1) - 4;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int32_t expected = 4;
  int weekday_of_serial_4 = int((DaysFromCivil(1801, 1, 1) % 7 + 7 + 4) % 7);  // 0 Sunday
  EXPECT_EQ(weekday_of_serial_4, 4);  // 1 January 1801 was a Thursday
  for (int y = 1801; y <= 9999; ++y) {
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    ASSERT_EQ(IsLeapYear(y), leap) << y;
    for (int m = 1; m <= 12; ++m) {
      const int days = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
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
  EXPECT_EQ(expected - 1, kLastSerial);
}

#if !defined(_WIN32)
// Python's datetime as the reference: serial, day, month, year and weekday of days from
// 1801 to 9999 (skipped where there is no Python, as under Wine).
TEST_F(CalendarTest, EveryDayAgreesWithPythonDatetime) {
  // Every 29th day, and the days around each year's end and each February's end.
  const char* script =
      "python3 -c \"import datetime,sys\n"
      "D=datetime.date\n"
      "b=D(1800,12,28).toordinal()\n"
      "days=set(range(D(1801,1,1).toordinal(),D(9999,12,31).toordinal()+1,29))\n"
      "for y in range(1801,10000):\n"
      " for o in (D(y,1,1),D(y,2,28),D(y,3,1),D(y,12,31)): days.add(o.toordinal())\n"
      " days.add(D(y,3,1).toordinal()-1)\n"
      "w=sys.stdout.write\n"
      "for o in sorted(days):\n"
      " d=D.fromordinal(o)\n"
      " w('%d %d %d %d %d\\n'%(o-b,d.year,d.month,d.day,d.isoweekday()%7))\n\" 2>/dev/null";
  std::FILE* pipe = popen(script, "r");
  if (!pipe) GTEST_SKIP() << "no python3";
  long serial, year, month, day, weekday;
  long rows = 0;
  while (std::fscanf(pipe, "%ld %ld %ld %ld %ld", &serial, &year, &month, &day, &weekday) == 5) {
    ++rows;
    DateParts p;
    ASSERT_EQ(PartsFromDate(int32_t(serial), &p), 0) << serial;
    ASSERT_EQ(p.year, year);
    ASSERT_EQ(p.month, month);
    ASSERT_EQ(p.day, day);
    ASSERT_EQ(DateFromParts(int32_t(month), int32_t(day), int32_t(year)), serial);
    ASSERT_EQ(serial % 7, weekday) << serial;  // serial 0 is a Sunday
  }
  pclose(pipe);
  if (rows == 0) GTEST_SKIP() << "no python3";
  EXPECT_GT(rows, 130000);
}
#endif

TEST_F(CalendarTest, WorkedSerials) {
  EXPECT_EQ(DateFromParts(1, 1, 1900), 36163);
  EXPECT_EQ(DateFromParts(1, 1, 2000), 72687);
  EXPECT_EQ(DateFromParts(2, 29, 2024), 81512);
  EXPECT_EQ(DateFromParts(12, 31, 9999), 2994626);
  EXPECT_EQ(DateFromParts(1, 1, 1801), 4);
  EXPECT_EQ(DateFromParts(2, 28, 1900) + 1, DateFromParts(3, 1, 1900));
  EXPECT_NE(DateFromParts(2, 29, 2000), -1);
  EXPECT_EQ(DateFromParts(2, 29, 2000) + 1, DateFromParts(3, 1, 2000));
}

TEST_F(CalendarTest, LenientDate) {
  struct Row {
    int32_t month, day, year, expected;
  };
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
  EXPECT_EQ(TimeFromParts(1, 0, 0, 0), 360001);
  EXPECT_EQ(TimeFromParts(23, 59, 59, 99), 8640000);
  TimeOfDay t;
  EXPECT_EQ(TimeParts(8640000, &t), 0);
  EXPECT_EQ(t.hours, 23);
  EXPECT_EQ(t.hundredths, 99);
  EXPECT_EQ(TimeParts(8640001, &t), -1);
  EXPECT_EQ(t.hours, 0);
  EXPECT_EQ(TimeParts(0, &t), -1);

  EXPECT_EQ(UnpackTime(0), 0);
  SetTimeZeroIsLongOne(true);
  EXPECT_EQ(UnpackTime(0), 1);
  SetTimeZeroIsLongOne(false);
  EXPECT_EQ(UnpackTime(23u << 24 | 59u << 16 | 59u << 8 | 99u), 8640000);
  EXPECT_EQ(UnpackTime(24u << 24), -1);
  EXPECT_EQ(PackTime(8640000), 23u << 24 | 59u << 16 | 59u << 8 | 99u);
  EXPECT_EQ(PackTime(-3), 0u);

  EXPECT_EQ(PackDate(81512), 2024u << 16 | 2u << 8 | 29u);
  EXPECT_EQ(UnpackDate(2024u << 16 | 2u << 8 | 29u), 81512);
  EXPECT_EQ(UnpackDate(0), 0);
  EXPECT_EQ(UnpackDate(655360000u), kLastSerial);
  EXPECT_EQ(UnpackDate(0xFFFFFFFFu), kLastSerial);
  EXPECT_EQ(PackDate(0), 0u);
}

TEST_F(CalendarTest, Age) {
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
  EXPECT_EQ(Age(DateFromParts(5, 22, 2024), -1), "10 DAYS");
}

TEST_F(CalendarTest, ClockIsAValidTime) {
  const int32_t now = Clock();
  EXPECT_GE(now, 0);
  EXPECT_LE(now, kLastTimeValue);
}

}  // namespace
}  // namespace tsl::format
