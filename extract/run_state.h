// The state of the extraction run, for the fronts that follow it and the
// exits that end it. The stub only runs it; the portable tool lists entries
// and shows progress from it.
#pragma once
#include <stdint.h>

#include "platform/byte_string.h"
#include "platform/platform.h"

// The file being written; at most one at a time.
extern platform_file output_file;
// The name `output_file` was opened under, for the deletion after a failure.
extern byte_string output_path;
// Set by Cancel (progress window, overwrite question, Ctrl-C); cleared by
// extract_all.
extern volatile uint8_t cancel_requested;

// The name of the record read last, as it resolved (a folder's with "\.").
extern byte_string previous_name;
// The destination folder followed by that name.
extern byte_string full_path;
// The fixed fields of the current file entry.
extern file_time creation_time;
extern file_time last_access_time;
extern file_time last_write_time;
extern int32_t expanded_size;

// Told about every record once it has been read and its name accepted, before
// anything is made for it; a file's fixed fields are read by then. Returns
// whether the entry is wanted: a folder not wanted is not made, a file not
// wanted is decoded and skipped as after a "no" at the overwrite question,
// without the question. Null (the stub): every entry is wanted.
extern bool (*entry_chooser)(bool is_folder);
