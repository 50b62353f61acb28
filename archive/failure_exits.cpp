// Every end of a run before its time (platform/failure_exits.h).
#include "platform/failure_exits.h"

#include "archive/format.h"

namespace {

// What the exits close, as named by the reader and the extraction.
platform_file* archive_to_close;
platform_file* output_to_delete;
const byte_string* output_path;

void close_archive_file() {
  if (!archive_to_close) return;
  platform_files->close(archive_to_close);
  platform_files->io_result();
}

[[noreturn]] void report_and_abort(message_id id, const char* detail) {
  platform_front->show_message(id, detail);
  abort_run();
}

// The exits that end a run whose failure the user is only told about.
[[noreturn]] void report_and_end(message_id id, const char* detail) {
  platform_front->show_message(id, detail);
  close_archive_file();
  end_process(0);
}

}  // namespace

void failure_exits_close(platform_file* archive_file) { archive_to_close = archive_file; }

void failure_exits_delete(platform_file* output_file, const byte_string* path) {
  output_to_delete = output_file;
  output_path = path;
}

void abort_run() {
  close_archive_file();
  // The close succeeds exactly when the output file was still open: only then
  // is it a half-written file to be removed.
  if (output_to_delete) {
    platform_files->close(output_to_delete);
    if (platform_files->io_result() == 0) {
      platform_files->remove(text_c_str(output_path));
      platform_files->io_result();
    }
  }
  end_process(1);
}

void report_read_failure() { report_and_abort(message_read_failure, nullptr); }
void report_write_failure() { report_and_abort(message_write_failure, nullptr); }
void report_damaged_archive() { report_and_abort(message_damaged, nullptr); }
void report_out_of_memory() { report_read_failure(); }

void report_unsafe_name(const char* name) { report_and_abort(message_unsafe_name, name); }

// The message shows the whole characters that fit, then "...".
void report_path_too_long(const char* path) {
  const char* end = path;
  for (const char* p = path; *p;) {
    const char* next = platform_files->char_next(p);
    if (next - path > longest_full_path) break;
    end = p = next;
  }
  byte_string shown = {};
  text_append(&shown, path, static_cast<int32_t>(end - path));
  text_append_c_str(&shown, "...");
  report_and_abort(message_path_too_long, text_c_str(&shown));
}

void folder_failure(const char* failing_prefix) { report_and_end(message_folder_failure, failing_prefix); }

void report_length_mismatch(message_id mismatch) { report_and_end(mismatch, nullptr); }
