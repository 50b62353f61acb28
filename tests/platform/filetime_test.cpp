// FILETIME against Unix time and the calendar: known moments, the ends of
// the range, and the round trips.
#include <gtest/gtest.h>

#include <random>

#include "platform/filetime.h"

namespace {

// One known instant stated three ways: ticks are 100 ns units since 1601-01-01 UTC, beside the
// Unix seconds and the UTC calendar fields expected for it.
struct moment {
  const char* what;
  uint64_t ticks;
  int64_t unix_seconds;
  int64_t year;
  uint32_t month, day, hour, minute, second;
};

// Worked out apart from the code: seconds between the dates with Python's
// datetime, the year of the last one through its 400-year cycle.
const moment moments[] = {
    {"the FILETIME epoch", 0, -11644473600, 1601, 1, 1, 0, 0, 0},
    {"the Unix epoch", 116444736000000000, 0, 1970, 1, 1, 0, 0, 0},
    {"a leap day", 125963012960000000, 951827696, 2000, 2, 29, 12, 34, 56},
    {"the day after February of a century year without a leap day", 94405824000000000, -2203891200, 1900, 3, 1, 0,
     0, 0},
    {"the fixed time of reproducible archives", 132223104000000000, 1577836800, 2020, 1, 1, 0, 0, 0},
    {"the last second of 9999", 2650467743990000000, 253402300799, 9999, 12, 31, 23, 59, 59},
    {"the highest FILETIME", UINT64_MAX, 1833029933770, 60056, 5, 28, 5, 36, 10},
};

// Each moment is checked through both conversions. It is also checked against days_from_civil
// alone, which counts days from 1970-01-01: for 1601-01-01 that is -134774 days, and -134774 *
// 86400 = -11644473600.
TEST(FileTime, KnownMomentsAsUnixTimeAndCalendar) {
  for (const moment& m : moments) {
    SCOPED_TRACE(m.what);
    unix_time u = unix_time_of_filetime(m.ticks);
    EXPECT_EQ(u.seconds, m.unix_seconds);
    calendar_time c = calendar_time_of_filetime(m.ticks);
    EXPECT_EQ(c.date.year, m.year);
    EXPECT_EQ(c.date.month, m.month);
    EXPECT_EQ(c.date.day, m.day);
    EXPECT_EQ(c.hour, m.hour);
    EXPECT_EQ(c.minute, m.minute);
    EXPECT_EQ(c.second, m.second);
    EXPECT_EQ(days_from_civil(m.year, m.month, m.day) * 86400 + m.hour * 3600 + m.minute * 60 + m.second,
              m.unix_seconds);
  }
  // UINT64_MAX - 116444736000000000 = 18330299337709551615 ticks, which is 1833029933770 s and
  // 9551615 ticks left over, or 955161500 ns.
  EXPECT_EQ(unix_time_of_filetime(UINT64_MAX).nanoseconds, 955161500u);
}

// The fixed seed makes the run repeatable. The shift of 0 to 19 bits mixes full 64-bit values with
// much smaller ones, so both ends of the range are round-tripped.
TEST(FileTime, UnixTimeRoundTripsToTheTick) {
  std::mt19937_64 random(3);
  for (int i = 0; i < 10000; ++i) {
    uint64_t ticks = random() >> (i % 20);
    unix_time u = unix_time_of_filetime(ticks);
    // The split must be normalised: the whole seconds go into `seconds`, never more than a second
    // into `nanoseconds`.
    ASSERT_LT(u.nanoseconds, 1000000000u);
    ASSERT_EQ(filetime_of_unix_time(u.seconds, u.nanoseconds), ticks) << ticks;
  }
}

// A Unix time before the FILETIME epoch clamps to tick 0 instead of wrapping into a huge unsigned
// value.
TEST(FileTime, TimesBefore1601BecomeZero) {
  EXPECT_EQ(filetime_of_unix_time(-11644473600, 0), 0u);
  // Nanoseconds truncate to whole ticks: 999 ns is 9 ticks, with the remaining 99 ns dropped.
  EXPECT_EQ(filetime_of_unix_time(-11644473600, 999), 9u);
  // One nanosecond short of the epoch is already before 1601, so it clamps.
  EXPECT_EQ(filetime_of_unix_time(-11644473601, 999999999), 0u);
  // A far-off negative value also clamps to 0.
  EXPECT_EQ(filetime_of_unix_time(INT64_MIN / 2, 0), 0u);
}

TEST(FileTime, DaysAndDatesAreInverseAcrossLeapRules) {
  // From 1600 (a leap century) past 2100 (none), both sides of 1970.
  civil_date previous = civil_from_days(days_from_civil(1600, 1, 1) - 1);
  EXPECT_EQ(previous.year, 1599);
  EXPECT_EQ(previous.month, 12u);
  EXPECT_EQ(previous.day, 31u);
  // About 183000 days, each converted both ways and checked against the day before it, so a
  // skipped or repeated date fails at once.
  for (int64_t day = days_from_civil(1600, 1, 1); day <= days_from_civil(2101, 1, 1); ++day) {
    civil_date date = civil_from_days(day);
    ASSERT_EQ(days_from_civil(date.year, date.month, date.day), day);
    // Each day follows the one before it in the calendar.
    bool next_day = date.year == previous.year && date.month == previous.month && date.day == previous.day + 1;
    bool next_month = date.year == previous.year && date.month == previous.month + 1 && date.day == 1;
    bool next_year = date.year == previous.year + 1 && date.month == 1 && date.day == 1;
    ASSERT_TRUE(next_day || next_month || next_year) << date.year << "-" << date.month << "-" << date.day;
    previous = date;
  }
  // The day before March 1 shows February's length: 28 in 1700, which is divisible by 100 but not
  // 400.
  EXPECT_EQ(civil_from_days(days_from_civil(1700, 3, 1) - 1).day, 28u);  // no leap day in 1700
  EXPECT_EQ(civil_from_days(days_from_civil(2000, 3, 1) - 1).day, 29u);
}

TEST(FileTime, TheFieldsOfAFileTimeMakeItsTicks) {
  constexpr file_time t = file_time_of_ticks(0x0123456789ABCDEFull);
  // constexpr lets the layout be checked at compile time: the low 32 bits are the first field, the
  // high 32 bits the second.
  static_assert(t.low == 0x89ABCDEFu && t.high == 0x01234567u, "low half first");
  EXPECT_EQ(filetime_ticks(t), 0x0123456789ABCDEFull);
}

}  // namespace
