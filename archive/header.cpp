// The archive header fields after total_size, read straight from archive_file.
#include "archive/archive.h"
#include "platform/failure_exits.h"

// One header byte. A header cut short by the end of the archive is a read
// failure, never a text that grows without end or a field left undefined.
static uint8_t read_header_byte(archive_reader* reader) {
  uint8_t byte = 0;
  if (--reader->archive_stream.file_bytes_left < 0) report_read_failure();
  platform_files->read_exact(&reader->archive_file, &byte, 1);
  if (platform_files->io_result() != 0) report_read_failure();
  return byte;
}

void read_header_text(archive_reader* reader, byte_string* out) {
  text_clear(out);
  for (uint8_t byte = read_header_byte(reader); byte != 0; byte = read_header_byte(reader)) {
    text_append_byte(out, static_cast<char>(byte));
  }
}

void load_comment(archive_reader* reader) {
  byte_string comment = {};
  read_header_text(reader, &comment);
  platform_front->show_comment(text_c_str(&comment));
  text_release(&comment);
}

void read_protection(archive_reader* reader) {
  uint8_t protection_byte = read_header_byte(reader);
  if (protection_byte == 0) {
    reader->archive_protected = 0;
    return;
  }
  reader->archive_protected = 1;
  if (protection_byte & 1) platform_front->mask_password();
  reader->archive_stream.key_position = 1;
  uint16_t check_word = read_header_byte(reader);
  check_word |= static_cast<uint16_t>(read_header_byte(reader) << 8);
  reader->expected_check = static_cast<uint16_t>(check_word ^ (protection_byte * 257u));
}
