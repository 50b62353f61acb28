#include "pack/container.h"

#include <algorithm>
#include <stdexcept>

namespace quorvex::pack {

uint16_t check_word_of(const std::string& password, uint8_t protection_byte) {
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
    size_t taken = std::min(count, block_bytes - block_.size());
    block_.insert(block_.end(), bytes, bytes + taken);
    bytes += taken;
    count -= taken;
    if (block_.size() == block_bytes) close_block();
  }
}

void block_stream_writer::close_block() {
  uint16_t crc = crc16(block_.data(), block_.size());
  if (!password_.empty()) {
    for (uint8_t& byte : block_) {
      byte ^= static_cast<uint8_t>(password_[key_]);
      key_ = (key_ + 1) % password_.size();
    }
  }
  pending_.insert(pending_.end(), block_.begin(), block_.end());
  pending_.push_back(static_cast<uint8_t>(crc >> 8));
  pending_.push_back(static_cast<uint8_t>(crc & 0xFF));
  block_.clear();
  if (pending_.size() >= stream_stretch) {
    out_(pending_);
    pending_.clear();
  }
}

void block_stream_writer::finish() {
  if (!block_.empty()) close_block();
  if (!pending_.empty()) out_(pending_);
  pending_.clear();
}

std::vector<uint8_t> make_block_stream(const std::vector<uint8_t>& payload, const std::string& password) {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(block_stream_size(static_cast<int64_t>(payload.size()))));
  block_stream_writer writer(password, [&](const std::vector<uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
  });
  writer.add(payload);
  writer.finish();
  return out;
}

static void check_text(const std::string& text, const char* what) {
  if (text.find('\0') != std::string::npos) throw std::invalid_argument(std::string(what) + " holds a zero byte");
}

std::vector<uint8_t> make_header(const header_fields& header, size_t stream_size) {
  check_text(header.comment, "the comment");
  check_text(header.launch_target, "the launch target");
  bool is_protected = header.protection_byte != 0;
  if (is_protected && header.password.empty()) throw std::invalid_argument("a protected archive needs a password");
  int64_t total = stub_size +
                  header_size(static_cast<int64_t>(header.comment.size()),
                              static_cast<int64_t>(header.launch_target.size()), is_protected) +
                  static_cast<int64_t>(stream_size);
  if (total >= size_limit) throw std::invalid_argument("the archive would be 2 GiB or larger");

  std::vector<uint8_t> out;
  for (int i = 0; i < total_size_bytes; ++i) out.push_back(static_cast<uint8_t>(total >> (8 * i)));
  out.insert(out.end(), header.comment.begin(), header.comment.end());
  out.push_back(0);
  out.insert(out.end(), header.launch_target.begin(), header.launch_target.end());
  out.push_back(0);
  out.push_back(header.protection_byte);
  if (is_protected) {
    uint16_t check = check_word_of(header.password, header.protection_byte);
    out.push_back(static_cast<uint8_t>(check & 0xFF));
    out.push_back(static_cast<uint8_t>(check >> 8));
  }
  return out;
}

std::vector<uint8_t> make_archive_file(const std::vector<uint8_t>& stub_image, const header_fields& header,
                                       const std::vector<uint8_t>& payload) {
  if (stub_image.size() != static_cast<size_t>(stub_size)) throw std::invalid_argument("the stub must be exactly 25600 bytes");
  std::vector<uint8_t> blocks = make_block_stream(payload, header.protection_byte ? header.password : std::string());
  std::vector<uint8_t> head = make_header(header, blocks.size());
  std::vector<uint8_t> out;
  out.reserve(stub_image.size() + head.size() + blocks.size());
  out.insert(out.end(), stub_image.begin(), stub_image.end());
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), blocks.begin(), blocks.end());
  return out;
}

}  // namespace quorvex::pack
