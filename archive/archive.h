// The archive appended to the program image (archive/format.h), read through
// one archive_reader: its header, the block stream with its CRC-16 check and
// de-scrambling, and the password check. Entry records are read on top of it
// (extract/entry_reader.h); the decoder takes its bits from it through
// archive_input.
//
// A reader is plain data that the caller owns (the stub keeps one static
// instance): zero it before open_archive. Every failure ends the run through
// platform/failure_exits.h, which closes the archive.
#pragma once
#include <stdint.h>

#include "archive/crc16.h"
#include "archive/format.h"
#include "platform/byte_string.h"
#include "platform/platform.h"

// The block stream's reading state: the block being handed out and how far.
struct archive_stream_state {
  uint8_t block_buffer[block_read_size];
  // Bytes the last block read returned, then, once verified, its data bytes
  // (-2 to 4096).
  int32_t block_length;
  // Payload bytes handed out so far; the next byte's offset in its block is
  // stream_position mod 4096.
  int32_t stream_position;
  // Number (from 1) of the next password byte to apply.
  int32_t key_position;
  // Bytes of the file not read yet, up to total_size: the archive ends there
  // even when a signature follows it.
  int32_t file_bytes_left;
};

struct archive_reader {
  // The program's own file (or the file the tool names), read front to back
  // once, from open_archive to close_archive.
  platform_file archive_file;
  archive_stream_state archive_stream;
  // Set with the last payload byte of the block stream.
  uint8_t end_of_archive;

  // The header's fields.
  int32_t total_size;
  byte_string launch_target;
  uint8_t archive_protected;
  uint16_t expected_check;
  // The scrambling key, set by check_password; never empty when protected.
  byte_string password;
};

// Opens `own_path` and reads the archive header: the comment goes to the
// front (show_comment), the launch target and the protection are kept.
// Returns true for a bare stub (exactly 25600 bytes: no archive), false when
// the archive is ready for its entries. Every other outcome ends the process.
bool open_archive(archive_reader* reader, const char* own_path);
// True when the typed password may unlock the archive (always, when it is not
// protected); keeps it as the key. Shows the wrong-password message otherwise.
bool check_password(archive_reader* reader);
// Closes the archive after its last entry; a failing close is a read failure.
void close_archive(archive_reader* reader);

// Header readers, straight from archive_file at its current position.
void read_header_text(archive_reader* reader, byte_string* out);
void load_comment(archive_reader* reader);
void read_protection(archive_reader* reader);

// Reads, verifies and de-scrambles a new block when the stream stands at a
// block boundary, then hands out the next payload byte. Never returns on a
// damaged or exhausted stream.
uint8_t read_archive_byte(archive_reader* reader);

// The same byte as read_archive_byte, inline while the next byte lies inside
// the current block and is not its last data byte.
inline uint8_t next_archive_byte(archive_reader* reader) {
  archive_stream_state& s = reader->archive_stream;
  int32_t offset = s.stream_position & (block_data_size - 1);
  if (offset != 0 && offset < s.block_length - 1) {
    ++s.stream_position;
    return s.block_buffer[offset];
  }
  return read_archive_byte(reader);
}

// Payload bytes handed out so far.
inline int32_t archive_payload_position(const archive_reader* reader) {
  return reader->archive_stream.stream_position;
}

// The bytes of the current block that can be taken without a block read or
// the end-of-archive test, for a consumer that reads ahead (the decoder's hot
// loop): block[next] up to, not including, block[end], the block's last data
// byte. `next` is 0 where the next byte needs a block read; `end` may lie
// before `next`.
struct archive_input {
  const uint8_t* block;
  int32_t next;
  int32_t end;
};

inline archive_input archive_input_of(const archive_reader* reader) {
  const archive_stream_state& s = reader->archive_stream;
  return {s.block_buffer, s.stream_position & (block_data_size - 1), s.block_length - 1};
}

// The bytes of the window up to, not including, block[next] have been
// taken: the stream goes on there, as if each had come from
// read_archive_byte.
inline void archive_input_taken(archive_reader* reader, int32_t next) {
  archive_stream_state& s = reader->archive_stream;
  s.stream_position = (s.stream_position & ~(block_data_size - 1)) + next;
}
