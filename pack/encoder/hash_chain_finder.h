// The lazy parse's finder: the longest match at a position from a hash chain
// of 3-byte hashes, and a 2-byte match from the latest position of the same
// two bytes. Cheaper than the tree of match_finder, and only the longest
// match: what a greedy or lazy parse asks. Its tables (some 0.4 MB) serve
// entry after entry.
//
// Inline, as the lazy parse calls it at every position.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pack/encoder/common_length.h"
#include "pack/encoder/entry_source.h"
#include "pack/encoder/hash_chain.h"
#include "pack/encoder/levels.h"
#include "pack/encoder/lz_token.h"

namespace quorvex::pack {

class hash_chain_finder {
 public:
  struct found {
    uint32_t length = 0;
    uint32_t distance = 0;
  };

  hash_chain_finder() = default;
  hash_chain_finder(const hash_chain_finder&) = delete;
  hash_chain_finder& operator=(const hash_chain_finder&) = delete;

  // Starts an entry seen through `view`, searched as `limits` say.
  void start(const entry_view* view, const lazy_limits& limits) {
    view_ = view;
    size_ = static_cast<size_t>(view->size);
    limits_ = limits;
    limits_.pair_distance = std::min(limits.pair_distance, farthest_match_distance);
    if (origin_.start(size_, triples_.made())) {
      triples_.reset();
      pairs_.reset();
    }
    pair_head_ = 0;
  }

  const uint8_t* bytes_at(size_t pos) const { return view_->at(pos); }

  // Enters `pos` (each position once, in order); returns the latest earlier
  // position of its 3-byte hash, the candidate search() starts from.
  uint32_t insert(size_t pos) {
    const uint8_t* here = bytes_at(pos);
    uint32_t at = origin_.first() + static_cast<uint32_t>(pos);
    if (limits_.pair_distance && pos + 2 <= size_) pair_head_ = pairs_.enter(at, here);
    if (pos + min_hashed_length > size_) return 0;
    return triples_.enter(at, three_bytes_at(here));
  }

  // The longest match at `pos` longer than `better_than` (its length 0 when
  // none): from `candidate` down the chain, or else a 2-byte match near
  // enough.
  found search(size_t pos, uint32_t candidate, uint32_t better_than) const {
    found best;
    best.length = better_than;
    uint32_t reach = static_cast<uint32_t>(std::min<size_t>(longest_match_length, size_ - pos));
    if (reach <= better_than) return {};
    int chain = limits_.chain;
    if (better_than >= limits_.good_length) chain >>= 2;
    const uint8_t* here = bytes_at(pos);
    uint32_t at = origin_.first() + static_cast<uint32_t>(pos);
    while (at - candidate <= farthest_match_distance && chain-- > 0) {
      const uint8_t* there = here - (at - candidate);
      if (there[best.length] == here[best.length] && there[0] == here[0] && there[1] == here[1]) {
        uint32_t length = common_length(here, there, 2, reach);
        if (length > best.length && length >= min_hashed_length) {
          best.length = length;
          best.distance = at - candidate;
          if (length >= limits_.nice_length || length == reach) break;
        }
      }
      uint32_t next = triples_.older(candidate);
      if (next >= candidate) break;  // the slot was reused by a newer position
      candidate = next;
    }
    if (best.length < min_hashed_length && better_than < shortest_match_length &&
        at - pair_head_ <= limits_.pair_distance && reach >= shortest_match_length) {
      best.length = shortest_match_length;
      best.distance = at - pair_head_;
    }
    if (best.length == better_than) return {};
    return best;
  }

 private:
  static constexpr uint32_t min_hashed_length = 3;

  const entry_view* view_ = nullptr;
  size_t size_ = 0;
  lazy_limits limits_ = {};
  entry_origin origin_;
  // A slot per position in reach: a chain is cut where a slot was reused.
  hash_chain<15, farthest_match_distance> triples_;
  pair_heads pairs_;
  uint32_t pair_head_ = 0;  // the latest earlier position of the 2 bytes last entered
};

}  // namespace quorvex::pack
