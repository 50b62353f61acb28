// The tool's terminal: its arguments, text to stdout and stderr, questions
// typed at it, Ctrl-C. One implementation per system, chosen by the build:
// host/posix/terminal.cpp (termios, SIGINT) and host/win32/terminal.cpp (the
// console API). The commands and their progress bar are written once over
// this.
#pragma once
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// The arguments as UTF-8; main calls it first. Windows takes them from the
// wide command line, so that no character is lost to the ANSI code page.
std::vector<std::string> console_start(int argc, char** argv);

// UTF-8 text to stdout or stderr: on a console as its characters, whatever
// the console's code page; into a file or pipe as the bytes.
void console_write(FILE* stream, const std::string& utf8);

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
