// A code tree as linked nodes with their weights, the form the reference
// decoder walks a bit at a time and the tree tests compare node by node.
// Built by the decoder's rebuild (decoder/code_tree.h), so that it is the
// tree both sides make.
#pragma once
#include <stdint.h>

#include "decoder/code_tree.h"
#include "pack/encoder/code_writer.h"

struct code_node {
  int32_t symbol;     // leaves only; never written in internal nodes
  int32_t weight;     // a leaf's count, or the sum of the two children
  code_node* child0;  // reached with bit 0; null in a leaf
  code_node* child1;  // reached with bit 1; null in a leaf
};

inline int32_t node_index(const code_node* node_table, const code_node* node) {
  return static_cast<int32_t>(node - node_table);
}

// One code: its counts, the leaf order of the last rebuild, and the tree
// (the four tables of the format, and the joined nodes' children once more).
struct code_model {
  int32_t frequency_table[code_symbols];
  // Position of each symbol's leaf after the last sort; a permutation.
  int32_t order_table[code_symbols];
  // Leaves 0 to 511, then the internal nodes in order of making; 1022 is the root.
  code_node node_table[code_nodes];
  // The list of the joins, heaviest first; afterwards [0] is the root, the
  // only entry read after a rebuild.
  code_node* node_list[code_symbols];
  // The links of node_table once more, as numbers.
  joined_pair joined_children[code_symbols - 1];
};

// Counts 1 and the identity order: the state at the start of every entry.
void reset_model(code_model* model);

// Rebuilds the tree from the counts by rebuild_code_tree, starting from the
// order of the previous rebuild. `joined_children` (may be null) receives the
// children as numbers.
void build_code_tree(const int32_t frequency_table[code_symbols], int32_t order_table[code_symbols],
                     code_node node_table[code_nodes], code_node* node_list[code_symbols],
                     joined_pair* joined_children = nullptr);

inline void rebuild_model(code_model* model) {
  build_code_tree(model->frequency_table, model->order_table, model->node_table, model->node_list,
                  model->joined_children);
}

// Every node's code (quorvex::pack::trace_code_paths), from the linked form.
void trace_code_paths(const code_node node_table[code_nodes], quorvex::pack::code_paths* paths);
