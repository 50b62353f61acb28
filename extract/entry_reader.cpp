// Entry records (archive/format.h): plain or prefix-form names, three
// FILETIMEs and the expanded size of a file.
#include "extract/entry_reader.h"

#include "decoder/decoder_state.h"
#include "extract/name_check.h"
#include "platform/failure_exits.h"

namespace {

uint32_t read_u32(archive_reader* reader) {
  uint32_t value = read_archive_byte(reader);
  value |= static_cast<uint32_t>(read_archive_byte(reader)) << 8;
  value |= static_cast<uint32_t>(read_archive_byte(reader)) << 16;
  value |= static_cast<uint32_t>(read_archive_byte(reader)) << 24;
  return value;
}

void read_file_time(archive_reader* reader, file_time* time) {
  time->low = read_u32(reader);
  time->high = read_u32(reader);
}

// A path longer than the file calls take is reported before anything is made
// for it. Reading stops at its first byte too many: the run ends all the same.
void check_path_length(const byte_string* full_path) {
  if (full_path->length > longest_full_path) report_path_too_long(text_c_str(full_path));
}

// Plain form: the bytes up to a zero. Prefix form: 0x2A, N, then the first
// N+2 bytes of the previous name (all of it when shorter) and the rest.
void read_name(archive_reader* reader, const char* destination_folder, entry_record* record) {
  byte_string* name = &record->previous_name;
  byte_string* full_path = &record->full_path;
  uint8_t byte = read_archive_byte(reader);
  if (byte == prefix_mark) {
    int32_t keep = read_archive_byte(reader) + prefix_count_bias;
    if (keep < name->length) text_truncate(name, keep);
    byte = read_archive_byte(reader);
  } else {
    text_clear(name);
  }
  text_assign_c_str(full_path, destination_folder);
  text_append(full_path, text_c_str(name), name->length);
  check_path_length(full_path);
  while (byte != 0) {
    text_append_byte(name, static_cast<char>(byte));
    text_append_byte(full_path, static_cast<char>(byte));
    check_path_length(full_path);
    byte = read_archive_byte(reader);
  }
}

void put_in_file(entry_sink* sink, const uint8_t* bytes, int32_t count) {
  platform_files->write_exact(reinterpret_cast<file_sink*>(sink)->file, bytes, count);
  if (platform_files->io_result() != 0) report_write_failure();
}

}  // namespace

bool read_next_record(archive_reader* reader, const char* destination_folder, entry_record* record) {
  if (reader->end_of_archive) return false;
  read_name(reader, destination_folder, record);
  const char* name = text_c_str(&record->previous_name);
  if (!name_is_safe(name, platform_files->char_next)) report_unsafe_name(name);
  record->is_folder = text_ends_with(&record->full_path, folder_suffix);
  if (!record->is_folder) {
    read_file_time(reader, &record->creation_time);
    read_file_time(reader, &record->last_access_time);
    read_file_time(reader, &record->last_write_time);
    record->expanded_size = static_cast<int32_t>(read_u32(reader));
  }
  return true;
}

int32_t read_entry_data(decoder_state* decoder, const entry_record* record, entry_sink* sink) {
  expand_entry(decoder, record->expanded_size, sink);
  window_flush(decoder);
  return decoded_length(decoder);
}

file_sink file_sink_of(platform_file* file) { return {{put_in_file}, file}; }
