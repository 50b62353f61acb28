#include "decoder/output_window.h"

#include <string.h>

#include "platform/failure_exits.h"

static void write_front(int32_t count) {
  platform_files->write_exact(decoder.output, decoder.window_buffer, count);
  if (platform_files->io_result() != 0) report_write_failure();
}

void window_reset() {
  decoder.output_position = 0;
  decoder.window_base = 0;
}

void window_shift() {
  if (decoder.skip == 0) write_front(window_piece);
  memcpy(decoder.window_buffer, decoder.window_buffer + window_piece, window_history);
  decoder.window_base += window_piece;
}

void window_copy(int32_t distance, int32_t length) {
  // Byte by byte, each read against the window_base of its moment, since a
  // copy may cross a shift. The hot loop copies its matches wide itself and
  // leaves only those at the end of a block or of the window to this.
  for (int32_t k = 0; k < length; ++k) window_put(window_byte(decoder.output_position - distance));
}

void window_flush() {
  if (decoder.output_position > decoder.window_base) write_front(decoder.output_position - decoder.window_base);
}
