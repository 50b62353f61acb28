// libarchive, loaded when a command first reads or writes another archive
// format rather than when the tool starts. Linked in, it and the dozen
// libraries it pulls in (ICU, libxml2, the compressors) cost every run of
// the tool some 8 ms of loading and relocating before main(): longer than
// `quorvex test` of a small archive takes to decode it.
//
// The calls go through `libarchive_call(name)`, a pointer of the declared
// type resolved when the library was loaded. The program does not link
// libarchive, so a call not made through it fails to link, and one missing
// from the list below fails to compile.
#pragma once
#include <archive.h>
#include <archive_entry.h>

#include <string>

// Every libarchive function the tool calls.
#define QUORVEX_LIBARCHIVE_CALLS(X)                                                                            \
  X(archive_error_string) X(archive_set_error)                                                                 \
  X(archive_read_new) X(archive_read_free) X(archive_read_support_filter_all) X(archive_read_support_format_all) \
  X(archive_read_open) X(archive_read_open_fd) X(archive_read_open_filename) X(archive_read_next_header)       \
  X(archive_read_data)                                                                                         \
  X(archive_write_new) X(archive_write_free) X(archive_write_set_format_zip) X(archive_write_set_format_7zip)   \
  X(archive_write_set_format_pax) X(archive_write_add_filter_gzip) X(archive_write_add_filter_xz)              \
  X(archive_write_add_filter_zstd) X(archive_write_set_bytes_in_last_block) X(archive_write_open2)             \
  X(archive_write_header) X(archive_write_data) X(archive_write_close)                                         \
  X(archive_entry_new) X(archive_entry_free) X(archive_entry_pathname_utf8) X(archive_entry_hardlink)          \
  X(archive_entry_hardlink_utf8) X(archive_entry_filetype) X(archive_entry_size_is_set) X(archive_entry_size)  \
  X(archive_entry_is_encrypted) X(archive_entry_mtime_is_set) X(archive_entry_mtime)                           \
  X(archive_entry_mtime_nsec) X(archive_entry_atime_is_set) X(archive_entry_atime) X(archive_entry_atime_nsec) \
  X(archive_entry_birthtime_is_set) X(archive_entry_birthtime) X(archive_entry_birthtime_nsec)                 \
  X(archive_entry_set_pathname_utf8) X(archive_entry_set_filetype) X(archive_entry_set_perm)                   \
  X(archive_entry_set_size) X(archive_entry_set_mtime) X(archive_entry_set_atime) X(archive_entry_set_birthtime)

namespace host::libarchive {

enum call_index {
#define QUORVEX_LIBARCHIVE_INDEX(name) name##_index,
  QUORVEX_LIBARCHIVE_CALLS(QUORVEX_LIBARCHIVE_INDEX)
#undef QUORVEX_LIBARCHIVE_INDEX
  call_count
};

// Loads the library and resolves every call once (host/posix/loaded_library.h);
// true from then on. False with `error` saying why (the library or one of
// its calls missing).
bool load(std::string* error);

// The resolved calls, by call_index; set by load().
extern void* calls[call_count];

}  // namespace host::libarchive

#define libarchive_call(name) \
  (reinterpret_cast<decltype(&::name)>(::host::libarchive::calls[::host::libarchive::name##_index]))
