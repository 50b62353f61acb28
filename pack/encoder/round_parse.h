// A parse that minimises the coded size: a shortest path over the positions
// of the data, where a literal or a match costs the bits of its codes. The
// codes adapt to the parse itself, so each piece of the data is priced by
// the trees it will meet (those of a greedy parse of it while the trees still
// change quickly), blended with what each symbol costs over the whole entry
// (the outlook, from the counts of a quick lazy parse). Or the entry is
// parsed in rounds, stretch by stretch, each round priced by what the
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
#include "pack/encoder/symbol_models.h"

namespace quorvex::pack {

class piece_parser;
struct entry_outlook;

// What the quick lazy parse counted, which a cost-based parse of one segment
// of an entry is priced by: its symbols before the segment, up to the
// segment's end, and over the whole entry.
struct survey_marks {
  const symbol_counts* before;
  const symbol_counts* after;
  const symbol_counts* whole;
};

// The cost-based parse with what it keeps from entry to entry: the tables of
// its searches and its buffers.
class round_parse {
 public:
  round_parse();
  ~round_parse();
  round_parse(const round_parse&) = delete;
  round_parse& operator=(const round_parse&) = delete;

  // Adds to `counts` the symbols of the quick lazy parse (at `quick`) of the
  // entry `source` shows from `from` on; the positions before are entered
  // for matches to reach.
  void survey(entry_source& source, size_t from, const lazy_limits& quick, symbol_counts& counts);

  using token_sink = std::function<void(const std::vector<lz_token>&)>;
  // Parses the entry `source` shows (which must reach as far as
  // window_needed(limits) asks) from `from` on, priced from what `marks`
  // count, and hands its tokens to `take` in order, a piece or a stretch at a
  // time. The positions before `from` are entered for matches to reach.
  void run(entry_source& source, size_t from, const cost_limits& limits, const survey_marks& marks,
           const token_sink& take);
  // The whole entry as one segment: its survey at `quick`, then its parse.
  void run(entry_source& source, const cost_limits& limits, const lazy_limits& quick, const token_sink& take);

 private:
  // The counts the whole entry may end with: those of `so_far`, whose parse
  // stands at `pos`, and the quick parse's after `pos`.
  const symbol_models& whole_entry_estimate(const symbol_models& so_far, size_t pos);

  lazy_parser lazy_;
  match_finder finder_;
  std::unique_ptr<piece_parser> parser_;
  std::unique_ptr<symbol_models> begin_;
  std::unique_ptr<symbol_models> estimate_;
  std::unique_ptr<entry_outlook> outlook_;
  std::vector<lz_token> tokens_;
  std::vector<lz_token> best_;
  // The parse at hand: from where to where, and what the quick parse counts.
  size_t from_ = 0;
  size_t size_ = 0;
  survey_marks marks_ = {};
};

// The bytes a window must hold of an entry read from a file for a parse with
// these limits.
size_t window_needed(const cost_limits& limits);

}  // namespace quorvex::pack
