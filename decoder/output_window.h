// The output window (decoder_state.h): the entry's bytes on their way to the
// output file.
#pragma once
#include <stdint.h>

#include "decoder/decoder_state.h"

void window_reset(decoder_state* d);
// Hands the first piece of a full buffer to the sink and moves the history
// to the front.
void window_shift(decoder_state* d);

// The test comes before the store: a buffer that ends up exactly full is
// handed over whole by window_flush.
inline void window_put(decoder_state* d, uint8_t byte) {
  if (d->output_position - d->window_base >= window_size) window_shift(d);
  d->window_buffer[d->output_position - d->window_base] = byte;
  ++d->output_position;
}

// `position` lies within the last 8192 bytes appended.
inline uint8_t window_byte(const decoder_state* d, int32_t position) {
  return d->window_buffer[position - d->window_base];
}

// Appends `length` bytes, each a copy of the byte `distance` places before it,
// so a distance shorter than the length repeats the last `distance` bytes.
// The same as window_put(window_byte(output_position - distance)) per byte.
void window_copy(decoder_state* d, int32_t distance, int32_t length);
