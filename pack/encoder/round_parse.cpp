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

// The lazy parse's counts are kept every this many bytes, or at most this
// many times.
constexpr size_t lazy_counts_every = size_t{64} << 10;
constexpr size_t most_lazy_counts = 256;

}  // namespace

round_parse::round_parse()
    : parser_(std::make_unique<piece_parser>()),
      lazy_models_(fresh_models()),
      estimate_(fresh_models()),
      outlook_(std::make_unique<entry_outlook>()) {}

round_parse::~round_parse() = default;

void round_parse::run(entry_source& source, const cost_limits& limits, const lazy_limits& outlook_parse,
                      const token_sink& take) {
  // The first outlook: the counts of a quick lazy parse of the whole entry,
  // kept every so often for the rounds of a segment, which price by what the
  // entry after it will count.
  lazy_.start(&source.view(), outlook_parse);
  reset_models(*lazy_models_);
  size_t size = static_cast<size_t>(source.view().size);
  size_t stride = source.stride();
  if (limits.rounds > 0) stride = std::min(stride, std::max(lazy_counts_every, size / most_lazy_counts));
  lazy_counts_.clear();
  keep_lazy_counts(0);
  while (!lazy_.done()) {
    size_t pos = lazy_.position();
    source.reach(pos, stride + parse_lookahead);
    tokens_.clear();
    lazy_.parse(pos + stride, tokens_);
    count_symbols(*lazy_models_, tokens_);
    if (limits.rounds > 0) keep_lazy_counts(lazy_.position());
  }
  price_by_counts(*lazy_models_, outlook_.get());
  source.rewind();

  piece_parser& parser = *parser_;
  parser.start(source, finder_, limits);
  if (limits.rounds == 0) {
    while (!parser.done()) {
      tokens_.clear();
      parser.parse_piece(*outlook_, bit_price / 2, tokens_);
      take(tokens_);
    }
    return;
  }
  while (!parser.done()) {
    size_t segment_start = parser.position();
    parser.keep_segment(limits.segment, limits.segment_matches);
    size_t segment_end = parser.segment_end();
    // A token per byte at most: the room for two parses made at once.
    tokens_.reserve(segment_end - segment_start);
    best_.reserve(segment_end - segment_start);
    // The models so far and the lazy parse's counts of the rest.
    price_by_counts(whole_entry_estimate(parser.end_state(), segment_start), outlook_.get());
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
      price_by_counts(whole_entry_estimate(parser.end_state(), segment_end), outlook_.get(),
                      length_share_after(round));
      if (parser.repeats_last_parse(*outlook_)) break;
    }
    parser.leave_segment();
    take(best_);
  }
}

void round_parse::keep_lazy_counts(size_t pos) {
  lazy_counts_.emplace_back();
  lazy_counts& kept = lazy_counts_.back();
  kept.position = pos;
  std::copy(std::begin(lazy_models_->main.frequency_table), std::end(lazy_models_->main.frequency_table), kept.main);
  std::copy(std::begin(lazy_models_->distance.frequency_table), std::end(lazy_models_->distance.frequency_table),
            kept.distance);
  kept.symbols = lazy_models_->symbol_count;
}

const symbol_models& round_parse::whole_entry_estimate(const symbol_models& so_far, size_t pos) {
  // The last counts kept at or before `pos`; the last of all are the totals.
  auto after = std::upper_bound(lazy_counts_.begin(), lazy_counts_.end(), pos,
                                [](size_t p, const lazy_counts& kept) { return p < kept.position; });
  const lazy_counts& at = *(after - 1);
  const lazy_counts& total = lazy_counts_.back();
  *estimate_ = so_far;
  for (int32_t s = 0; s < code_symbols; ++s) {
    estimate_->main.frequency_table[s] += total.main[s] - at.main[s];
    estimate_->distance.frequency_table[s] += total.distance[s] - at.distance[s];
  }
  estimate_->symbol_count += total.symbols - at.symbols;
  return *estimate_;
}

size_t window_needed(const cost_limits& limits) {
  size_t ahead = limits.rounds > 0 ? std::max(limits.segment, limits.piece) : limits.piece;
  return farthest_match_distance + ahead + parse_lookahead;
}

}  // namespace quorvex::pack
