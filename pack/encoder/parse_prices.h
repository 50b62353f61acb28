// What the symbols of a parse cost, in sixteenths of a bit: by the trees in
// force along a parse (the code lengths of each stretch between rebuild
// points), or over the whole entry, by the counts a whole parse ends with
// (the outlook).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/encoder/lz_token.h"
#include "pack/encoder/symbol_models.h"

namespace quorvex::pack {

// Prices are in sixteenths of a bit.
constexpr uint32_t bit_price = 16;

// The code lengths in force from one rebuild point to the next.
struct code_lengths {
  uint8_t main[code_symbols];
  uint8_t distance[code_symbols];
};

// The trees of each stretch of a parse between rebuild points, by the
// position where the stretch begins.
struct model_trace {
  std::vector<size_t> starts;
  std::vector<int32_t> symbol_counts;  // at each start
  std::vector<code_lengths> codes;
};

// Steps `state` over `tokens`, which begin at `start`, as the decoder
// would; returns their size in bits by the trees in force and, when asked,
// records the trees along the way.
uint64_t trace_models(symbol_models& state, const lz_token* tokens, size_t count, size_t start, model_trace* trace);
inline uint64_t trace_models(symbol_models& state, const std::vector<lz_token>& tokens, size_t start,
                             model_trace* trace) {
  return trace_models(state, tokens.data(), tokens.size(), start, trace);
}
// The same without a trace: the bits of `tokens` from `state`, which ends
// after them.
inline uint64_t count_bits(symbol_models& state, const lz_token* tokens, size_t count) {
  return trace_models(state, tokens, count, 0, nullptr);
}

// The trees in force at `start` as the only stretch; `state` is left as the
// next symbol would find it.
void trace_in_force(symbol_models& state, size_t start, model_trace* trace);

struct symbol_prices {
  uint32_t main[code_symbols];
  uint32_t distance[code_symbols];
};

// What each symbol costs over the whole entry: its ideal code length by the
// counts a whole parse of the entry ends with. With counts that only grow, a
// symbol used now shortens its own later codes, so over the whole entry its
// cost tends to this, as long as trees are still to be built.
struct entry_outlook {
  symbol_prices prices;
  int32_t symbols;  // in that parse
};

// The outlook of the counts `end` holds. `length_share`: sixteenths of each
// price taken instead from the code lengths of the tree those counts build
// (codes are whole bits: the ideal lengths alone hide which codes the
// rounding made short and which long).
void price_by_counts(const symbol_models& end, entry_outlook* outlook, uint32_t length_share = 0);

}  // namespace quorvex::pack
