// The file layer of the portable tool: the system's layer, watched so that the
// progress line and the messages can tell how far the archive has been read
// and why a write failed.
#pragma once
#include <cstdint>
#include <string>

#include "platform/platform.h"

struct cli_file_counts {
  int64_t archive_length = 0;    // of the file opened for reading
  int64_t archive_position = 0;  // of that file: how far it has been read
  int64_t bytes_written = 0;     // to output files, or decoded by list and test
  int64_t entry_bytes = 0;       // to the output file open now
  int last_error = 0;            // the last I/O result that was not 0
};
extern cli_file_counts cli_files_seen;

// What the logic opens the archive by: open_read of either layer below
// takes this very text (not an equal one) for the file named by
// cli_files_archive_path, opened by its own path, whatever its characters.
extern const char archive_name_for_the_logic[];
void cli_files_archive_path(const std::string& utf8_path);

extern const file_layer cli_file_layer;
