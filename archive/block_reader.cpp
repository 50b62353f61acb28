// The block stream reader: one platform read per 4098-byte block, verified and
// de-scrambled in place before any of its bytes is handed out.
#include "archive/archive.h"
#include "platform/failure_exits.h"

// XORs the data bytes with the password, which runs on across blocks.
static void descramble(archive_reader* reader, uint8_t* data, int32_t count) {
  const uint8_t* key = reinterpret_cast<const uint8_t*>(reader->password.bytes);
  int32_t key_length = reader->password.length;
  int32_t position = reader->archive_stream.key_position;
  for (int32_t i = 0; i < count; ++i) {
    data[i] ^= key[position - 1];
    position = position == key_length ? 1 : position + 1;
  }
  reader->archive_stream.key_position = position;
}

static void read_next_block(archive_reader* reader) {
  archive_stream_state& s = reader->archive_stream;
  int32_t wanted = s.file_bytes_left < block_read_size ? s.file_bytes_left : block_read_size;
  int32_t count = platform_files->read_counted(&reader->archive_file, s.block_buffer, wanted);
  // A read that fails outright ends the run like a stream that ran out.
  if (count < 0 || platform_files->io_result() != 0) report_read_failure();
  s.file_bytes_left -= count;
  s.block_length = count;
  int32_t data_count = count - block_crc_size;
  if (reader->archive_protected && data_count > 0) descramble(reader, s.block_buffer, data_count);
  // The data bytes, then the stored CRC high byte first, leave the register
  // at zero exactly when the block is sound.
  if (crc16_run(0, s.block_buffer, count) != 0) report_damaged_archive();
  s.block_length = data_count;
}

uint8_t read_archive_byte(archive_reader* reader) {
  archive_stream_state& s = reader->archive_stream;
  int32_t offset = s.stream_position & (block_data_size - 1);
  if (offset == 0) read_next_block(reader);
  if (offset >= s.block_length) report_read_failure();
  if (offset == s.block_length - 1 && s.file_bytes_left == 0) reader->end_of_archive = 1;
  ++s.stream_position;
  return s.block_buffer[offset];
}
