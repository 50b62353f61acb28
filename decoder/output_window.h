// The output window (decoder_state.h): the entry's bytes on their way to the
// output file.
#pragma once
#include <stdint.h>

#include "decoder/decoder_state.h"

void window_reset();
// Writes the first piece of a full buffer (unless skipping) and moves the
// history to the front.
void window_shift();

// The test comes before the store: a buffer that ends up exactly full is
// written whole by window_flush.
inline void window_put(uint8_t byte) {
  decoder_state& d = decoder;
  if (d.output_position - d.window_base >= window_size) window_shift();
  d.window_buffer[d.output_position - d.window_base] = byte;
  ++d.output_position;
}

// `position` lies within the last 8192 bytes appended.
inline uint8_t window_byte(int32_t position) { return decoder.window_buffer[position - decoder.window_base]; }

// Appends `length` bytes, each a copy of the byte `distance` places before it,
// so a distance shorter than the length repeats the last `distance` bytes.
// The same as window_put(window_byte(output_position - distance)) per byte.
void window_copy(int32_t distance, int32_t length);

// Writes what the window still holds to the output file.
void window_flush();
