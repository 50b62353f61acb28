// The encoder: the exact mirror of the extractor's decoder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pack/code_writer.h"
#include "pack/entry_window.h"
#include "pack/lz_parse.h"

namespace quorvex::pack {

enum class level { fast, normal, max };

class optimal_parse;

// Codes entries one after another at one level, keeping its tables and
// buffers from each to the next: an entry costs the work its bytes take,
// nothing more.
class entry_encoder {
 public:
  explicit entry_encoder(level effort);
  ~entry_encoder();
  entry_encoder(const entry_encoder&) = delete;
  entry_encoder& operator=(const entry_encoder&) = delete;

  // The capacity of the entry_window that entries read from files need.
  size_t window_capacity() const;

  // Takes coded bytes, in order, as they are made (what it leaves in
  // `bytes` is dropped), with the count of the entry's bytes parsed so far.
  using coded_sink = std::function<void(std::vector<uint8_t>& bytes, uint64_t parsed)>;
  // Codes the entry `window` has open: whole bytes, filled from bit 0, the
  // unused high bits of the last zero; an empty entry gives no bytes.
  void encode(entry_window& window, const coded_sink& out);

 private:
  level effort_;
  std::unique_ptr<lazy_parser> lazy_;
  std::unique_ptr<optimal_parse> optimal_;
  code_writer writer_;
  std::vector<lz_token> tokens_;
};

// The coded data of one entry in memory.
std::vector<uint8_t> encode_entry(const uint8_t* data, size_t size, level effort = level::normal);

}  // namespace quorvex::pack
