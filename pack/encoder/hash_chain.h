// The hash the finders enter positions by, and the tables they keep with it:
// for each hash value the latest position, and for each position still in
// reach the one before it with the same hash.
//
// Positions count on from entry to entry, each entry starting beyond the
// reach of the one before, so that nothing needs clearing in between; a
// table entry older than the reach is as good as none, and 0 stands for none.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/encoder/lz_token.h"

namespace quorvex::pack {

// Knuth's multiplicative hash: 2^32 divided by the golden ratio, so that the
// top bits of the product depend on every bit of the key.
constexpr uint32_t hash_multiplier = 2654435761u;

template <int bits>
inline uint32_t hash_of(uint32_t key) {
  return (key * hash_multiplier) >> (32 - bits);
}

inline uint32_t two_bytes_at(const uint8_t* here) { return here[0] | here[1] << 8; }
inline uint32_t three_bytes_at(const uint8_t* here) { return here[0] | here[1] << 8 | here[2] << 16; }

// The latest position of each hash of a key, and per slot (a position modulo
// `slots`) the one entered before it with the same hash.
template <int hash_bits, uint32_t slots>
class hash_chain {
  static_assert((slots & (slots - 1)) == 0, "slots are taken modulo a power of 2");

 public:
  // Every head back to none. The slots are written before they are read.
  void reset() {
    head_.assign(size_t{1} << hash_bits, 0);
    older_.resize(slots);
  }
  bool made() const { return !head_.empty(); }

  // Enters `at` as the latest of its key's hash; returns the one before.
  uint32_t enter(uint32_t at, uint32_t key) {
    uint32_t& head = head_[hash_of<hash_bits>(key)];
    uint32_t previous = head;
    older_[at & (slots - 1)] = previous;
    head = at;
    return previous;
  }
  // The position entered before `at` with the same hash (while `at` keeps
  // its slot).
  uint32_t older(uint32_t at) const { return older_[at & (slots - 1)]; }

 private:
  std::vector<uint32_t> head_;
  std::vector<uint32_t> older_;
};

// The latest position of each 2-byte value: no hash, every value its own.
class pair_heads {
 public:
  void reset() { head_.assign(size_t{1} << 16, 0); }
  // Enters `at`, whose bytes are at `here`; returns the latest before it.
  uint32_t enter(uint32_t at, const uint8_t* here) {
    uint32_t& head = head_[two_bytes_at(here)];
    uint32_t previous = head;
    head = at;
    return previous;
  }

 private:
  std::vector<uint32_t> head_;
};

// Where an entry's positions start. Each starts beyond the reach of position
// 0 of the one before, which stands for none.
class entry_origin {
 public:
  // Starts an entry of `size` bytes. True when the tables must be made or
  // cleared first: they are not made yet, or the positions would run out.
  bool start(uint64_t size, bool tables_made) {
    bool clear = !tables_made || next_ + size + beyond_reach > UINT32_MAX;
    if (clear) next_ = beyond_reach;
    first_ = next_;
    next_ = static_cast<uint32_t>(first_ + size + beyond_reach);
    return clear;
  }
  // The position of the entry's byte 0.
  uint32_t first() const { return first_; }

 private:
  static constexpr uint32_t beyond_reach = farthest_match_distance + 1;
  uint32_t first_ = 0;
  uint32_t next_ = 0;
};

}  // namespace quorvex::pack
