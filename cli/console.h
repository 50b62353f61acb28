// What the portable tool needs of the system beyond the file layer: the
// terminal, Ctrl-C, the text conversions and the file layer itself. One
// implementation per system, chosen by the build: console_posix.cpp (Linux:
// termios, SIGINT, iconv) and console_win32.cpp (Windows: the console API,
// the code page conversions of kernel32). The commands and their progress
// bar are written once over this.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

// The arguments as UTF-8; main calls it first. Windows takes them from the
// wide command line, so that no character is lost to the ANSI code page.
std::vector<std::string> console_start(int argc, char** argv);

// UTF-8 text to stdout or stderr: on a console as its characters, whatever
// the console's code page; into a file or pipe as the bytes.
void console_write(FILE* stream, const std::string& utf8);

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

// stdin, stdout or stderr is an interactive terminal (a console).
bool console_is_terminal(FILE* stream);
// stderr is a terminal that takes "\r" and "\x1b[K", so a line can be
// redrawn in place.
bool console_redraws_lines();
// The terminal's width in columns; 80 when it cannot be told.
size_t console_columns();

// From now on the first Ctrl-C calls `on_interrupt` and the second ends the
// process. `on_interrupt` may run in a signal handler or on a thread of its
// own: it may only set flags.
void console_catch_interrupt(void (*on_interrupt)());
bool console_interrupted();

// `prompt` on stderr, then one line typed on the terminal, without its end,
// as UTF-8; nothing at the end of the input or on Ctrl-C. Without `echo` the
// typed characters are not shown: echo is off before the prompt appears, so
// that nothing typed right after it shows.
std::optional<std::string> console_read_line(const std::string& prompt, bool echo);
