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

// Counts the symbols of `tokens` and builds no tree: for prices by the
// counts alone.
inline void count_symbols(symbol_models& models, const std::vector<lz_token>& tokens) {
  for (const lz_token& token : tokens) {
    bool literal = token.is_literal();
    count_symbol(models, literal ? token.value : length_symbol(token.length), literal ? -1 : distance_symbol(token.value));
  }
}

}  // namespace quorvex::pack
