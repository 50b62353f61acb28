// Expanding one file entry's coded data: the decoder's interface.
//
// A decoder_state (decoder/decoder_state.h) is plain data that its caller
// owns, with every table and work area it needs (the stub keeps one static
// instance). It reads its bits from an archive reader and hands the bytes it
// produces to a sink, 32768 at a time.
#pragma once
#include <stdint.h>

#include "archive/archive.h"

struct decoder_state;

// Where an entry's bytes go: `put` takes the next `count` of them. It never
// returns on a failure (it ends the run through platform/failure_exits.h).
struct entry_sink {
  void (*put)(entry_sink* sink, const uint8_t* bytes, int32_t count);
};

// Before the first entry: the reader the bits come from, and the flag that
// stops an entry (Cancel) when it turns nonzero.
void decoder_attach(decoder_state* decoder, archive_reader* input, const volatile uint8_t* cancel);

// Decodes symbols until `expanded_size` bytes are produced or the cancel
// flag is set, passing bytes through the output window to `sink`; a null
// sink takes nothing (the entry is decoded all the same: the next record
// follows its data). Serves the user interface (pump_one_message) after
// every tree rebuild. The final window_flush is the caller's.
void expand_entry(decoder_state* decoder, int32_t expanded_size, entry_sink* sink);

// Hands what the window still holds to the sink.
void window_flush(decoder_state* decoder);

// Bytes the last entry decoded to: its recorded size, or a little more when
// its last match runs past that size (the size is tested between symbols
// only), or fewer after a cancel.
int32_t decoded_length(const decoder_state* decoder);
