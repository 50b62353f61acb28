// The decoder's whole state between its calls, in one struct: where its bits
// come from and its bytes go, the output window, the two codes of the entry,
// the bit reader and the work area of its rebuilds. The
// state machine of an entry (symbol_decoder.cpp), its hot loop
// (fast_symbols.cpp) and the output window (output_window.cpp) share it.
#pragma once
#include <stdint.h>

#include "decoder/code_table.h"
#include "decoder/code_tree.h"
#include "decoder/coded_data.h"
#include "decoder/decoder.h"

// The output window: the entry's bytes on their way to the output file,
// written in 32768-byte pieces while the last 8192 bytes stay for later
// matches, as far as a match reaches back.
constexpr int32_t window_history = 8192;
constexpr int32_t window_piece = 32768;
constexpr int32_t window_size = window_piece + window_history;
static_assert(window_history == code_symbols << distance_bits, "the history holds the farthest match distance");

struct decoder_state {
  // Set by decoder_attach before the first entry.
  archive_reader* input;           // where the bits come from
  const volatile uint8_t* cancel;  // nonzero: stop after the symbol at hand

  // Where the current entry's bytes go; null: nowhere (decoded all the same).
  entry_sink* sink;
  // The coded byte in use, shifted so that its next bit is bit 0, and how many
  // of its bits are used up (0: the next bit needs a new byte).
  uint8_t bit_buffer;
  uint8_t bit_count;

  // Bytes produced in this entry; position 0 is the entry's first byte. The
  // window holds the positions from window_base (a multiple of 32768) up to
  // output_position - 1, at index position - window_base; once window_base
  // is above 0 it holds at least 8193.
  int32_t output_position;
  int32_t window_base;
  // Main symbols decoded in this entry.
  int32_t symbol_count;
  // The total count each model's tree was last built from (see rebuild_trees).
  int32_t built_total[2];

  list_model main_model;
  list_model distance_model;
  // Lookup tables of the two trees, filled at every rebuild point.
  code_table main_table;
  code_table distance_table;

  // The tree of the first rebuild of every entry (all counts 1, the identity
  // order), the same for both models: made once, then copied.
  bool first_tree_made;
  list_model first_model;
  code_table first_table;

  // The work area of the rebuild points.
  rebuild_work work;

  uint8_t window_buffer[window_size];
};

uint8_t read_bit(decoder_state* decoder);

// One symbol as read from the stream: the main symbol and, for a match, its
// length, distance symbol and distance.
struct decoded_symbol {
  int32_t main;
  int32_t match_length;
  int32_t distance;
  int32_t match_distance;
};
// Counts a symbol read whole and produces its bytes; the stream stands
// behind it, so that a match reaching before the entry's first byte is
// reported where it was read.
void produce_symbol(decoder_state* decoder, const decoded_symbol& symbol);

// Decodes symbols from the current block through the lookup tables, while
// the next symbol's bits surely lie in bytes that may be taken without a
// block read, up to `stop_count` symbols, `expanded_size` bytes or a cancel.
// The first symbol goes without those tests. Leaves the bit reader as if
// every bit had come through read_bit. Returns false when it decoded nothing.
bool decode_fast_symbols(decoder_state* decoder, int32_t expanded_size, int32_t stop_count);
// The same near the end of the current block, where decode_fast_symbols
// stops: symbols whose bits all lie in bytes that may be taken without a
// block read, one at a time. Returns false when the next symbol's bits do not
// (read_bit's business) or it decoded nothing.
bool decode_tail_symbols(decoder_state* decoder, int32_t expanded_size, int32_t stop_count);
