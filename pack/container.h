// Writing the archive container: the header and the block stream.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/crc16.h"
#include "archive/format.h"

namespace quorvex::pack {

// CRC-16/UMTS (polynomial 0x8005, initial 0, no reflection, no final XOR),
// the extractor's own.
inline uint16_t crc16(const uint8_t* bytes, size_t count) {
  return crc16_of(bytes, static_cast<int32_t>(count));
}
inline uint16_t crc16(const std::string& text) {
  return crc16(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

struct header_fields {
  std::string comment;        // code page 932, no zero byte
  std::string launch_target;  // code page 932, no zero byte; empty: none
  uint8_t protection_byte = 0;  // 0: not protected; bit 0: mask while typed
  std::string password;       // code page 932; required when protected
};

// The check word that proves a password: its CRC-16 masked by the
// protection byte in both halves.
uint16_t check_word_of(const std::string& password, uint8_t protection_byte);

// The block stream, made as the payload comes: blocks of 4096 data bytes,
// each followed by the CRC-16 of its plain bytes, high byte first; the data
// bytes scrambled with `password` (empty: not scrambled), the key running
// across blocks. Handed on in stretches of whole blocks: memory stays
// bounded whatever the size of the payload.
class block_stream_writer {
 public:
  using stream_sink = std::function<void(const std::vector<uint8_t>& stream_bytes)>;
  block_stream_writer(const std::string& password, stream_sink out);
  void add(const uint8_t* bytes, size_t count);
  void add(const std::vector<uint8_t>& bytes) { add(bytes.data(), bytes.size()); }
  // Closes the last block (shorter than 4096 unless the payload fills it)
  // and hands on the rest; call once, at the end.
  void finish();
  uint64_t payload_size() const { return payload_size_; }

 private:
  void close_block();

  std::string password_;
  size_t key_ = 0;
  stream_sink out_;
  std::vector<uint8_t> block_;    // the plain bytes of the block at hand
  std::vector<uint8_t> pending_;  // blocks made, not yet handed on
  uint64_t payload_size_ = 0;
};

// The header from total_size to the check word. `stream_size` is the size of
// the block stream that follows it, for total_size. The maker has refused
// what would break the format: internal_fault for a text with a zero byte, a
// protected header without a password, or a file of 2^31 bytes or more.
std::vector<uint8_t> make_header(const header_fields& header, size_t stream_size);

}  // namespace quorvex::pack
