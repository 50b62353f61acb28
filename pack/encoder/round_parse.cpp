#include "pack/encoder/round_parse.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "pack/encoder/parse_prices.h"
#include "pack/encoder/piece_parser.h"
#include "pack/encoder/symbol_models.h"

namespace quorvex::pack {

namespace {

// The share of code lengths in the prices of the round after `round` (see
// price_by_counts). Measured on the corpus: with a steady share the rounds
// settle within a few on a parse that rounds priced in turn by ideal lengths
// alone and, from their counts, by the code lengths alone beat.
uint32_t length_share_after(int round) { return round % 2 == 0 ? bit_price : 0; }

// The first round is priced as the single parse is, by the trees in force
// blended with the outlook, which the lazy parse's counts make; the others by
// their outlook alone. Measured on the corpus: the first round as the others
// is as good on large entries, worse on small ones.
uint32_t outlook_share_in(int round) { return round == 0 ? bit_price / 2 : bit_price; }

}  // namespace

round_parse::round_parse()
    : parser_(std::make_unique<piece_parser>()),
      begin_(fresh_models()),
      estimate_(fresh_models()),
      outlook_(std::make_unique<entry_outlook>()) {}

round_parse::~round_parse() = default;

void round_parse::survey(entry_source& source, size_t from, const lazy_limits& quick, symbol_counts& counts) {
  // Counted a little at a time: the tokens are not kept.
  constexpr size_t counted_at_once = size_t{64} << 10;
  lazy_.run(
      source, from, quick, tokens_, [&](const std::vector<lz_token>& tokens) { count_symbols(counts, tokens); },
      counted_at_once);
}

void round_parse::run(entry_source& source, const cost_limits& limits, const lazy_limits& quick,
                      const token_sink& take) {
  symbol_counts none = {};
  symbol_counts all = {};
  survey(source, 0, quick, all);
  run(source, 0, limits, {&none, &all, &all}, take);
}

void round_parse::run(entry_source& source, size_t from, const cost_limits& limits, const survey_marks& marks,
                      const token_sink& take) {
  from_ = from;
  size_ = static_cast<size_t>(source.view().size);
  marks_ = marks;
  // The first outlook: the quick parse's counts of the whole entry. The
  // parse starts from the models the quick parse's counts before it would
  // build: the same for every segment whatever the parse of the others.
  models_with(*marks.whole, *estimate_);
  price_by_counts(*estimate_, outlook_.get());
  models_with(*marks.before, *begin_);
  if (begin_->symbol_count > 0) rebuild_models(*begin_);

  piece_parser& parser = *parser_;
  parser.start(source, finder_, limits, from, *begin_);
  if (limits.rounds == 0) {
    while (!parser.done()) {
      tokens_.clear();
      parser.parse_piece(*outlook_, bit_price / 2, tokens_);
      take(tokens_);
    }
    return;
  }
  while (!parser.done()) {
    size_t stretch_start = parser.position();
    parser.keep_segment(size_ - stretch_start, limits.stretch_matches);
    size_t stretch_end = parser.segment_end();
    // A token per byte at most: the room for two parses made at once.
    tokens_.reserve(stretch_end - stretch_start);
    best_.reserve(stretch_end - stretch_start);
    // The models so far and the quick parse's counts of the rest.
    price_by_counts(whole_entry_estimate(parser.end_state(), stretch_start), outlook_.get());
    uint64_t best_bits = UINT64_MAX;
    for (int round = 0; round < limits.rounds; ++round) {
      tokens_.clear();
      uint64_t bits = parser.parse_segment(*outlook_, outlook_share_in(round), tokens_);
      if (bits < best_bits) {
        best_bits = bits;
        best_.swap(tokens_);
        parser.choose_last_parse();
      }
      if (round + 1 == limits.rounds) break;
      price_by_counts(whole_entry_estimate(parser.end_state(), stretch_end), outlook_.get(),
                      length_share_after(round));
      if (parser.repeats_last_parse(*outlook_)) break;
    }
    parser.leave_segment();
    take(best_);
  }
}

const symbol_models& round_parse::whole_entry_estimate(const symbol_models& so_far, size_t pos) {
  // The quick parse's counts up to `pos`, taken as even over the segment.
  int64_t done = static_cast<int64_t>(pos - from_);
  int64_t span = std::max<int64_t>(static_cast<int64_t>(size_ - from_), 1);
  auto rest = [&](int32_t before, int32_t after, int32_t whole) {
    int64_t at = before + (int64_t{after} - before) * done / span;
    return static_cast<int32_t>(whole - at);
  };
  const symbol_counts& before = *marks_.before;
  const symbol_counts& after = *marks_.after;
  const symbol_counts& whole = *marks_.whole;
  *estimate_ = so_far;
  for (int32_t s = 0; s < code_symbols; ++s) {
    estimate_->main.frequency_table[s] += rest(before.main[s], after.main[s], whole.main[s]);
    estimate_->distance.frequency_table[s] += rest(before.distance[s], after.distance[s], whole.distance[s]);
  }
  estimate_->symbol_count += rest(before.symbols, after.symbols, whole.symbols);
  return *estimate_;
}

size_t window_needed(const cost_limits& limits) {
  // The rounds keep the rest of a segment at once.
  size_t ahead = limits.rounds > 0 ? std::max(static_cast<size_t>(segment_bytes), limits.piece) : limits.piece;
  return farthest_match_distance + ahead + parse_lookahead;
}

}  // namespace quorvex::pack
