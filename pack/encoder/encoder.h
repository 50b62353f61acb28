// The encoder, the exact mirror of the extractor's decoder: an entry's bytes
// in, its coded data out. The maker's one door to it.
//
// Inside: the parses turn the bytes into literals and matches (lz_token):
// the lazy parse over the hash chain finder, or the cost-based parse
// (round_parse, piece by piece in piece_parser) over the tree finder
// (match_finder), priced by parse_prices; the code writer codes them with the
// decoder's own adaptive codes (symbol_models). The levels are in levels.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pack/encoder/entry_source.h"
#include "pack/encoder/levels.h"

namespace quorvex::pack {

class code_writer;
class lazy_parser;
class round_parse;

// Codes entries one after another at one level, keeping its tables and
// buffers from each to the next: an entry costs the work its bytes take,
// nothing more.
class entry_encoder {
 public:
  explicit entry_encoder(level effort);
  ~entry_encoder();
  entry_encoder(const entry_encoder&) = delete;
  entry_encoder& operator=(const entry_encoder&) = delete;

  // The capacity of the window that entries read from files need: what
  // reach() asks of an entry_source beside its stride.
  size_t window_capacity() const;

  // Takes coded bytes, in order, as they are made (what it leaves in
  // `bytes` is dropped), with the count of the entry's bytes parsed so far.
  using coded_sink = std::function<void(std::vector<uint8_t>& bytes, uint64_t parsed)>;
  // Codes the entry `source` shows: whole bytes, filled from bit 0, the
  // unused high bits of the last zero; an empty entry gives no bytes.
  void encode(entry_source& source, const coded_sink& out);

 private:
  const level_settings& settings_;
  std::unique_ptr<lazy_parser> lazy_;
  std::unique_ptr<round_parse> round_;
  std::unique_ptr<code_writer> writer_;
  std::vector<lz_token> tokens_;
};

// The coded data of one entry in memory.
std::vector<uint8_t> encode_entry(const uint8_t* data, size_t size, level effort = level::normal);

}  // namespace quorvex::pack
