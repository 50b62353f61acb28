// The parse of an entry into literals and matches, independent of how they
// are coded, so that another parse (a cost-based one) can take its place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/entry_window.h"
#include "pack/lz_token.h"

namespace quorvex::pack {

// How hard the hash-chain search tries.
struct parse_limits {
  int chain;             // candidates looked at per position
  uint32_t good_length;  // a match this long already: look at a quarter of them
  uint32_t lazy_length;  // a match this long is taken without trying the next position
  uint32_t nice_length;  // a match this long ends the search
  uint32_t pair_distance;  // farthest distance of a 2-byte match; 0: none
};

// Greedy with one step of lazy evaluation: a match is deferred while the
// next position offers a longer one. Every token stays within the data and
// refers only to bytes before it. The tables (some 0.4 MB) serve entry after
// entry, as the match finder's do.
class lazy_parser {
 public:
  lazy_parser();
  lazy_parser(const lazy_parser&) = delete;
  lazy_parser& operator=(const lazy_parser&) = delete;

  // Starts an entry seen through `view`.
  void start(const entry_view* view, const parse_limits& limits);
  // Parses on until position `stop` (or the end) is passed, adding the
  // tokens to `tokens`; the view must show up to parse_lookahead bytes after
  // `stop`.
  void parse(size_t stop, std::vector<lz_token>& tokens);
  // Where the next token starts; the entry's size once all are out.
  size_t position() const { return done_ ? size_ : pos_; }
  bool done() const { return done_; }

 private:
  struct found {
    uint32_t length = 0;
    uint32_t distance = 0;
  };

  const uint8_t* bytes_at(size_t pos) const { return view_->at(pos); }
  uint32_t insert(size_t pos);
  found search(size_t pos, uint32_t candidate, uint32_t better_than) const;

  const entry_view* view_ = nullptr;
  size_t size_ = 0;
  parse_limits limits_ = {};
  uint32_t origin_ = 0;  // positions count on across entries, as in the match finder
  uint32_t next_origin_ = 0;
  std::vector<uint32_t> head_;
  std::vector<uint32_t> chain_;
  std::vector<uint32_t> last_pair_;
  uint32_t pair_head_ = 0;
  // Where the parse stands between calls.
  size_t pos_ = 0;
  found deferred_;  // the match found at pos_ - 1, not yet taken
  bool literal_pending_ = false;
  bool done_ = false;
};

// The whole parse of an entry in memory.
std::vector<lz_token> parse_lazy(const uint8_t* data, size_t size, const parse_limits& limits);

}  // namespace quorvex::pack
