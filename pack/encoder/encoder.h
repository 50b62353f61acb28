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
#include "pack/encoder/symbol_models.h"

namespace quorvex::pack {

class code_writer;
class lazy_parser;
class round_parse;

// Codes entries one after another at one level, keeping its tables and
// buffers from each to the next: an entry costs the work its bytes take,
// nothing more.
//
// An entry is parsed in segments (segments_of, levels.h). At the cost-based
// levels each segment is first surveyed: a quick lazy parse counts its
// symbols. Then each is parsed, priced from the surveys of all of them
// (running_counts); then the tokens are coded in order (token_coder). A
// segment's survey and parse depend on nothing but the entry's bytes and,
// for the parse, the surveys: they may run on any thread in any order.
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
  // unused high bits of the last zero; an empty entry gives no bytes. The
  // segments one after another on this thread.
  void encode(entry_source& source, const coded_sink& out);

  // Adds the counts of the quick parse of segment `segment` of the entry
  // `source` shows to `counts` (zeroed first).
  void survey(entry_source& source, uint64_t segment, symbol_counts& counts);
  using token_sink = std::function<void(const std::vector<lz_token>&)>;
  // The parse of segment `segment`, handed to `take` in order a piece at a
  // time; `running`: the running_counts of the entry's surveys (none at a
  // level without them).
  void parse(entry_source& source, uint64_t segment, const std::vector<symbol_counts>& running,
             const token_sink& take);

 private:
  const level_settings& settings_;
  std::unique_ptr<lazy_parser> lazy_;
  std::unique_ptr<round_parse> round_;
  std::unique_ptr<code_writer> writer_;
  std::vector<lz_token> tokens_;
};

// Whether the segments' parses at `effort` are priced from surveys (the
// cost-based levels do; the lazy one needs none).
bool takes_surveys(level effort);

// About the most memory a thread holds while it parses a segment at
// `effort`: its window, tables and buffers, and the segment's tokens.
size_t parse_memory(level effort);

// The counts before each segment, from the surveys of all of them in order,
// and last the whole entry's.
std::vector<symbol_counts> running_counts(const std::vector<symbol_counts>& surveys);

// Codes the tokens of an entry, handed over in order, with the adaptive codes
// the decoder will step: the coded data a segment's parse makes.
class token_coder {
 public:
  token_coder();
  ~token_coder();
  token_coder(const token_coder&) = delete;
  token_coder& operator=(const token_coder&) = delete;
  // Appends the whole bytes coded so far to `out`.
  void code(const std::vector<lz_token>& tokens, std::vector<uint8_t>& out);
  // After the last tokens: appends the last byte, its unused high bits zero.
  void finish(std::vector<uint8_t>& out);

 private:
  std::unique_ptr<code_writer> writer_;
};

// The coded data of one entry in memory.
std::vector<uint8_t> encode_entry(const uint8_t* data, size_t size, level effort = level::normal);

}  // namespace quorvex::pack
