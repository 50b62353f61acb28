// The two adaptive codes of an entry, stepped over a parse exactly as the
// decoder steps them: both trees rebuilt from the counts so far at every
// rebuild point, before the symbol of that number, and every symbol counted
// once it is coded. The writer and the parse's prices both step them here.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "decoder/code_tree.h"
#include "decoder/coded_data.h"
#include "pack/encoder/lz_token.h"

namespace quorvex::pack {

// The models as the decoder keeps them: counts, the leaf order and the
// joined nodes' children.
struct symbol_models {
  list_model main;
  list_model distance;
  int32_t symbol_count;  // symbols coded so far
};

// The state at the start of every entry: counts 1, the identity order, no
// symbol yet.
std::unique_ptr<symbol_models> fresh_models();
void reset_models(symbol_models& models);

// Both trees rebuilt from the counts. (The first rebuild of every entry,
// from the state at its start, is made once.)
void rebuild_models(symbol_models& models);

// rebuild_code_trees in a work area of the calling thread's own, so that the
// threads coding entries rebuild side by side.
void rebuild_code_trees_in_thread(list_model* a, list_model* b);

inline void count_symbol(symbol_models& models, int32_t main, int32_t distance) {
  ++models.main.frequency_table[main];
  if (distance >= 0) ++models.distance.frequency_table[distance];
  ++models.symbol_count;
}

// Steps `models` over `tokens`. At a rebuild point both trees are rebuilt and
// `rebuilt()` is called; then `coded(token, main_symbol, distance_symbol)`
// with the trees in force (the distance symbol of a literal is -1); then the
// symbols are counted.
template <typename Rebuilt, typename Coded>
void run_models(symbol_models& models, const lz_token* tokens, size_t count, Rebuilt&& rebuilt, Coded&& coded) {
  for (const lz_token* end = tokens + count; tokens != end; ++tokens) {
    const lz_token& token = *tokens;
    if (is_rebuild_point(models.symbol_count)) {
      rebuild_models(models);
      rebuilt();
    }
    bool literal = token.is_literal();
    int32_t main = literal ? token.value : length_symbol(token.length);
    int32_t distance = literal ? -1 : distance_symbol(token.value);
    coded(token, main, distance);
    count_symbol(models, main, distance);
  }
}

template <typename Rebuilt, typename Coded>
void run_models(symbol_models& models, const std::vector<lz_token>& tokens, Rebuilt&& rebuilt, Coded&& coded) {
  run_models(models, tokens.data(), tokens.size(), rebuilt, coded);
}

// Steps `models` over `tokens` with nothing to code: the counts and trees the
// decoder will have after them.
inline void step_models(symbol_models& models, const lz_token* tokens, size_t count) {
  run_models(models, tokens, count, [] {}, [](const lz_token&, int32_t, int32_t) {});
}
inline void step_models(symbol_models& models, const std::vector<lz_token>& tokens) {
  step_models(models, tokens.data(), tokens.size());
}

// The symbols of a parse counted, without trees: what the quick parse tells
// of a stretch of an entry, for prices by the counts alone.
struct symbol_counts {
  int32_t main[code_symbols];
  int32_t distance[code_symbols];
  int32_t symbols;
};

inline void count_symbols(symbol_counts& counts, const std::vector<lz_token>& tokens) {
  for (const lz_token& token : tokens) {
    if (token.is_literal()) {
      ++counts.main[token.value];
    } else {
      ++counts.main[length_symbol(token.length)];
      ++counts.distance[distance_symbol(token.value)];
    }
  }
  counts.symbols += static_cast<int32_t>(tokens.size());
}

// The models of a fresh entry with `counts` added, their trees not built.
void models_with(const symbol_counts& counts, symbol_models& models);

}  // namespace quorvex::pack
