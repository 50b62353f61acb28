#include "decoder/code_table.h"

#include <string.h>

// The walk queue (rebuild_work) goes down the tree one depth at a time,
// never deeper than the table.
static_assert(root_node <= 0xFFFF && table_bits <= 16, "a node number and its path share a queue entry");

void fill_code_table(rebuild_work* work, const joined_pair joined_children[code_symbols - 1], code_table* table) {
  uint32_t* const walk_queue = work->walk_queue;
  // After depth d the first 2^d entries decode d bits. Going one deeper
  // doubles them, then the two children of every internal node of depth d
  // overwrite the two copies of its entry. No loop depends on a code length.
  uint16_t* entry = table->entry;
  const uint32_t* queue = walk_queue;
  uint32_t* next = walk_queue;
  *next++ = root_node;
  for (uint32_t depth = 1; depth <= table_bits; ++depth) {
    uint32_t half = 1u << (depth - 1);
    if (depth > 1) memcpy(entry + half, entry, half * sizeof *entry);
    uint32_t leaf_length = depth;
    const uint32_t* depth_end = next;
    for (; queue < depth_end; ++queue) {
      uint32_t bits = *queue >> 16;
      const int16_t* children = joined_children[(*queue & 0xFFFF) - code_symbols];
      for (uint32_t bit = 0; bit < 2; ++bit) {
        // A leaf's entry: length and symbol (its node number); an internal
        // node's: its number, for the walk beyond the table, and a place in
        // the queue for the next depth.
        uint32_t child = static_cast<uint16_t>(children[bit]);
        uint32_t child_bits = bits | (bit ? half : 0);
        uint32_t internal = child >> symbol_bits;  // node numbers from 512 up
        entry[child_bits] = static_cast<uint16_t>(child << entry_value_shift | (leaf_length & (internal - 1)));
        *next = child | child_bits << 16;
        next += internal;
      }
    }
  }
}
