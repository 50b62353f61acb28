// The ways a run ends before its time, as the logic meets them: declared
// here, below every room that calls them (the texts' growth among them),
// and implemented once in archive/failure_exits.cpp. None returns: each
// shows its message, closes what is open and ends the process through the
// front's end_process (which a library front may turn into a jump back to
// its caller, as libpng's error handler does: the logic holds nothing that
// needs unwinding).
#pragma once
#include "platform/byte_string.h"
#include "platform/platform.h"

// What the exits close. The archive reader names its file when it opens it;
// an extraction names the file it writes and its path (the file is deleted
// when the run fails while it is open). Null: nothing of that kind.
void failure_exits_close(platform_file* archive_file);
void failure_exits_delete(platform_file* output_file, const byte_string* output_path);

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

// Closes the archive, deletes the output file when it is still open, exit
// code 1: what the failures above end with.
[[noreturn]] void abort_run();
// The size rule broken (message_smaller or message_larger): closes the
// archive, exit code 0.
[[noreturn]] void report_length_mismatch(message_id mismatch);
