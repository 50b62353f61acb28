// The Windows FILETIME and its arithmetic: 100-nanosecond ticks since
// 1601-01-01 UTC, against Unix time (seconds since 1970-01-01 UTC) and the
// proleptic Gregorian calendar. Header only and constexpr, with no runtime
// library: for the logic, the platform layers and the host tools alike.
#pragma once
#include <stdint.h>

// A FILETIME as the archive stores it and the file calls take it.
struct file_time {
  uint32_t low;
  uint32_t high;
};

constexpr uint64_t filetime_ticks_per_second = 10000000;
// Seconds from 1601-01-01 to 1970-01-01: whole days, so both epochs start a
// day and a second alike.
constexpr int64_t filetime_unix_epoch_seconds = 11644473600;
static_assert(filetime_unix_epoch_seconds % 86400 == 0, "the epochs lie whole days apart");

constexpr uint64_t filetime_ticks(const file_time& time) { return uint64_t{time.high} << 32 | time.low; }

constexpr file_time file_time_of_ticks(uint64_t ticks) {
  return file_time{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
}

struct unix_time {
  int64_t seconds;       // since 1970-01-01 UTC; negative before
  uint32_t nanoseconds;  // 0 to 999999900
};

// Any FILETIME, the highest included: the seconds and the rest are split
// before the epoch is moved.
constexpr unix_time unix_time_of_filetime(uint64_t ticks) {
  return unix_time{static_cast<int64_t>(ticks / filetime_ticks_per_second) - filetime_unix_epoch_seconds,
                   static_cast<uint32_t>(ticks % filetime_ticks_per_second * 100)};
}

// The FILETIME of a Unix time, to the 100 ns below it; 0 for a time before
// 1601.
constexpr uint64_t filetime_of_unix_time(int64_t seconds, uint32_t nanoseconds) {
  if (seconds < -filetime_unix_epoch_seconds) return 0;
  return static_cast<uint64_t>(seconds + filetime_unix_epoch_seconds) * filetime_ticks_per_second + nanoseconds / 100;
}

struct civil_date {
  int64_t year;
  uint32_t month;  // 1 to 12
  uint32_t day;    // 1 to 31
};

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar. The
// year is counted from March, so that the leap day ends it; 400 years are
// 146097 days, and 0000-03-01 lies 719468 days before 1970-01-01.
constexpr int64_t days_from_civil(int64_t year, uint32_t month, uint32_t day) {
  year -= month <= 2 ? 1 : 0;
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  uint32_t year_of_era = static_cast<uint32_t>(year - era * 400);
  uint32_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  uint32_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<int64_t>(day_of_era) - 719468;
}

// The date of a day counted from 1970-01-01; the inverse of days_from_civil.
constexpr civil_date civil_from_days(int64_t days) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  uint32_t day_of_era = static_cast<uint32_t>(days - era * 146097);
  uint32_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  uint32_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  uint32_t month_from_march = (5 * day_of_year + 2) / 153;
  uint32_t day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
  uint32_t month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  return civil_date{static_cast<int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

struct calendar_time {
  civil_date date;
  uint32_t hour;
  uint32_t minute;
  uint32_t second;
};

// A FILETIME as a UTC date and time of day, whole seconds.
constexpr calendar_time calendar_time_of_filetime(uint64_t ticks) {
  int64_t seconds = unix_time_of_filetime(ticks).seconds;
  int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  uint32_t second_of_day = static_cast<uint32_t>(seconds - days * 86400);
  return calendar_time{civil_from_days(days), second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60};
}
