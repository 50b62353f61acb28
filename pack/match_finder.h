// The matches a cost-based parse weighs at a position: for every length the
// nearest distance, from a binary tree over the history sorted by the bytes
// that follow each position (one walk from the root meets the candidates in
// order of increasing common length), and besides, from a hash chain, other
// distances whose codes may be cheaper. A distance code covers 16 distances,
// so one candidate per code is kept: the longest.
//
// The tables (some 1.3 MB) are made once and serve entry after entry: the
// positions they hold count on across entries, each entry starting beyond
// the reach of the one before, so that nothing needs clearing in between.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/entry_window.h"
#include "pack/lz_token.h"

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
  // An entry in memory, for the settings below.
  match_finder(const uint8_t* data, size_t size, uint32_t nice_length, int depth, int chain);
  match_finder(const match_finder&) = delete;
  match_finder& operator=(const match_finder&) = delete;

  // Starts an entry, seen through `view` (which must show each position
  // and what follows it when it is entered). `nice_length`: a match this
  // long ends the search (and is not extended); `depth`: tree nodes looked
  // at per position; `chain`: positions of the hash chain looked at for
  // other distances (0: none).
  void start(const entry_view* view, uint32_t nice_length, int depth, int chain);

  // Enters `pos` (each position once, in order) and writes to `out` the
  // matches that reach back from it, at most one per distance code, sorted
  // by length and, for equal lengths, nearest last: the last is the longest.
  size_t find(size_t pos, match_candidate* out);

  // Enters `pos` without looking for matches.
  void skip(size_t pos);

 private:
  size_t walk(uint32_t at, match_candidate* out, uint32_t longest);
  size_t add_chain_candidates(uint32_t at, match_candidate* out, size_t count);
  // Enters `at` as the latest of its 3-byte hash; returns the one before.
  uint32_t enter_triple(uint32_t at);
  // The bytes from position `at` on, and how many the entry has.
  const uint8_t* bytes_at(uint32_t at) const { return view_->at(at - origin_); }
  uint32_t left_at(uint32_t at) const { return static_cast<uint32_t>(view_->size - (at - origin_)); }

  const entry_view* view_ = nullptr;
  entry_view own_view_;  // of an entry given in memory
  uint32_t nice_length_ = 0;
  int depth_ = 0;
  int chain_ = 0;
  // Positions count on from entry to entry: `origin_` is the first of this
  // one. A table entry older than the reach is as good as none.
  uint32_t origin_ = 0;
  uint32_t next_origin_ = 0;
  std::vector<uint32_t> pair_head_;    // latest position of each 2-byte value
  std::vector<uint32_t> triple_head_;  // latest position of each 3-byte hash
  std::vector<uint32_t> triple_older_; // the previous position of the same 3-byte hash, per slot
  std::vector<uint32_t> tree_head_;    // latest position of each 3-byte hash: root of its tree
  std::vector<uint32_t> children_;     // smaller, larger: two per history slot
  std::vector<uint32_t> older_;        // the previous position of the same hash, per slot
  std::vector<uint16_t> code_entry_;  // per distance code: 1 + its index in the output, while one position is searched
};

}  // namespace quorvex::pack
