// Links the extractor's logic over the Win32 layer with no C++ runtime and no
// C start-up code: the reader interface and the extraction loop, with their
// state in static instances as the stub keeps them. Never run: the build
// itself is the check.
#include "archive/archive.h"
#include "decoder/decoder_state.h"
#include "extract/entry_reader.h"
#include "extract/extract.h"
#include "platform/win32/win32_platform.h"

static archive_reader reader;
static decoder_state decoder;
static extraction_run run;
static entry_record record;

extern "C" void link_check_entry() {
  install_platform(&win32_file_layer, &win32_user_front);
  run.reader = &reader;
  run.decoder = &decoder;
  if (!open_archive(&reader, "link-check.exe") && check_password(&reader)) {
    decoder_attach(&decoder, &reader, &run.cancel_requested);
    if (read_next_record(&reader, ".\\", &record) && !record.is_folder) read_entry_data(&decoder, &record, nullptr);
    extract_all(&run, ".\\");
  }
  end_process(0);
}
