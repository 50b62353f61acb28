// Opening the archive: the program's own file at start-up, or the file the
// tool names.
#include "archive/archive.h"
#include "archive/signature.h"
#include "platform/failure_exits.h"

// The size rule: the file's length, taken anew, against total_size, both as
// signed numbers. A mismatch ends the run with exit code 0, unless what
// follows total_size is exactly an Authenticode signature: signing comes
// after packing, and the archive itself is then untouched.
static void check_declared_size(archive_reader* reader) {
  if (platform_files->length(&reader->archive_file) < reader->total_size) report_length_mismatch(message_smaller);
  int64_t length = platform_files->length(&reader->archive_file);
  if (length > reader->total_size && !only_signature_follows(reader, length)) {
    report_length_mismatch(message_larger);
  }
}

bool open_archive(archive_reader* reader, const char* own_path) {
  platform_file* file = &reader->archive_file;
  failure_exits_close(file);
  platform_files->open_read(file, own_path);
  if (platform_files->io_result() != 0) report_read_failure();
  if (platform_files->length(file) == stub_size) return true;

  platform_files->seek(file, stub_size);
  if (platform_files->io_result() != 0) report_read_failure();
  uint8_t size_bytes[total_size_bytes] = {};
  platform_files->read_exact(file, size_bytes, total_size_bytes);
  if (platform_files->io_result() != 0) report_read_failure();
  reader->total_size = static_cast<int32_t>(size_bytes[0] | size_bytes[1] << 8 | size_bytes[2] << 16 |
                                            static_cast<uint32_t>(size_bytes[3]) << 24);

  reader->archive_stream.stream_position = 0;
  reader->archive_stream.block_length = 0;
  reader->end_of_archive = 0;
  check_declared_size(reader);
  reader->archive_stream.file_bytes_left = reader->total_size - (stub_size + total_size_bytes);

  load_comment(reader);
  read_header_text(reader, &reader->launch_target);
  read_protection(reader);
  return false;
}

void close_archive(archive_reader* reader) {
  platform_files->close(&reader->archive_file);
  if (platform_files->io_result() != 0) report_read_failure();
}
