// FILETIMEs as calendar dates, by the calendar arithmetic of
// platform/filetime.h (gmtime on Windows knows nothing before 1970).
#pragma once
#include <cstdint>
#include <string>

// "YYYY-MM-DD hh:mm:ss" in UTC, or "-" for 0.
std::string utc_time_text(uint64_t filetime);
