/*
 * Turns a FILETIME into UTC calendar text through calendar_time_of_filetime, with 0 shown as "-".
 */
#include "cli/calendar.h"

#include <cstdio>

#include "platform/filetime.h"

std::string utc_time_text(uint64_t filetime) {
  if (filetime == 0) return "-";
  calendar_time t = calendar_time_of_filetime(filetime);
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02u:%02u:%02u", static_cast<long long>(t.date.year),
                t.date.month, t.date.day, t.hour, t.minute, t.second);
  return text;
}
