// The archive format's facts, for the reader (archive/, extract/, app/) and
// the writer (pack/) alike.
//
//   offset 25600: total_size (u32 LE), comment\0, launch_target\0,
//                 protection_byte, [check_word (u16 LE) when protected],
//                 blocks: 4096 data bytes + CRC-16 (big-endian) each; the
//                 last block holds 1 to 4096 data bytes.
//
// The data bytes of the blocks, joined, are the payload: entry records back
// to back, each file's coded data (decoder/coded_data.h) right behind its
// record.
//
//   name:  plain form   the bytes, 0x00 (first byte never 0x2A)
//          prefix form  0x2A, N, the rest, 0x00: the first N+2 bytes of the
//                       previous name (all of it when shorter), then the rest
//   a name ending in "\." (or the name ".") is a folder and ends there;
//   a file goes on with three FILETIMEs (u32 LE low, u32 LE high each:
//   creation, last access, last write), the expanded size (u32 LE) and,
//   unless that is 0, the coded data.
#pragma once
#include <stdint.h>

// Bytes of the program image in front of the archive.
constexpr int32_t stub_size = 25600;

constexpr int32_t total_size_bytes = 4;
constexpr int32_t check_word_bytes = 2;

constexpr int32_t block_data_size = 4096;  // data bytes of every block but the last
constexpr int32_t block_crc_size = 2;
constexpr int32_t block_read_size = block_data_size + block_crc_size;
static_assert((block_data_size & (block_data_size - 1)) == 0, "offsets in a block are taken with a mask");

// The whole file, and every file in it, stays below 2^31 bytes: the extractor
// takes total_size, the expanded size and every position as signed 32-bit
// numbers.
constexpr int64_t size_limit = int64_t{1} << 31;

// The header's bytes for texts of these lengths (their zero bytes not counted).
constexpr int64_t header_size(int64_t comment_length, int64_t launch_target_length, bool is_protected) {
  return total_size_bytes + comment_length + 1 + launch_target_length + 1 + 1 + (is_protected ? check_word_bytes : 0);
}

// The block stream's bytes for a payload of this many bytes.
constexpr int64_t block_stream_size(int64_t payload_size) {
  return payload_size + (payload_size + block_data_size - 1) / block_data_size * block_crc_size;
}

// Entry names.
constexpr uint8_t prefix_mark = 0x2A;
// The count byte N of the prefix form takes N + prefix_count_bias bytes.
constexpr int32_t prefix_count_bias = 2;
constexpr int32_t longest_prefix = 255 + prefix_count_bias;
// What a folder entry's name ends in.
constexpr char folder_suffix[] = "\\.";

// The longest full path (destination folder and name) the ANSI file calls
// take: MAX_PATH less the terminating zero.
constexpr int32_t longest_full_path = 259;
