// The codes of a built tree as a lookup table that decodes the first bits of
// a code in one step.
#pragma once
#include <stdint.h>

#include "decoder/code_tree.h"
#include "decoder/coded_data.h"

// Lookup tables take the next 10 bits of the stream, the first in bit 0.
// Every entry starts with 9-bit codes and most symbols keep codes of 10 bits
// or fewer, while 1024 entries (2 KB) stay cheap to fill at every rebuild
// point; longer codes go on from the node the 10 bits reach.
constexpr int32_t table_bits = 10;
constexpr int32_t table_size = 1 << table_bits;

// A table entry (16 bits):
//   bits 0-5    length of the code when it ends within the 10 bits (1 to 10);
//   bits 6-14   then its symbol.
//   bits 0-5 = 0: the code is longer; bits 6-15 are the number of the
//   internal node those 10 bits lead to, where the walk goes on.
// The length comes first so that a 64-bit shift by the entry's low byte (the
// processor takes the count modulo 64) drops the code: one step less between
// the lookup and the next one.
constexpr uint16_t entry_length_mask = 0x3F;
constexpr uint16_t entry_value_shift = 6;
static_assert(table_bits <= entry_length_mask, "a code length within the table fits bits 0-5");
static_assert(root_node < 1 << (16 - entry_value_shift), "every node number fits the value bits");

inline uint32_t entry_length(uint32_t entry) { return entry & entry_length_mask; }
inline uint32_t entry_value(uint32_t entry) { return entry >> entry_value_shift; }

// The most bits one symbol takes from the stream: a main code, the escape's
// extra bits, a distance code and its extra bits.
constexpr int32_t longest_symbol_bits = longest_code + long_match_bits + longest_code + distance_bits;
// Its last bit lies at most this many bytes after the byte of its first bit,
// which may be the last bit of that byte.
constexpr int32_t symbol_bytes = (7 + longest_symbol_bits - 1) / 8;
static_assert(longest_symbol_bits == 104 && symbol_bytes == 13, "the reach the hot loop was measured with");

struct code_table {
  uint16_t entry[table_size];
};

// Fills the table from a tree given as its joined nodes' children, walking
// the tree in `work`.
void fill_code_table(rebuild_work* work, const joined_pair joined_children[code_symbols - 1], code_table* table);
