// The time that --time-source or SOURCE_DATE_EPOCH fixes for every entry of
// a reproducible archive, as a FILETIME. (The files' own times come from
// host::status_of.)
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace quorvex::pack {

// A date and time in ISO 8601 as a FILETIME: 2024-05-01, 2024-05-01T12:30,
// 2024-05-01T12:30:15.25, each optionally with Z or an offset (+09:00,
// -0500); a space may stand for the T. Without a zone the time is UTC, so
// that the archive does not depend on the machine. Nothing for other texts.
std::optional<uint64_t> parse_iso8601(const std::string& text);

// SOURCE_DATE_EPOCH: decimal seconds since 1970 UTC.
std::optional<uint64_t> parse_epoch_seconds(const std::string& text);

}  // namespace quorvex::pack
