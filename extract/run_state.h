// The state of one extraction run (extract_all), owned by its caller: the
// stub keeps one static instance; the portable tool and the tests their own.
// A front follows the run through it (the record at hand, Cancel).
#pragma once
#include <stdint.h>

#include "archive/archive.h"
#include "decoder/decoder.h"
#include "extract/entry_reader.h"
#include "platform/byte_string.h"
#include "platform/platform.h"

struct extraction_run {
  archive_reader* reader;
  decoder_state* decoder;

  // The file being written; at most one at a time.
  platform_file output_file;
  // The name `output_file` was opened under, for the deletion after a failure.
  byte_string output_path;
  // Set by Cancel (progress window, overwrite question, Ctrl-C); cleared by
  // extract_all.
  volatile uint8_t cancel_requested;

  // The record read last: its previous_name is, once read, the current
  // entry's name.
  entry_record record;

  // Told about every record once it has been read and its name accepted,
  // before anything is made for it; a file's fixed fields are read by then.
  // Returns whether the entry is wanted: a folder not wanted is not made, a
  // file not wanted is decoded and skipped as after a "no" at the overwrite
  // question, without the question. Null (the stub): every entry is wanted.
  bool (*entry_chooser)(extraction_run* run);

  // Work texts of the folder steps.
  byte_string failing_prefix;
  byte_string folder_part;
};
