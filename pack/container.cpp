/*
 * Builds the archive container: the header, which holds the total size, the comment, the launch
 * target, the protection byte and an optional check word, and the block stream. The writer's add
 * may be called any number of times and finish once after that. Blocks are cut, given a CRC,
 * scrambled and gathered in pending_ until a stretch is large enough to hand to the sink.
 */
#include "pack/container.h"

#include <algorithm>

#include "pack/little_endian.h"
#include "pack/maker_errors.h"

namespace quorvex::pack {

uint16_t check_word_of(const std::string& password, uint8_t protection_byte) {
  // Multiplying by 257 puts the protection byte in both halves, so 0x01 becomes 0x0101 and flips
  // bit 0 of each byte of the CRC.
  return static_cast<uint16_t>(crc16(password) ^ (protection_byte * 257u));
}

namespace {

constexpr size_t block_bytes = static_cast<size_t>(block_data_size);
// Blocks handed on together.
constexpr size_t stream_stretch = size_t{256} << 10;

}  // namespace

block_stream_writer::block_stream_writer(const std::string& password, stream_sink out)
    : password_(password), out_(std::move(out)) {
  block_.reserve(block_bytes);
}

void block_stream_writer::add(const uint8_t* bytes, size_t count) {
  payload_size_ += count;
  while (count > 0) {
    // Each step takes only the room left in the block, so one call may close several blocks: 10000
    // bytes into an empty block close two and leave 1808.
    size_t taken = std::min(count, block_bytes - block_.size());
    block_.insert(block_.end(), bytes, bytes + taken);
    bytes += taken;
    count -= taken;
    if (block_.size() == block_bytes) close_block();
  }
}

void block_stream_writer::close_block() {
  // The CRC is taken before scrambling, over the plain bytes.
  uint16_t crc = crc16(block_.data(), block_.size());
  if (!password_.empty()) {
    for (uint8_t& byte : block_) {
      byte ^= static_cast<uint8_t>(password_[key_]);
      // key_ carries on across blocks and calls, so the key runs on from where the last block
      // stopped.
      key_ = (key_ + 1) % password_.size();
    }
  }
  pending_.insert(pending_.end(), block_.begin(), block_.end());
  pending_.push_back(static_cast<uint8_t>(crc >> 8));
  pending_.push_back(static_cast<uint8_t>(crc & 0xFF));
  block_.clear();
  // Only whole blocks with their CRC are ever in pending_, so every stretch handed on ends at a
  // block boundary.
  if (pending_.size() >= stream_stretch) {
    out_(pending_);
    pending_.clear();
  }
}

void block_stream_writer::finish() {
  // An empty payload closes no block, and if nothing is pending the sink is never called.
  if (!block_.empty()) close_block();
  if (!pending_.empty()) out_(pending_);
  pending_.clear();
}

namespace {

void check_text(const std::string& text, const char* what) {
  if (text.find('\0') != std::string::npos) throw internal_fault(std::string(what) + " holds a zero byte");
}

}  // namespace

std::vector<uint8_t> make_header(const header_fields& header, size_t stream_size) {
  check_text(header.comment, "the comment");
  check_text(header.launch_target, "the launch target");
  bool is_protected = header.protection_byte != 0;
  if (is_protected && header.password.empty()) throw internal_fault("a protected archive needs a password");
  // The total counts the stub, the header and the stream, and must stay below size_limit.
  int64_t total = stub_size +
                  header_size(static_cast<int64_t>(header.comment.size()),
                              static_cast<int64_t>(header.launch_target.size()), is_protected) +
                  static_cast<int64_t>(stream_size);
  if (total >= size_limit) throw internal_fault("the archive would pass the size limit");

  std::vector<uint8_t> out;
  put_le(out, static_cast<uint64_t>(total), total_size_bytes);
  out.insert(out.end(), header.comment.begin(), header.comment.end());
  out.push_back(0);
  out.insert(out.end(), header.launch_target.begin(), header.launch_target.end());
  out.push_back(0);
  out.push_back(header.protection_byte);
  if (is_protected) put_le(out, check_word_of(header.password, header.protection_byte), check_word_bytes);
  return out;
}

}  // namespace quorvex::pack
