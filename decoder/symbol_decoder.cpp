// The entry's state machine: reset, rebuild points with the message pump, and
// symbol after symbol, through the lookup tables where the input allows and
// bit by bit through the tree where it does not (at block ends).
#include <string.h>

#include "archive/archive.h"
#include "decoder/decoder.h"
#include "decoder/decoder_state.h"
#include "decoder/output_window.h"
#include "platform/failure_exits.h"

void decoder_attach(decoder_state* decoder, archive_reader* input, const volatile uint8_t* cancel) {
  decoder->input = input;
  decoder->cancel = cancel;
}

uint8_t read_bit(decoder_state* d) {
  if (d->bit_count == 0) d->bit_buffer = next_archive_byte(d->input);
  uint8_t bit = d->bit_buffer & 1;
  d->bit_buffer >>= 1;
  d->bit_count = (d->bit_count + 1) & 7;
  return bit;
}

namespace {

// A model's counts summed, in a loop of its own, which the compiler makes
// wide: nothing in it may be written through the decoder's pointer.
int32_t total_count(const int32_t frequency_table[code_symbols]) {
  int32_t total = 0;
  for (int32_t s = 0; s < code_symbols; ++s) total += frequency_table[s];
  return total;
}

// `built_total` holds the total count each model's tree was last built
// from. Counts only grow within an entry, and every entry starts from the
// same counts and order (total 512), so an equal total means the same counts
// and order, hence the same tree: that rebuild is skipped.
void rebuild_trees(decoder_state* decoder) {
  decoder_state& state = *decoder;
  list_model* models[2] = {&state.main_model, &state.distance_model};
  code_table* tables[2] = {&state.main_table, &state.distance_table};
  int32_t to_build[2];
  int32_t builds = 0;
  for (int32_t m = 0; m < 2; ++m) {
    int32_t total = total_count(models[m]->frequency_table);
    if (total == state.built_total[m]) continue;
    state.built_total[m] = total;
    if (total != code_symbols) {
      to_build[builds++] = m;
      continue;
    }
    if (!state.first_tree_made) {
      reset_list_model(&state.first_model);
      rebuild_list_model(&state.work, &state.first_model);
      fill_code_table(&state.work, state.first_model.joined_children, &state.first_table);
      state.first_tree_made = true;
    }
    // Counts 1 and the order of a fresh entry: a sort would leave the list
    // as it is, and the tree is the first one.
    memcpy(models[m]->joined_children, state.first_model.joined_children, sizeof state.first_model.joined_children);
    *tables[m] = state.first_table;
  }
  if (builds == 0) return;
  // One tree alone goes through the two-tree rebuild as both.
  rebuild_list_models(&state.work, models[to_build[0]], models[to_build[builds - 1]]);
  for (int32_t b = 0; b < builds; ++b) {
    fill_code_table(&state.work, models[to_build[b]]->joined_children, tables[to_build[b]]);
  }
}

int32_t walk_tree(decoder_state* decoder, const list_model& model) {
  int32_t node = root_node;
  do {
    node = model.joined_children[node - code_symbols][read_bit(decoder)];
  } while (node >= code_symbols);
  return node;
}

int32_t read_extra_bits(decoder_state* decoder, int count) {
  int32_t value = 0;
  for (int i = 0; i < count; ++i) value |= read_bit(decoder) << i;
  return value;
}

void decode_symbol_bitwise(decoder_state* decoder) {
  decoder_state& state = *decoder;
  decoded_symbol symbol = {};
  symbol.main = walk_tree(decoder, state.main_model);
  if (symbol.main >= first_length_symbol) {
    symbol.match_length = symbol.main - length_bias;
    if (symbol.main == long_match_symbol) symbol.match_length += read_extra_bits(decoder, long_match_bits);
    symbol.distance = walk_tree(decoder, state.distance_model);
    symbol.match_distance = (symbol.distance << distance_bits) + read_extra_bits(decoder, distance_bits) + 1;
  }
  produce_symbol(decoder, symbol);
}

}  // namespace

void produce_symbol(decoder_state* decoder, const decoded_symbol& symbol) {
  decoder_state& state = *decoder;
  ++state.main_model.frequency_table[symbol.main];
  if (symbol.main < first_length_symbol) {
    window_put(decoder, static_cast<uint8_t>(symbol.main));
  } else {
    ++state.distance_model.frequency_table[symbol.distance];
    // Before the entry's first byte lies nothing a sound archive refers to.
    if (symbol.match_distance > state.output_position) report_damaged_archive();
    window_copy(decoder, symbol.match_distance, symbol.match_length);
  }
  ++state.symbol_count;
}

void expand_entry(decoder_state* decoder, int32_t expanded_size, entry_sink* sink) {
  decoder_state& state = *decoder;
  state.sink = sink;
  state.bit_count = 0;
  window_reset(decoder);
  reset_list_model(&state.main_model);
  reset_list_model(&state.distance_model);
  state.symbol_count = 0;
  while (state.output_position < expanded_size && *state.cancel == 0) {
    if (is_rebuild_point(state.symbol_count)) {
      rebuild_trees(decoder);
      // The only moment the user interface is served (and a Cancel click
      // lands) while an entry is decoded.
      platform_front->pump_one_message();
    }
    int32_t stop_count = next_rebuild_point(state.symbol_count);
    if (!decode_fast_symbols(decoder, expanded_size, stop_count) &&
        !decode_tail_symbols(decoder, expanded_size, stop_count)) {
      decode_symbol_bitwise(decoder);
    }
  }
}
