// The page's files, kept by the worker's script (web/page_system.js): the
// files and folders dropped on the page, read piece by piece from the
// browser's File objects, and the files the page makes, collected in pieces
// that become one download each. Paths are UTF-8 with '/' between folders.
#pragma once
#include <stdint.h>

extern "C" {

struct page_status {
  int32_t kind;  // 0 none, 1 file, 2 folder
  int32_t id;    // a file's number, for page_read
  double size;
  double modified;  // milliseconds since 1970, UTC
};

// False (0) when nothing is at `path`.
int page_status_of(const char* path, page_status* status);
// The names in a folder, each ended by a zero byte, the list by one more;
// malloc'd, null when `path` is no folder.
char* page_folder_names(const char* path);
int page_make_folder(const char* path);
// The size of file `id`: a dropped file does not change.
double page_file_size(int32_t id);
// Up to `count` bytes of file `id` at `offset`; -1 when it cannot be read.
int32_t page_read(int32_t id, double offset, void* out, int32_t count);

// A file the page makes: a number for the calls below; 0 when it cannot be
// made (a folder is in the way).
int32_t page_output_create(const char* path);
int page_output_write(int32_t output, double offset, const void* bytes, int32_t count);
// Its three times, each as the high and low halves of a FILETIME.
void page_output_times(int32_t output, uint32_t creation_high, uint32_t creation_low, uint32_t access_high,
                       uint32_t access_low, uint32_t write_high, uint32_t write_low);
// Done with it: it is kept as made, or dropped when not `keep`.
void page_output_close(int32_t output, int keep);
// Drops the file made at `path`.
int page_output_remove(const char* path);

// Text the tool prints: 1 its output, 2 its messages.
void page_console(int32_t stream, const char* text, int32_t length);
}
