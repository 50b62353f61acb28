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

#include "pack/encoder/entry_source.h"
#include "pack/encoder/lazy_parse.h"
#include "pack/encoder/levels.h"
#include "pack/encoder/match_finder.h"

namespace quorvex::pack {

class piece_parser;
struct entry_outlook;
struct symbol_models;

// The cost-based parse with what it keeps from entry to entry: the tables of
// its searches and its buffers.
class round_parse {
 public:
  round_parse();
  ~round_parse();
  round_parse(const round_parse&) = delete;
  round_parse& operator=(const round_parse&) = delete;

  using token_sink = std::function<void(const std::vector<lz_token>&)>;
  // Parses the entry `source` shows (which must reach as far as
  // window_needed(limits) asks) and hands its tokens to `take` in order, a
  // piece or a segment at a time. `outlook_parse`: the quick lazy parse whose
  // counts make the first outlook.
  void run(entry_source& source, const cost_limits& limits, const lazy_limits& outlook_parse,
           const token_sink& take);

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
  std::unique_ptr<piece_parser> parser_;
  std::unique_ptr<symbol_models> lazy_models_;
  std::vector<lazy_counts> lazy_counts_;
  std::unique_ptr<symbol_models> estimate_;
  std::unique_ptr<entry_outlook> outlook_;
  std::vector<lz_token> tokens_;
  std::vector<lz_token> best_;
};

// The bytes a window must hold of an entry read from a file for a parse with
// these limits.
size_t window_needed(const cost_limits& limits);

}  // namespace quorvex::pack
