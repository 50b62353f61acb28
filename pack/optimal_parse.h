// A parse that minimises the coded size: a shortest path over the positions
// of the data, where a literal or a match costs the bits of its codes. The
// codes adapt to the parse itself, so each piece of the data is priced by
// the trees it will meet (those of a greedy parse of it while the trees still
// change quickly), blended with what each symbol costs over the whole entry
// (the outlook, from the counts of a quick lazy parse). Or the whole entry is
// parsed in rounds, each priced by what the symbols of the round before cost
// over the entry, and the smallest kept.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/lz_parse.h"

namespace quorvex::pack {

struct optimal_limits {
  uint32_t nice_length;  // a match this long is taken without weighing the bytes it covers
  int depth;             // tree nodes looked at per position
  int chain;             // hash chain positions looked at per position for cheaper distances
  // Bytes parsed together (up to 1 MiB). The levels take 64 KiB; a piece of
  // a byte makes every symbol count a piece's start, rebuild points included.
  size_t piece;
  // 0: one parse, priced by the trees in force blended with the outlook.
  // More: that many whole parses priced by the outlook alone, each outlook
  // taken from the counts of the parse before (with a share of the code
  // lengths those counts give, which the rounds vary); the smallest in bits
  // is kept.
  int rounds = 0;
};

std::vector<lz_token> parse_optimal(const uint8_t* data, size_t size, const optimal_limits& limits);

}  // namespace quorvex::pack
