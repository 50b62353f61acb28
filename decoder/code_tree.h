// The adaptive prefix codes of the coded data: a tree over 512 symbols,
// rebuilt from symbol counts by joining the two lightest entries under fixed
// rules for sorting, ties and placement. Those rules are part of the archive
// format: any other tie order gives other codes. They are written once, here;
// the encoder's linked form of the tree (pack/code_model.h) is built by them.
#pragma once
#include <stdint.h>

// Main tree: 256 literals, 255 match lengths and the long-match escape.
// Distance tree: 512 symbols of 16 distances each, 8192 in all.
constexpr int32_t symbol_bits = 9;
constexpr int32_t code_symbols = 1 << symbol_bits;
// A full binary tree with 512 leaves has 511 internal nodes; they follow the
// leaves in the order they were made, the root last.
constexpr int32_t code_nodes = 2 * code_symbols - 1;
constexpr int32_t root_node = code_nodes - 1;

// A code of n bits needs a total weight of at least the Fibonacci number
// F(n + 2), and weights stay below 2^31 < F(47) (see list_model), so no code
// is longer than 44 bits.
constexpr int32_t longest_code = 44;

// The children (child0, child1) of joined node 512 + k, as node numbers:
// 0 to 511 are the leaves (the symbols), 512 and up the joined nodes.
typedef int16_t joined_pair[2];

// What one rebuild works on besides its model. Two of them: the decoder
// rebuilds its two trees side by side.
struct tree_work {
  // The list's weights by position, heaviest first, behind two sentinels
  // heavier than any weight: the joins read the list from its back (position
  // 511) towards its front and one place beyond.
  int32_t weights_behind_sentinels[2 + code_symbols];
  // Weights of the joined nodes in order of making (they never decrease),
  // heavier than any weight until made.
  int32_t joined_weight[code_symbols + 2];
  // The symbols by list position, next to the weights, behind a place that
  // a take reads (and leaves) once all leaves are taken.
  int16_t symbol_behind_sentinel[1 + code_symbols];
  // Runs of joined nodes of equal weight: for each node the first of its
  // run, and for the first of a run one past its last.
  int16_t run_first[code_symbols];
  int16_t run_end[code_symbols];
  // Room for the sort that counts its movers by weight (code_tree.cpp).
  int16_t movers_by_weight[2 * (code_symbols - 1)];
};

// The working arrays of a rebuild point: the rebuild of two trees and the
// fill of their lookup tables (decoder/code_table.h). The decoder has one of
// its own; a program that rebuilds on several threads gives each its own.
struct rebuild_work {
  tree_work tree[2];
  // Positions of the entries that the sort moves forward.
  int16_t mover_at[code_symbols];
  // The internal nodes of the depth a table fill is at and of the next one,
  // each as its node number (low half) and the path bits that lead to it
  // (high half).
  uint32_t walk_queue[code_symbols];
};

// The rebuild: a stable sort of `leaf_list` (the symbols, heaviest first,
// as the previous rebuild left them) by descending count, then 511 joins of
// the last two entries of the list (the first of the two becomes child0),
// each new node placed behind every entry at least as heavy. The joined
// nodes' children go to `children`. It works in `work`.
void rebuild_code_tree(rebuild_work* work, const int32_t frequency_table[code_symbols], int16_t leaf_list[code_symbols],
                       joined_pair children[code_symbols - 1]);
// Two trees rebuilt at once, as the decoder's two codes are at a rebuild
// point: the same as two calls, in about the time of one.
void rebuild_code_trees(rebuild_work* work, const int32_t frequency_table_a[code_symbols],
                        int16_t leaf_list_a[code_symbols], joined_pair children_a[code_symbols - 1],
                        const int32_t frequency_table_b[code_symbols], int16_t leaf_list_b[code_symbols],
                        joined_pair children_b[code_symbols - 1]);

// One code as the decoder holds it: its counts, the leaf order of the last
// rebuild kept as the list itself (the symbol at each position, which the
// next sort starts from), and the tree as the joined nodes' children, which
// is all that decoding walks. Counts start at 1 and grow by one per decoded
// symbol, so a model's total weight stays below 2^31 - 512 for any entry of
// fewer than 2^31 bytes (its last rebuild comes at a multiple of 1024
// symbols): sums never overflow.
struct list_model {
  int32_t frequency_table[code_symbols];
  int16_t leaf_list[code_symbols];
  joined_pair joined_children[code_symbols - 1];
};

// Counts 1 and the identity order: the state at the start of every entry.
void reset_list_model(list_model* model);
void rebuild_list_model(rebuild_work* work, list_model* model);
void rebuild_list_models(rebuild_work* work, list_model* a, list_model* b);
