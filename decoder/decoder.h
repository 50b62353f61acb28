// Expanding one file entry's coded data.
#pragma once
#include <stdint.h>

#include "platform/platform.h"

// Before the first entry: the file the entries' bytes go to, and the flag
// that stops an entry (Cancel) when it turns nonzero.
void decoder_attach(platform_file* output, const volatile uint8_t* cancel);

// 1: the next entries are decoded but nothing is written.
void decoder_skip(uint8_t skip);

// Decodes symbols until `expanded_size` bytes are produced or the cancel
// flag is set, passing bytes through the output window. The final
// window_flush is the caller's.
void expand_entry(int32_t expanded_size);

// Takes at most one queued window message and dispatches it. Called after
// every tree rebuild: the only moment the user interface is served (and a
// Cancel click lands) while an entry is decoded.
void pump_one_message();
