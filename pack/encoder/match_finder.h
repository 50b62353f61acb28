// The matches a cost-based parse weighs at a position: for every length the
// nearest distance, from a binary tree over the history sorted by the bytes
// that follow each position (one walk from the root meets the candidates in
// order of increasing common length), and besides, from a hash chain, other
// distances whose codes may be cheaper. A distance code covers 16 distances,
// so one candidate per code is kept: the longest.
//
// Without the tree (a depth of 0) the hash chain alone gives the matches:
// nearest first, each one longer than all before it. It finds fewer long
// matches far back, and takes a fraction of the tree's time, which keeps
// up the tree at every position, searched or not.
//
// The tables (some 1.3 MB) are made once and serve entry after entry: the
// positions they hold count on across entries, each entry starting beyond
// the reach of the one before, so that nothing needs clearing in between.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/encoder/entry_source.h"
#include "pack/encoder/hash_chain.h"
#include "pack/encoder/lz_token.h"

namespace quorvex::pack {

struct match_candidate {
  uint16_t length;
  uint16_t distance;
};

// Enough room for the candidates of one position: the tree's have lengths
// that keep growing (2 to 4352), the chain's have codes of their own (512).
constexpr size_t most_candidates = longest_match_length;

class match_finder {
 public:
  match_finder();
  match_finder(const match_finder&) = delete;
  match_finder& operator=(const match_finder&) = delete;

  // Starts an entry, seen through `view` (which must show each position
  // and what follows it when it is entered). `nice_length`: a match this
  // long ends the search (and is not extended); `depth`: tree nodes looked
  // at per position; `chain`: positions of the hash chain looked at for
  // other distances (0: none), or with a depth of 0, for the matches.
  void start(const entry_view* view, uint32_t nice_length, int depth, int chain);

  // Enters `pos` (each position once, in order) and writes to `out` the
  // matches that reach back from it, at most one per distance code, sorted
  // by length and, for equal lengths, nearest last: the last is the longest.
  size_t find(size_t pos, match_candidate* out);

  // Enters `pos` without looking for matches.
  void skip(size_t pos);

 private:
  // Enters `at` in the chain of its 4 bytes, which is also the root of its
  // tree; returns the position entered there before it.
  uint32_t enter_quad(uint32_t at);
  size_t walk(uint32_t at, match_candidate* out, uint32_t longest);
  size_t chain_walk(uint32_t at, match_candidate* out, uint32_t longest);
  size_t add_chain_candidates(uint32_t at, match_candidate* out, size_t count);
  // The bytes from position `at` on, and how many the entry has.
  const uint8_t* bytes_at(uint32_t at) const { return view_->at(at - origin_.first()); }
  uint32_t left_at(uint32_t at) const { return static_cast<uint32_t>(view_->size - (at - origin_.first())); }

  // Twice the reach: a slot is reused only after its position is out of reach.
  static constexpr uint32_t slots = 2 * farthest_match_distance;
  static constexpr uint32_t slot_mask = slots - 1;
  static constexpr int hash_bits = 16;

  const entry_view* view_ = nullptr;
  uint32_t nice_length_ = 0;
  int depth_ = 0;
  int chain_ = 0;
  entry_origin origin_;
  pair_heads pairs_;
  hash_chain<hash_bits, slots> triples_;
  // By the hash of 4 bytes: the head is the root of the position's tree; the
  // chain is the one searched for other distances.
  hash_chain<hash_bits, slots> quads_;
  std::vector<uint32_t> children_;     // smaller, larger: two per slot
  std::vector<uint16_t> code_entry_;  // per distance code: 1 + its index in the output, while one position is searched
};

}  // namespace quorvex::pack
