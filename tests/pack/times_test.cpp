/*
 * Checks the conversion of ISO 8601 texts and SOURCE_DATE_EPOCH seconds into FILETIME ticks of 100
 * ns, and how a statx result fills a file's three times. Both parsers return an empty optional for
 * anything they do not take, including values outside what a FILETIME can hold.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pack/entry_times.h"
#include "host/posix/statx_status.h"

namespace {

using namespace quorvex::pack;

// FILETIME of 1970-01-01T00:00:00Z, and 100 ns ticks per second.
constexpr uint64_t unix_epoch = 116444736000000000ull;
constexpr uint64_t second = 10000000ull;

// Zone offsets are applied, so the texts that name one instant in other zones, or with a space for
// T and an offset without a colon, give the same ticks. A missing time counts as midnight, a
// missing zone as Z, and a fraction keeps its ticks (.25 s is second / 4).
TEST(PackTimes, Iso8601TimesBecomeFiletimes) {
  struct {
    const char* text;
    uint64_t filetime;
  } cases[] = {
      {"1601-01-01", 0},
      {"1970-01-01T00:00:00Z", unix_epoch},
      {"1970-01-01", unix_epoch},
      {"2000-01-01T00:00:00Z", unix_epoch + 946684800ull * second},
      {"2000-01-01T09:00:00+09:00", unix_epoch + 946684800ull * second},
      {"1999-12-31 19:00:00-0500", unix_epoch + 946684800ull * second},
      {"2000-01-01T00:00", unix_epoch + 946684800ull * second},
      {"2024-02-29T12:00:00Z", unix_epoch + 1709208000ull * second},
      {"2024-05-01T12:30:15.25Z", unix_epoch + 1714566615ull * second + second / 4},
  };
  for (const auto& c : cases) {
    std::optional<uint64_t> parsed = parse_iso8601(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(*parsed, c.filetime) << c.text;
  }
}

TEST(PackTimes, TextsThatAreNoIso8601TimeAreNotTaken) {
  // Refused: days the calendar lacks, including a leap day in a common year; hour 24 and minute
  // 60; trailing text; unpadded fields; a dot with no digits; and any instant before tick 0, even
  // one that falls there only through its offset.
  for (const char* text : {"", "yesterday", "2023-02-29", "2024-13-01", "2024-04-31", "2024-05-01T24:00",
                           "2024-05-01T12:60", "2024-05-01T12:30:15Zjunk", "1600-12-31", "2024-5-1",
                           "2024-05-01T12:30:15.", "1601-01-01T00:00:00+01:00"}) {
    EXPECT_FALSE(parse_iso8601(text)) << text;
  }
}

TEST(PackTimes, SourceDateEpochIsWholeSecondsSince1970) {
  EXPECT_EQ(parse_epoch_seconds("0"), unix_epoch);
  EXPECT_EQ(parse_epoch_seconds("1700000000"), unix_epoch + 1700000000ull * second);
  // Only plain decimal digits are taken: no sign, no fraction, no leading space, and not an empty
  // text.
  for (const char* text : {"", "-1", "12a", "1.5", " 1"}) EXPECT_FALSE(parse_epoch_seconds(text)) << text;
}

TEST(PackTimes, SourceDateEpochStopsAtTheLastSecondAFiletimeHolds) {
  // (2^64 - 1) / 10^7 seconds from 1601, less the 11644473600 to 1970.
  EXPECT_EQ(parse_epoch_seconds("1833029933770"), unix_epoch + 1833029933770ull * second);
  // One second past the limit, and texts far beyond 64 bits, are refused rather than wrapping
  // around.
  for (const char* text : {"1833029933771", "999999999999999", "99999999999999999999999"}) {
    EXPECT_FALSE(parse_epoch_seconds(text)) << text;
  }
}

TEST(PackTimes, CreationIsTheBirthTimeWhereKeptElseTheLastWrite) {
  // stx_mtime carries 500 nanoseconds, which is 5 ticks of 100 ns, hence the + 5 expected below.
  struct statx status = {};
  status.stx_atime = {1000, 0, 0};
  status.stx_mtime = {2000, 500, 0};
  status.stx_btime = {500, 0, 0};
  // STATX_BASIC_STATS does not include STATX_BTIME, so stx_btime is filled in but must be ignored,
  // and creation falls back to last_write.
  status.stx_mask = STATX_BASIC_STATS;
  host::file_status without_birth;
  host::status_from_statx(status, &without_birth);
  EXPECT_EQ(without_birth.last_access, unix_epoch + 1000 * second);
  EXPECT_EQ(without_birth.last_write, unix_epoch + 2000 * second + 5);
  EXPECT_EQ(without_birth.creation, without_birth.last_write);
  // Once STATX_BTIME is flagged, creation comes from stx_btime instead.
  status.stx_mask |= STATX_BTIME;
  host::file_status with_birth;
  host::status_from_statx(status, &with_birth);
  EXPECT_EQ(with_birth.creation, unix_epoch + 500 * second);
}

}  // namespace
