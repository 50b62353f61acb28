/*
 * Builds code trees and their bit codes for the models. Each rebuild uses its thread's own scratch
 * work. build_code_tree turns the order table into a leaf list, has the tree rebuilt, writes the
 * new order back, and then links the node table: leaves first, then each joined node to two
 * earlier nodes. trace_code_paths walks the joined pairs from the root down and gives every node
 * its code bits and length.
 */
#include "pack/code_model.h"

namespace quorvex::pack {

namespace {

rebuild_work& thread_work() {
  // Made on the thread's first call and kept for the thread's life, so parallel rebuilds never
  // share scratch state.
  thread_local rebuild_work work;
  return work;
}

}  // namespace

void rebuild_code_trees_in_thread(list_model* a, list_model* b) {
  rebuild_code_trees(&thread_work(), a->frequency_table, a->leaf_list, a->joined_children, b->frequency_table,
                     b->leaf_list, b->joined_children);
}

void rebuild_code_tree_in_thread(const int32_t frequency_table[code_symbols], int16_t leaf_list[code_symbols],
                                 joined_pair children[code_symbols - 1]) {
  rebuild_code_tree(&thread_work(), frequency_table, leaf_list, children);
}

void reset_model(code_model* model) {
  for (int32_t s = 0; s < code_symbols; ++s) {
    // Every symbol starts at weight 1, in the position of its own number; for example, symbol 5
    // sits at position 5.
    model->frequency_table[s] = 1;
    model->order_table[s] = s;
  }
}

void build_code_tree(const int32_t frequency_table[code_symbols], int32_t order_table[code_symbols],
                     code_node node_table[code_nodes], code_node* node_list[code_symbols],
                     joined_pair* joined_children) {
  joined_pair spare_children[code_symbols - 1];
  // Without a caller's array, the joined pairs go to a local one, which is needed only until the
  // nodes are linked.
  if (joined_children == nullptr) joined_children = spare_children;
  int16_t list[code_symbols];
  // order_table maps a symbol to its position; list holds the inverse, position to symbol, which
  // the rebuild reorders.
  for (int32_t s = 0; s < code_symbols; ++s) list[order_table[s]] = static_cast<int16_t>(s);
  rebuild_code_tree_in_thread(frequency_table, list, joined_children);
  // Inverts the rebuilt list back, so order_table holds each symbol's new position.
  for (int32_t p = 0; p < code_symbols; ++p) order_table[list[p]] = p;

  for (int32_t s = 0; s < code_symbols; ++s) {
    code_node& leaf = node_table[s];
    leaf.symbol = s;
    leaf.weight = frequency_table[s];
    leaf.child0 = nullptr;
    leaf.child1 = nullptr;
  }
  // A joined node's children were made before it.
  for (int32_t k = 0; k < code_symbols - 1; ++k) {
    code_node& node = node_table[code_symbols + k];
    node.child0 = &node_table[joined_children[k][0]];
    node.child1 = &node_table[joined_children[k][1]];
    // A joined node weighs the sum of its children, as the children were filled in first.
    node.weight = node.child0->weight + node.child1->weight;
  }
  node_list[0] = &node_table[root_node];
}

void trace_code_paths(const joined_pair children[code_symbols - 1], code_paths* paths) {
  // The root's path is empty. Each step down appends one bit at the parent's length: 0 for the
  // first child, 1 for the second. For example, a parent with bits 1 and length 1 gives its
  // children bits 01 and 11, both of length 2.
  paths->bits[root_node] = 0;
  paths->length[root_node] = 0;
  // A node's children were made before it or are leaves, so one pass from
  // the root down to the first joined node reaches every node.
  for (int32_t n = root_node; n >= code_symbols; --n) {
    uint64_t bits = paths->bits[n];
    uint8_t length = paths->length[n];
    int32_t zero = children[n - code_symbols][0];
    int32_t one = children[n - code_symbols][1];
    paths->bits[zero] = bits;
    paths->bits[one] = bits | uint64_t{1} << length;
    paths->length[zero] = paths->length[one] = static_cast<uint8_t>(length + 1);
  }
}

void trace_code_paths(const code_node node_table[code_nodes], code_paths* paths) {
  joined_pair children[code_symbols - 1];
  for (int32_t k = 0; k < code_symbols - 1; ++k) {
    const code_node& node = node_table[code_symbols + k];
    // Turns child pointers back into node indices, so the pair-based trace can run on a linked
    // node table.
    children[k][0] = static_cast<int16_t>(node_index(node_table, node.child0));
    children[k][1] = static_cast<int16_t>(node_index(node_table, node.child1));
  }
  trace_code_paths(children, paths);
}

}  // namespace quorvex::pack
