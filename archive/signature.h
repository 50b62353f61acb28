// A signed program file. Authenticode signing appends to the file as it was
// made zero bytes up to an 8-byte boundary and then a certificate table, and
// records where that table lies in the security directory of the PE header.
// Such a file is longer than its archive records, and that is all it is.
#pragma once
#include <stdint.h>

#include "archive/archive.h"

// True when the bytes of the archive file from total_size up to `file_length`
// are exactly a signature's: at most 7 zero bytes up to the 8-byte boundary,
// then the certificate table that the program's own PE header (in the first
// stub_size bytes) places there, reaching the end of the file. When true,
// archive_file stands right after total_size again. A failing read ends the
// run (report_read_failure).
bool only_signature_follows(archive_reader* reader, int64_t file_length);
