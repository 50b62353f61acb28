// The symbol decoder, step by step.
#include "support/reference_decoder.h"

#include "archive/archive.h"
#include "decoder/decoder.h"
#include "decoder/output_window.h"
#include "platform/failure_exits.h"

namespace {

// State shared by the helpers for one entry; reference_expand_entry resets what it reads before
// decoding, so two runs must not interleave.
code_model main_tree;
code_model distance_tree;
archive_reader* input;
uint8_t bit_buffer;
uint8_t bit_count;

// Bits come low first; a fresh byte is read whenever the count wraps to 0, and bits left in an
// entry's last byte are dropped when the next entry resets the count.
int next_bit() {
  if (bit_count == 0) bit_buffer = read_archive_byte(input);
  int bit = bit_buffer & 1;
  bit_buffer >>= 1;
  bit_count = (bit_count + 1) % 8;
  return bit;
}

// Starts at the root, node_list[0], and follows child1 on a 1 bit until a node without child0, a
// leaf.
int32_t decode(const code_model& model) {
  const code_node* node = model.node_list[0];
  do {
    node = next_bit() == 1 ? node->child1 : node->child0;
  } while (node->child0 != nullptr);
  return node->symbol;
}

void reset(code_model& model) {
  for (int32_t s = 0; s < 512; ++s) {
    model.frequency_table[s] = 1;
    model.order_table[s] = s;
  }
}

void build(code_model& model) {
  reference_build_code_tree(model.frequency_table, model.order_table, model.node_table, model.node_list);
}

}  // namespace

void reference_expand_entry(decoder_state* decoder, int32_t expanded_size, entry_sink* sink) {
  input = decoder->input;
  decoder->sink = sink;
  bit_count = 0;
  window_reset(decoder);
  reset(main_tree);
  reset(distance_tree);
  int32_t produced = 0;
  int32_t symbol_count = 0;
  while (produced < expanded_size && *decoder->cancel == 0) {
    // Rebuilds at every 256th symbol below 2048, then at every 1024th: symbols 0, 256, up to 1792,
    // then 2048, 3072, 4096. Each rebuild is followed by one pump.
    if (symbol_count % 256 == 0 && (symbol_count < 2048 || symbol_count % 1024 == 0)) {
      build(main_tree);
      build(distance_tree);
      platform_front->pump_one_message();
    }
    int32_t s = decode(main_tree);
    // The raised count takes effect only at the next rebuild.
    main_tree.frequency_table[s] += 1;
    if (s < 256) {
      window_put(decoder, static_cast<uint8_t>(s));
      produced += 1;
    } else {
      // Symbols 256 to 510 give lengths 2 to 256; 511 gives 257 plus a 12-bit extra, at most 4352.
      int32_t match_length = s - 254;
      if (s == 511) {
        for (int i = 0; i <= 11; ++i) match_length += next_bit() << i;
      }
      int32_t d = decode(distance_tree);
      distance_tree.frequency_table[d] += 1;
      // Each distance symbol covers 16 distances from 16d+1: d of 2 with low bits 0101 gives 38.
      int32_t match_distance = 16 * d + 1;
      for (int i = 0; i <= 3; ++i) match_distance += next_bit() << i;
      if (match_distance > produced) report_damaged_archive();
      // Byte by byte, so a match may overlap what it writes: distance 1 and length 4 repeat the
      // last byte four times.
      for (int32_t k = 0; k < match_length; ++k) {
        window_put(decoder, window_byte(decoder, produced - match_distance + k));
      }
      produced += match_length;
    }
    symbol_count += 1;
  }
}
