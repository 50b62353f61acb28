// The archive appended to the program image (archive/format.h): its header,
// the block stream with its CRC-16 check and de-scrambling, and the password
// check.
#pragma once
#include <stdint.h>

#include "archive/crc16.h"
#include "archive/format.h"
#include "platform/byte_string.h"
#include "platform/platform.h"

// The program's own file, read front to back once.
extern platform_file archive_file;
// Set with the last payload byte of the block stream.
extern uint8_t end_of_archive;

// The one reading state of the block stream.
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

extern archive_stream_state archive_stream;
extern int32_t total_size;
extern byte_string launch_target;
extern uint8_t archive_protected;
extern uint16_t expected_check;
// The scrambling key, set by check_password; never empty when protected.
extern byte_string password;

// Header readers, straight from archive_file at its current position.
void read_header_text(byte_string* out);
void load_comment();
void read_protection();

// Reads, verifies and de-scrambles a new block when the stream stands at a
// block boundary, then hands out the next payload byte. Never returns on a
// damaged or exhausted stream.
uint8_t read_archive_byte();

// The same byte as read_archive_byte, inline while the next byte lies inside
// the current block and is not its last data byte.
inline uint8_t next_archive_byte() {
  int32_t offset = archive_stream.stream_position & (block_data_size - 1);
  if (offset != 0 && offset < archive_stream.block_length - 1) {
    ++archive_stream.stream_position;
    return archive_stream.block_buffer[offset];
  }
  return read_archive_byte();
}

// Plain payload bytes that can be read ahead without any platform call or
// end-of-archive test: the bytes from the next one up to, not including, the
// last data byte of the current block. Consumers that peek must advance
// stream_position by the bytes they take.
inline int32_t bytes_ahead_in_block() {
  int32_t offset = archive_stream.stream_position & (block_data_size - 1);
  if (offset == 0) return 0;
  int32_t ahead = archive_stream.block_length - 1 - offset;
  return ahead > 0 ? ahead : 0;
}

// True when the typed password may unlock the archive (always, when it is not
// protected); sets `password`. Shows the wrong-password message otherwise.
bool check_password();
