/*
 * Turns the symbol models' counts and trees into prices in sixteenths of a bit. trace_lengths
 * reads each tree's code lengths, and trace_models and trace_in_force record them once per stretch
 * between rebuild points. trace_models also steps the models over tokens through run_models and
 * sums their bits. price_by_counts gives ideal lengths from counts, 16·log2(total) −
 * 16·log2(count), and can blend in the lengths of a tree built on a copy. All arithmetic is
 * integer.
 */
#include "pack/encoder/parse_prices.h"

#include <cstring>

namespace quorvex::pack {

namespace {

// The code length of every symbol in the model's current tree.
void trace_lengths(const list_model& model, uint8_t* lengths) {
  // Leaves take the first code_symbols indices and joined nodes the rest. Going from the root down
  // only works if each node's children are numbered below it, so its own depth is already set.
  uint8_t depth[code_nodes];
  depth[root_node] = 0;
  for (int32_t n = root_node; n >= code_symbols; --n) {
    uint8_t below = static_cast<uint8_t>(depth[n] + 1);
    depth[model.joined_children[n - code_symbols][0]] = below;
    depth[model.joined_children[n - code_symbols][1]] = below;
  }
  memcpy(lengths, depth, code_symbols);
}

// 16 log2(x) for x >= 1, rounded down; integers only, so that the parse is the
// same on every machine.
uint32_t log2_sixteenths(uint64_t x) {
  // 2^31 * 2^(k/16)
  static const uint32_t steps[16] = {2147483648u, 2242560872u, 2341847524u, 2445529972u,
                                     2553802834u, 2666869345u, 2784941738u, 2908241642u,
                                     3037000500u, 3171459999u, 3311872529u, 3458501653u,
                                     3611622603u, 3771522796u, 3938502376u, 4112874773u};
  // whole is floor(log2 x), and top shifts x so its highest bit is bit 31. For x = 3: whole = 1
  // and top = 3221225472. The search lands on step 9, since steps[9] ≤ top < steps[10]. That gives
  // 16 + 9 = 25, and 16·log2 3 is about 25.4.
  uint32_t whole = 63 - static_cast<uint32_t>(__builtin_clzll(x));
  uint32_t top = static_cast<uint32_t>(whole >= 31 ? x >> (whole - 31) : x << (31 - whole));
  // The last step at most `top`: steps[0] always is.
  uint32_t fraction = top >= steps[8] ? 8 : 0;
  for (uint32_t half = 4; half > 0; half /= 2) fraction += top >= steps[fraction + half] ? half : 0;
  return whole * bit_price + fraction;
}

// The same for the small counts that most symbols have, from a table.
constexpr uint32_t tabled_counts = 4096;

uint32_t count_log2_sixteenths(uint32_t count) {
  static const struct table {
    uint16_t of[tabled_counts];
    table() {
      for (uint32_t x = 1; x < tabled_counts; ++x) of[x] = static_cast<uint16_t>(log2_sixteenths(x));
    }
  } counts;
  return count < tabled_counts ? counts.of[count] : log2_sixteenths(count);
}

// Takes `share` sixteenths of each of `prices` (the ideal code lengths of
// the counts) from the code lengths of the tree the counts built instead.
void blend_code_lengths(const list_model& tree, uint32_t share, uint32_t* prices) {
  uint8_t lengths[code_symbols];
  trace_lengths(tree, lengths);
  for (int32_t s = 0; s < code_symbols; ++s) {
    // With share 4, price 80 and length 6: (80·12 + 6·16·4) / 16 = 84.
    prices[s] = (prices[s] * (bit_price - share) + lengths[s] * bit_price * share) / bit_price;
  }
}

}  // namespace

uint64_t trace_models(symbol_models& state, const lz_token* tokens, size_t count, size_t start, model_trace* trace) {
  code_lengths codes;
  size_t pos = start;
  auto new_stretch = [&] {
    trace_lengths(state.main, codes.main);
    trace_lengths(state.distance, codes.distance);
    if (trace) {
      trace->starts.push_back(pos);
      trace->symbol_counts.push_back(state.symbol_count);
      trace->codes.push_back(codes);
    }
  };
  if (trace) {
    trace->starts.clear();
    trace->symbol_counts.clear();
    trace->codes.clear();
  }
  // At a rebuild point the trees the first token uses are not built yet, so that stretch is left
  // to new_stretch's call from run_models.
  if (!is_rebuild_point(state.symbol_count)) new_stretch();
  uint64_t bits = 0;
  run_models(state, tokens, count, new_stretch, [&](const lz_token& token, int32_t main, int32_t distance) {
    bits += codes.main[main];
    // A literal spends only its main code. A match adds its distance code and extra bits.
    if (!token.is_literal()) bits += codes.distance[distance] + match_extra_bits(token.length);
    pos += token.length;
  });
  return bits;
}

void trace_in_force(symbol_models& state, size_t start, model_trace* trace) {
  // Rebuilding first makes the recorded lengths the ones the next symbol is coded by.
  if (is_rebuild_point(state.symbol_count)) rebuild_models(state);
  trace->starts.assign(1, start);
  trace->symbol_counts.assign(1, state.symbol_count);
  trace->codes.resize(1);
  trace_lengths(state.main, trace->codes[0].main);
  trace_lengths(state.distance, trace->codes[0].distance);
}

void price_by_counts(const symbol_models& end, entry_outlook* outlook, uint32_t length_share) {
  symbol_prices* prices = &outlook->prices;
  outlook->symbols = end.symbol_count;
  auto fill = [](const list_model& model, uint32_t* out) {
    uint64_t total = 0;
    for (int32_t s = 0; s < code_symbols; ++s) total += static_cast<uint32_t>(model.frequency_table[s]);
    uint32_t whole = log2_sixteenths(total);
    for (int32_t s = 0; s < code_symbols; ++s) {
      // With a total of 1024 and a count of 64: 160 − 96 = 64 sixteenths, which is 4 bits.
      out[s] = whole - count_log2_sixteenths(static_cast<uint32_t>(model.frequency_table[s]));
    }
  };
  fill(end.main, prices->main);
  fill(end.distance, prices->distance);
  if (length_share > 0) {
    // A copy, so the trees built here leave `end` as it was.
    symbol_models trees = end;
    rebuild_code_trees_in_thread(&trees.main, &trees.distance);
    blend_code_lengths(trees.main, length_share, prices->main);
    blend_code_lengths(trees.distance, length_share, prices->distance);
  }
}

}  // namespace quorvex::pack
