#include "cli/calendar.h"

#include <cstdio>

std::string utc_time_text(uint64_t filetime) {
  if (filetime == 0) return "-";
  int64_t seconds = static_cast<int64_t>(filetime / 10000000);
  int64_t second_of_day = seconds % 86400;
  // Days counted from 0000-03-01, so that a leap day ends each year; 400
  // Gregorian years are 146097 days. 1601-01-01 is day 584694.
  int64_t day = seconds / 86400 + 584694;
  int64_t era = day / 146097, day_of_era = day % 146097;
  int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  int64_t month_from_march = (5 * day_of_year + 2) / 153;
  int64_t day_of_month = day_of_year - (153 * month_from_march + 2) / 5 + 1;
  int64_t month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  int64_t year = era * 400 + year_of_era + (month <= 2 ? 1 : 0);
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day_of_month),
                static_cast<long long>(second_of_day / 3600), static_cast<long long>(second_of_day / 60 % 60),
                static_cast<long long>(second_of_day % 60));
  return text;
}
