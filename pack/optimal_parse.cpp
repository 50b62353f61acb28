#include "pack/optimal_parse.h"

#include <cstdint>
#include <memory>

#include "pack/optimal_parser.h"
#include "pack/parse_prices.h"
#include "pack/symbol_models.h"

namespace quorvex::pack {

namespace {

// The share of code lengths in the prices of the round after `round` (see
// price_by_counts). Measured on the corpus: with a steady share the rounds
// settle within a few on a parse that rounds priced in turn by ideal lengths
// alone and, from their counts, by the code lengths alone beat.
uint32_t length_share_after(int round) { return round % 2 == 0 ? bit_price : 0; }

// The matches kept for the rounds: 4 bytes each, some 3 per byte of a
// binary at max. Larger entries get one parse priced by the trees in force
// and the outlook, as at normal.
constexpr size_t most_kept_matches = size_t{1} << 26;

// Whole parses priced by the outlook alone, each next outlook from the
// counts of the parse before; keeps the smallest in bits.
std::vector<lz_token> parse_in_rounds(const uint8_t* data, size_t size, const optimal_limits& limits,
                                      entry_outlook& outlook) {
  optimal_parser parser(data, size, limits, outlook, bit_price);
  if (!parser.keep_all_matches(most_kept_matches)) return optimal_parser(data, size, limits, outlook).run();
  std::vector<lz_token> best;
  uint64_t best_bits = UINT64_MAX;
  for (int round = 0; round < limits.rounds; ++round) {
    std::vector<lz_token> tokens = parser.run();
    uint64_t bits = coded_bits(tokens);
    if (bits < best_bits) {
      best_bits = bits;
      best.swap(tokens);
    }
    price_by_counts(parser.end_state(), &outlook, length_share_after(round));
  }
  return best;
}

}  // namespace

std::vector<lz_token> parse_optimal(const uint8_t* data, size_t size, const optimal_limits& limits) {
  // The first outlook: the counts of a quick lazy parse.
  std::unique_ptr<symbol_models> lazy = fresh_models();
  step_models(*lazy, parse_lazy(data, size, {4, 16, 64, 256, 256}));
  auto outlook = std::make_unique<entry_outlook>();
  price_by_counts(*lazy, outlook.get());
  if (limits.rounds > 0) return parse_in_rounds(data, size, limits, *outlook);
  return optimal_parser(data, size, limits, *outlook).run();
}

}  // namespace quorvex::pack
