// The archive's entries, one after the other: the reader interface of the
// core, in the manner of libarchive's archive_read_next_header and
// archive_read_data. Open the archive (archive/archive.h: open_archive,
// check_password), then for each entry read_next_record and, for a file,
// read_entry_data (into a sink, or into none to skip it: the next record
// follows its data), and close_archive after the last.
//
//   archive_reader reader = {};          // zeroed
//   decoder_state* decoder = ...;        // zeroed; about 84 KB
//   entry_record record = {};
//   open_archive(&reader, path);  check_password(&reader);
//   decoder_attach(decoder, &reader, &cancel);
//   while (read_next_record(&reader, ".\\", &record))
//     if (!record.is_folder) read_entry_data(decoder, &record, sink);
//   close_archive(&reader);
//
// Every failure (a damaged block, a stream that ends early, an unsafe name,
// a path too long) ends the run through platform/failure_exits.h, before
// anything is handed out for that record.
#pragma once
#include <stdint.h>

#include "archive/archive.h"
#include "decoder/decoder.h"
#include "platform/byte_string.h"
#include "platform/filetime.h"

// One folder or file of the archive.
struct entry_record {
  // The name as the archive holds it, once the prefix form is resolved: code
  // page 932, backslashes; a folder's ends in "\.". The next record's prefix
  // form starts from it.
  byte_string previous_name;
  // The destination folder followed by that name.
  byte_string full_path;
  bool is_folder;
  // A file's fixed fields (a folder stores none).
  file_time creation_time;
  file_time last_access_time;
  file_time last_write_time;
  int32_t expanded_size;
};

// Reads the next record into `record`, whose previous name it starts from;
// false, with nothing read, when the archive has no more. The name is
// checked (extract/name_check.h) and the full path (`destination_folder`, a
// folder text, then the name) held to the length the file calls take, byte
// by byte as it is read.
bool read_next_record(archive_reader* reader, const char* destination_folder, entry_record* record);

// Decodes a file record's data into `sink` (null: nowhere), window_flush
// included; returns the bytes it decoded to (decoded_length).
int32_t read_entry_data(decoder_state* decoder, const entry_record* record, entry_sink* sink);

// A sink that writes to a file of the file layer; a failing write ends the
// run as a write failure.
struct file_sink {
  entry_sink sink;
  platform_file* file;
};
file_sink file_sink_of(platform_file* file);
