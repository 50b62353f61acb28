// The file layer the tool extracts through, and what it needs of the system
// around it: the POSIX layer on Linux (host/posix/extract_files.cpp), the
// stub's own Win32 layer on Windows (host/win32/extract_files.cpp).
#pragma once
#include <cstdint>
#include <string>

#include "platform/platform.h"

// The file layer of the system: POSIX calls on code page 932 paths made
// UTF-8, or the Win32 calls on ANSI code page paths.
const file_layer& system_file_layer();
// Readies that layer to write below `folder` (an existing folder as the
// user named it, UTF-8, any characters the system allows) and returns the
// text the logic puts in front of entry names to reach it: a folder text
// ending in a backslash. On Linux the POSIX layer opens the folder once and
// reaches everything below it from there, never following a symbolic link
// (posix_files_confine_to); the text is the folder's code page 932 form, or
// where it has none a stand-in of the same length in bytes as its UTF-8
// form. Windows keeps its calls as they are: the text is the folder's ANSI
// form, or where it has none the folder becomes the working folder and the
// text is ".\". Empty when the folder cannot be opened.
std::string system_enter_destination(const std::string& folder);

// open_read of that layer for a file named by its own path (UTF-8), which
// need not have a form in the layer's code page. Returns the I/O result.
int system_open_read(platform_file* file, const std::string& utf8_path);

// The text of a nonzero I/O result code of that file layer.
std::string system_error_text(int code);

// The whole length of a file that layer opened: the stub's Win32 layer gives
// only the low 32 bits, which is what the stub compares.
int64_t system_file_length(platform_file* file);

// Is the file at `path` (a path of that layer; a symbolic link there is not
// followed) the open `archive`, or a hard link to it? No entry may replace it.
bool system_file_is_archive(const platform_file* archive, const char* path);
