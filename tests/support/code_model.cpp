/*
 * Builds the linked-node code tree that tests walk, using the decoder's own rebuild_code_tree, and
 * converts it back into the numeric child pairs the pack's path tracer takes. build_code_tree
 * turns order_table (symbol to position) into the position-indexed list that rebuild_code_tree
 * reorders, then turns the new list back, so the order carries over to the next rebuild. Leaves
 * are node_table 0 to 511 and joined node k is 512 + k, so child pointers and numbers map one to
 * one.
 */
#include "support/code_model.h"

void reset_model(code_model* model) {
  for (int32_t s = 0; s < code_symbols; ++s) {
    model->frequency_table[s] = 1;
    model->order_table[s] = s;
  }
}

void build_code_tree(const int32_t frequency_table[code_symbols], int32_t order_table[code_symbols],
                     code_node node_table[code_nodes], code_node* node_list[code_symbols],
                     joined_pair* joined_children) {
  // Used when the caller does not want the children as numbers.
  joined_pair spare_children[code_symbols - 1];
  if (joined_children == nullptr) joined_children = spare_children;
  int16_t list[code_symbols];
  // The inverse of order_table: if order_table[5] is 0, then list[0] is 5.
  for (int32_t s = 0; s < code_symbols; ++s) list[order_table[s]] = static_cast<int16_t>(s);
  // A work area of each thread's own, as the maker's threads have.
  thread_local rebuild_work work;
  rebuild_code_tree(&work, frequency_table, list, joined_children);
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
    node.weight = node.child0->weight + node.child1->weight;
  }
  // Only the root entry of node_list is set here.
  node_list[0] = &node_table[root_node];
}

void trace_code_paths(const code_node node_table[code_nodes], quorvex::pack::code_paths* paths) {
  joined_pair children[code_symbols - 1];
  for (int32_t k = 0; k < code_symbols - 1; ++k) {
    const code_node& node = node_table[code_symbols + k];
    // node_index turns the links back into the numbers they were made from.
    children[k][0] = static_cast<int16_t>(node_index(node_table, node.child0));
    children[k][1] = static_cast<int16_t>(node_index(node_table, node.child1));
  }
  quorvex::pack::trace_code_paths(children, paths);
}
