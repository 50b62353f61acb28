// The entry's state machine: reset, rebuild points with the message pump, and
// symbol after symbol, through the lookup tables where the input allows and
// bit by bit through the tree where it does not (at block ends).
#include <string.h>

#include "archive/archive.h"
#include "decoder/decoder.h"
#include "decoder/decoder_state.h"
#include "decoder/output_window.h"
#include "platform/failure_exits.h"

decoder_state decoder;

void decoder_attach(platform_file* output, const volatile uint8_t* cancel) {
  decoder.output = output;
  decoder.cancel = cancel;
}

void decoder_skip(uint8_t skip) { decoder.skip = skip; }

uint8_t read_bit() {
  decoder_state& d = decoder;
  if (d.bit_count == 0) d.bit_buffer = next_archive_byte();
  uint8_t bit = d.bit_buffer & 1;
  d.bit_buffer >>= 1;
  d.bit_count = (d.bit_count + 1) & 7;
  return bit;
}

void pump_one_message() { platform_front->pump_one_message(); }

namespace {

// `total_built_from` is the total count the model's tree was last built
// from. Counts only grow within an entry, and every entry starts from the
// same counts and order (total 512), so an equal total means the same counts
// and order, hence the same tree: the rebuild is skipped.
void rebuild(list_model* model, code_table* table, int32_t* total_built_from) {
  int32_t total = 0;
  for (int32_t count : model->frequency_table) total += count;
  if (total == *total_built_from) return;
  if (total == code_symbols) {
    decoder_state& state = decoder;
    if (!state.first_tree_made) {
      reset_list_model(&state.first_model);
      rebuild_list_model(&state.first_model);
      fill_code_table(state.first_model.joined_children, &state.first_table);
      state.first_tree_made = true;
    }
    // Counts 1 and the order of a fresh entry: a sort would leave the list
    // as it is, and the tree is the first one.
    memcpy(model->joined_children, state.first_model.joined_children, sizeof state.first_model.joined_children);
    *table = state.first_table;
  } else {
    rebuild_list_model(model);
    fill_code_table(model->joined_children, table);
  }
  *total_built_from = total;
}

int32_t walk_tree(const list_model& model) {
  int32_t node = root_node;
  do {
    node = model.joined_children[node - code_symbols][read_bit()];
  } while (node >= code_symbols);
  return node;
}

int32_t read_extra_bits(int count) {
  int32_t value = 0;
  for (int i = 0; i < count; ++i) value |= read_bit() << i;
  return value;
}

void decode_symbol_bitwise() {
  decoder_state& state = decoder;
  int32_t s = walk_tree(state.main_model);
  ++state.main_model.frequency_table[s];
  if (s < first_length_symbol) {
    window_put(static_cast<uint8_t>(s));
  } else {
    int32_t match_length = s - length_bias;
    if (s == long_match_symbol) match_length += read_extra_bits(long_match_bits);
    int32_t d = walk_tree(state.distance_model);
    ++state.distance_model.frequency_table[d];
    int32_t match_distance = (d << distance_bits) + read_extra_bits(distance_bits) + 1;
    // Before the entry's first byte lies nothing a sound archive refers to.
    if (match_distance > state.output_position) report_damaged_archive();
    window_copy(match_distance, match_length);
  }
  ++state.symbol_count;
}

}  // namespace

void expand_entry(int32_t expanded_size) {
  decoder_state& state = decoder;
  state.bit_count = 0;
  window_reset();
  reset_list_model(&state.main_model);
  reset_list_model(&state.distance_model);
  state.symbol_count = 0;
  while (state.output_position < expanded_size && *state.cancel == 0) {
    if (is_rebuild_point(state.symbol_count)) {
      rebuild(&state.main_model, &state.main_table, &state.built_total[0]);
      rebuild(&state.distance_model, &state.distance_table, &state.built_total[1]);
      pump_one_message();
    }
    if (!decode_fast_symbols(expanded_size, next_rebuild_point(state.symbol_count))) decode_symbol_bitwise();
  }
}
