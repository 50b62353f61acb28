// The ways a run ends before its time, as the logic meets them. The logic
// declares them here, where it calls them; the front end implements them all
// in app/failure_exits.cpp, as the platforms implement platform.h. None
// returns: each shows its message, closes what is open and ends the process.
#pragma once

// "reading the file failed"; the half-written output file is deleted; code 1.
[[noreturn]] void report_read_failure();
// "writing the file failed", the same way.
[[noreturn]] void report_write_failure();
// "the file is damaged", the same way.
[[noreturn]] void report_damaged_archive();
// A text that cannot grow any further (it comes from a damaged or hostile
// header): a read failure.
[[noreturn]] void report_out_of_memory();

// An entry name the name check refused, before anything was made for it.
[[noreturn]] void report_unsafe_name(const char* name);
// A full path longer than the file calls take, before anything was made for
// it; `path` may run one byte past the limit.
[[noreturn]] void report_path_too_long(const char* path);
// "failed to make the folder:" and the prefix that failed; closes the archive
// and ends with exit code 0.
[[noreturn]] void folder_failure(const char* failing_prefix);
