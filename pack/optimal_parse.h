// A parse that minimises the coded size: a shortest path over the positions
// of the data, where a literal or a match costs the bits of its codes. The
// codes adapt to the parse itself, so each piece of the data is priced by
// the trees it will meet (those of a greedy parse of it while the trees still
// change quickly), blended with what each symbol costs over the whole entry
// (the outlook, from the counts of a quick lazy parse). Or the entry is
// parsed in rounds, segment by segment, each round priced by what the
// symbols of the round before cost, and the smallest kept.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pack/entry_window.h"
#include "pack/lz_parse.h"
#include "pack/match_finder.h"

namespace quorvex::pack {

struct optimal_limits {
  uint32_t nice_length;  // a match this long is taken without weighing the bytes it covers
  int depth;             // tree nodes looked at per position
  int chain;             // hash chain positions looked at per position for cheaper distances
  // Bytes parsed together (up to 1 MiB). The levels take 64 KiB; a piece of
  // a byte makes every symbol count a piece's start, rebuild points included.
  size_t piece;
  // 0: one parse, priced by the trees in force blended with the outlook.
  // More: that many parses of each segment priced by the outlook alone, each
  // outlook taken from the counts of the parse before (with a share of the
  // code lengths those counts give, which the rounds vary); the smallest in
  // bits is kept, and the next segment goes on from its models.
  int rounds = 0;
  // A segment of the rounds: this many bytes, or fewer where its matches
  // would pass `segment_matches`. The matches are kept for the rounds, 4
  // bytes each, some 3 per byte at max, and 4 more bytes per position: this
  // is what bounds the memory of a large entry.
  size_t segment = size_t{6} << 20;
  size_t segment_matches = size_t{12} << 20;
};

class optimal_parser;
struct entry_outlook;
struct symbol_models;

// The cost-based parse with what it keeps from entry to entry: the tables of
// its searches and its buffers.
class optimal_parse {
 public:
  optimal_parse();
  ~optimal_parse();
  optimal_parse(const optimal_parse&) = delete;
  optimal_parse& operator=(const optimal_parse&) = delete;

  using token_sink = std::function<void(const std::vector<lz_token>&)>;
  // Parses the entry `window` has open (whose capacity must hold
  // window_needed(limits)) and hands its tokens to `take` in order, a piece
  // or a segment at a time.
  void run(entry_window& window, const optimal_limits& limits, const token_sink& take);

 private:
  // The lazy parse's counts up to a position.
  struct lazy_counts {
    size_t position;
    int32_t main[code_symbols];
    int32_t distance[code_symbols];
    int32_t symbols;
  };

  void keep_lazy_counts(size_t pos);
  // The counts the whole entry may end with: those of `so_far`, whose parse
  // stands at `pos`, and the lazy parse's after `pos`.
  const symbol_models& whole_entry_estimate(const symbol_models& so_far, size_t pos);

  lazy_parser lazy_;
  match_finder finder_;
  std::unique_ptr<optimal_parser> parser_;
  std::unique_ptr<symbol_models> lazy_models_;
  std::vector<lazy_counts> lazy_counts_;
  std::unique_ptr<symbol_models> estimate_;
  std::unique_ptr<entry_outlook> outlook_;
  std::vector<lz_token> tokens_;
  std::vector<lz_token> best_;
};

// The bytes a window must hold of an entry read from a file for a parse with
// these limits.
size_t window_needed(const optimal_limits& limits);

// The whole parse of an entry in memory.
std::vector<lz_token> parse_optimal(const uint8_t* data, size_t size, const optimal_limits& limits);

}  // namespace quorvex::pack
