#include "pack/optimal_parse.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "pack/optimal_parser.h"
#include "pack/parse_prices.h"
#include "pack/symbol_models.h"

namespace quorvex::pack {

namespace {

// The quick lazy parse whose counts make the first outlook.
constexpr parse_limits outlook_limits = {4, 16, 64, 256, 256};

// The share of code lengths in the prices of the round after `round` (see
// price_by_counts). Measured on the corpus: with a steady share the rounds
// settle within a few on a parse that rounds priced in turn by ideal lengths
// alone and, from their counts, by the code lengths alone beat.
uint32_t length_share_after(int round) { return round % 2 == 0 ? bit_price : 0; }

}  // namespace

optimal_parse::optimal_parse()
    : parser_(std::make_unique<optimal_parser>()),
      lazy_models_(fresh_models()),
      first_outlook_(std::make_unique<entry_outlook>()),
      outlook_(std::make_unique<entry_outlook>()) {}

optimal_parse::~optimal_parse() = default;

void optimal_parse::run(entry_window& window, const optimal_limits& limits, const token_sink& take) {
  // The first outlook: the counts of a quick lazy parse of the whole entry.
  lazy_.start(&window.view(), outlook_limits);
  reset_models(*lazy_models_);
  size_t stride = window.stride();
  while (!lazy_.done()) {
    size_t pos = lazy_.position();
    window.reach(pos, stride + parse_lookahead);
    tokens_.clear();
    lazy_.parse(pos + stride, tokens_);
    count_symbols(*lazy_models_, tokens_);
  }
  price_by_counts(*lazy_models_, outlook_.get());
  window.rewind();

  optimal_parser& parser = *parser_;
  parser.start(window, finder_, limits);
  if (limits.rounds == 0) {
    while (!parser.done()) {
      tokens_.clear();
      parser.parse_piece(*outlook_, bit_price / 2, tokens_);
      take(tokens_);
    }
    return;
  }
  *first_outlook_ = *outlook_;
  while (!parser.done()) {
    parser.keep_segment(limits.segment, limits.segment_matches);
    *outlook_ = *first_outlook_;
    uint64_t best_bits = UINT64_MAX;
    for (int round = 0; round < limits.rounds; ++round) {
      tokens_.clear();
      uint64_t bits = parser.parse_segment(*outlook_, bit_price, tokens_);
      if (bits < best_bits) {
        best_bits = bits;
        best_.swap(tokens_);
        parser.choose_last_parse();
      }
      price_by_counts(parser.end_state(), outlook_.get(), length_share_after(round));
      // Trees are still to be built after a segment that is not the last.
      if (!parser.segment_is_last()) outlook_->symbols = INT32_MAX;
    }
    parser.leave_segment();
    take(best_);
  }
}

size_t window_needed(const optimal_limits& limits) {
  size_t ahead = limits.rounds > 0 ? std::max(limits.segment, limits.piece) : limits.piece;
  return farthest_match_distance + ahead + parse_lookahead;
}

std::vector<lz_token> parse_optimal(const uint8_t* data, size_t size, const optimal_limits& limits) {
  entry_window window(0);
  window.open(data, size);
  std::vector<lz_token> out;
  optimal_parse().run(window, limits, [&](const std::vector<lz_token>& tokens) {
    out.insert(out.end(), tokens.begin(), tokens.end());
  });
  return out;
}

}  // namespace quorvex::pack
