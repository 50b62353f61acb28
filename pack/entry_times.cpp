/*
 * Parses the two texts that fix a reproducible archive's time into FILETIME ticks: an ISO 8601
 * date with an optional time, fraction and zone, or decimal seconds since 1970. Small helpers read
 * fixed-width digits and single characters from a shared position, and any failure ends the parse
 * with nothing.
 */
#include "pack/entry_times.h"

#include <cctype>

#include "platform/filetime.h"

namespace quorvex::pack {

namespace {

unsigned days_in_month(int64_t year, unsigned month) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2000 and 2024 are leap years, 1900 is not.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// Reads exactly `count` digits at `at`.
bool digits(const std::string& text, size_t& at, size_t count, int64_t& value) {
  value = 0;
  for (size_t i = 0; i < count; ++i, ++at) {
    if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return false;
    value = value * 10 + (text[at] - '0');
  }
  return true;
}

bool take(const std::string& text, size_t& at, char c) {
  if (at < text.size() && text[at] == c) {
    ++at;
    return true;
  }
  return false;
}

}  // namespace

std::optional<uint64_t> parse_iso8601(const std::string& text) {
  size_t at = 0;
  int64_t year, month, day, hour = 0, minute = 0, second = 0;
  if (!digits(text, at, 4, year) || !take(text, at, '-') || !digits(text, at, 2, month) || !take(text, at, '-') ||
      !digits(text, at, 2, day)) {
    return std::nullopt;
  }
  // 1601 is the first year a FILETIME holds; the day is checked against its month, so 2023-02-29
  // fails while 2024-02-29 passes.
  if (year < 1601 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, static_cast<unsigned>(month))) {
    return std::nullopt;
  }
  int64_t ticks = 0;  // below a second
  if (take(text, at, 'T') || take(text, at, ' ')) {
    if (!digits(text, at, 2, hour) || !take(text, at, ':') || !digits(text, at, 2, minute)) return std::nullopt;
    if (take(text, at, ':')) {
      if (!digits(text, at, 2, second)) return std::nullopt;
      if (take(text, at, '.') || take(text, at, ',')) {
        // The first fraction digit is worth a tenth of a second in ticks and each further digit a
        // tenth of the one before, so .25 adds 2 tenths and 5 hundredths; digits finer than a tick
        // add nothing once scale reaches 0.
        int64_t scale = filetime_ticks_per_second / 10;
        size_t first = at;
        for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at, scale /= 10) {
          ticks += (text[at] - '0') * scale;
        }
        if (at == first) return std::nullopt;
      }
    }
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  }
  int64_t offset_minutes = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    int sign = text[at++] == '-' ? -1 : 1;
    int64_t offset_hours, offset_rest;
    if (!digits(text, at, 2, offset_hours)) return std::nullopt;
    // The colon is optional, so both +09:00 and -0500 are read.
    take(text, at, ':');
    if (!digits(text, at, 2, offset_rest) || offset_hours > 23 || offset_rest > 59) return std::nullopt;
    offset_minutes = sign * (offset_hours * 60 + offset_rest);
  } else {
    // A Z, or no zone at all, leaves the offset at 0, that is UTC.
    take(text, at, 'Z');
  }
  if (at != text.size()) return std::nullopt;
  // Subtracting the offset turns local time into UTC: 12:30+09:00 becomes 03:30 UTC.
  int64_t seconds = days_from_civil(year, static_cast<uint32_t>(month), static_cast<uint32_t>(day)) * 86400 +
                    hour * 3600 + minute * 60 + second - offset_minutes * 60;
  // An offset can still pull a 1601 date before the FILETIME start, as 1601-01-01T00:30+01:00
  // does; such times are refused.
  if (seconds < -filetime_unix_epoch_seconds) return std::nullopt;
  return filetime_of_unix_time(seconds, 0) + static_cast<uint64_t>(ticks);
}

std::optional<uint64_t> parse_epoch_seconds(const std::string& text) {
  // The last second a FILETIME holds: 64 bits of 100 ns from 1601.
  constexpr int64_t latest = static_cast<int64_t>(UINT64_MAX / filetime_ticks_per_second) - filetime_unix_epoch_seconds;
  if (text.empty()) return std::nullopt;
  int64_t seconds = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    seconds = seconds * 10 + (c - '0');
    // Checked after every digit, so the value never exceeds latest before the next multiply and
    // cannot overflow.
    if (seconds > latest) return std::nullopt;
  }
  return filetime_of_unix_time(seconds, 0);
}

}  // namespace quorvex::pack
