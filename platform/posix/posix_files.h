// The file layer on Linux, for the portable tool and the tests
// (posix_files.cpp, with read_ahead.cpp and the iconv conversions of
// cp932_iconv.h).
//
// Paths arrive as code page 932 bytes with backslashes and become UTF-8 paths
// with slashes (utf8_path_from_archive). A path that does not convert fails the
// operation with EILSEQ in the I/O result; nothing is guessed.
#pragma once
#include "platform/cp932_step.h"
#include "platform/posix/cp932_iconv.h"
#include "platform/platform.h"

extern const file_layer posix_file_layer;

// From now on every path that starts with `root_folder` (a folder text as the
// logic takes it: code page 932, ending in a backslash) is resolved below it
// without following a symbolic link: the folders on the way are opened one by
// one from the root's descriptor with O_NOFOLLOW, and the calls act on the
// last component through that folder (openat, mkdirat, unlinkat, fstatat),
// so that a link swapped in during the run cannot redirect them either. The
// folders of the last walk stay open and are used again only while their
// names still lead to them; a new file is made with one openat2 that refuses
// every link and every way out of the root, where the kernel has it.
// There find_path answers path_link for a link in the last place and
// path_absent when a folder on the way is a link. The root itself is opened
// as named, links and all, and it and the folders above it are not looked
// up again: find_path answers path_folder for them. Null lifts the rule.
// False, with nothing changed, when the root cannot be opened.
//
// `host_folder`, when given, is the root's own path on the system (UTF-8),
// and `root_folder` only the text the logic puts in front of the names
// below it: a folder without a code page 932 form is reached all the same.
bool posix_files_confine_to(const char* root_folder, const char* host_folder = nullptr);

// open_read of a file named by its own path on the system (UTF-8), which
// need not have a code page 932 form.
void posix_files_open_host_file(platform_file* file, const char* host_path);

// create_write never writes into something that exists: a file (whatever
// its hard links) or a symbolic link in the way is removed and the file made
// anew. These I/O results, beyond errno's, tell what stood there and was
// left as it is.
enum posix_refusal : int {
  refused_folder = 0x10000,
  refused_fifo,
  refused_socket,
  refused_device,
  refused_file_being_read,  // the file open for reading: the archive
};

// Is the file at `path` (not a link to it) the one open for reading?
bool posix_files_is_being_read(const char* path);

// Its character step is cp932_char_next (platform/cp932_step.h).
