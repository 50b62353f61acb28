#include "app/archive_opening.h"

#include "app/failure_exits.h"
#include "archive/archive.h"
#include "archive/signature.h"

// The size rule: the file's length, taken anew, against total_size, both as
// signed numbers. A mismatch ends the run with exit code 0, unless what
// follows total_size is exactly an Authenticode signature: signing comes
// after packing, and the archive itself is then untouched.
static void check_declared_size() {
  if (platform_files->length(&archive_file) < total_size) report_length_mismatch(message_smaller);
  int64_t length = platform_files->length(&archive_file);
  if (length > total_size && !only_signature_follows(length)) report_length_mismatch(message_larger);
}

bool open_archive(const char* own_path) {
  platform_files->open_read(&archive_file, own_path);
  if (platform_files->io_result() != 0) report_read_failure();
  if (platform_files->length(&archive_file) == stub_size) return true;

  platform_files->seek(&archive_file, stub_size);
  if (platform_files->io_result() != 0) report_read_failure();
  uint8_t size_bytes[total_size_bytes] = {};
  platform_files->read_exact(&archive_file, size_bytes, total_size_bytes);
  if (platform_files->io_result() != 0) report_read_failure();
  total_size = static_cast<int32_t>(size_bytes[0] | size_bytes[1] << 8 | size_bytes[2] << 16 |
                                    static_cast<uint32_t>(size_bytes[3]) << 24);

  archive_stream.stream_position = 0;
  archive_stream.block_length = 0;
  end_of_archive = 0;
  check_declared_size();
  archive_stream.file_bytes_left = total_size - (stub_size + total_size_bytes);

  load_comment();
  read_header_text(&launch_target);
  read_protection();
  return false;
}
