// The parse of an entry into literals and matches, independent of how they
// are coded, so that another parse (a cost-based one) can take its place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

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
// refers only to bytes before it.
std::vector<lz_token> parse_lazy(const uint8_t* data, size_t size, const parse_limits& limits);

}  // namespace quorvex::pack
