#include "decoder/output_window.h"

#include <string.h>

static void hand_over_front(decoder_state* d, int32_t count) {
  if (d->sink) d->sink->put(d->sink, d->window_buffer, count);
}

void window_reset(decoder_state* d) {
  d->output_position = 0;
  d->window_base = 0;
}

void window_shift(decoder_state* d) {
  hand_over_front(d, window_piece);
  memcpy(d->window_buffer, d->window_buffer + window_piece, window_history);
  d->window_base += window_piece;
}

void window_copy(decoder_state* d, int32_t distance, int32_t length) {
  // Byte by byte, each read against the window_base of its moment, since a
  // copy may cross a shift. The hot loop copies its matches wide itself and
  // leaves only those at the end of a block or of the window to this.
  for (int32_t k = 0; k < length; ++k) window_put(d, window_byte(d, d->output_position - distance));
}

void window_flush(decoder_state* d) {
  if (d->output_position > d->window_base) hand_over_front(d, d->output_position - d->window_base);
}

int32_t decoded_length(const decoder_state* d) { return d->output_position; }
