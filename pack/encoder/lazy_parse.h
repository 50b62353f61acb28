// The lazy parse of an entry into literals and matches: greedy with one step
// of lazy evaluation, over the hash chain finder. The fast level's whole
// parse, and at the others the quick parse whose counts make the cost-based
// parse's first outlook.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/encoder/entry_source.h"
#include "pack/encoder/hash_chain_finder.h"
#include "pack/encoder/levels.h"
#include "pack/encoder/lz_token.h"

namespace quorvex::pack {

// A match is deferred while the next position offers a longer one. Every
// token stays within the data and refers only to bytes before it. The
// finder's tables serve entry after entry.
class lazy_parser {
 public:
  lazy_parser() = default;
  lazy_parser(const lazy_parser&) = delete;
  lazy_parser& operator=(const lazy_parser&) = delete;

  // Starts an entry seen through `view`.
  void start(const entry_view* view, const lazy_limits& limits);
  // Enters the positions before `from` for matches to reach and goes on from
  // there; the view must show them.
  void enter_before(size_t from);
  // Parses on until position `stop` (or the end) is passed, adding the
  // tokens to `tokens`; the view must show up to parse_lookahead bytes after
  // `stop`.
  void parse(size_t stop, std::vector<lz_token>& tokens);
  // The whole parse of the entry `source` shows from `from` on (the
  // positions before it entered for matches to reach), handed to `take` a
  // stride of the source, or `most` bytes, at a time.
  template <typename Take>
  void run(entry_source& source, size_t from, const lazy_limits& limits, std::vector<lz_token>& tokens, Take&& take,
           size_t most = SIZE_MAX) {
    start(&source.view(), limits);
    size_t stride = std::min(source.stride(), most);
    if (from > 0) source.reach(from, stride + parse_lookahead);
    enter_before(from);
    while (!done()) {
      size_t pos = position();
      source.reach(pos, stride + parse_lookahead);
      tokens.clear();
      parse(pos + stride, tokens);
      take(tokens);
    }
  }
  // Where the next token starts; the entry's size once all are out.
  size_t position() const { return done_ ? size_ : pos_; }
  bool done() const { return done_; }

 private:
  hash_chain_finder finder_;
  size_t size_ = 0;
  uint32_t lazy_length_ = 0;
  // Where the parse stands between calls.
  size_t pos_ = 0;
  hash_chain_finder::found deferred_;  // the match found at pos_ - 1, not yet taken
  bool literal_pending_ = false;
  bool done_ = false;
};

}  // namespace quorvex::pack
