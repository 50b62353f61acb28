// The terminal of a list, test or extract run: its messages on stderr, the
// questions it asks, and the progress line, which both take out of their way.
#pragma once
#include <cstdio>
#include <optional>
#include <string>

// The progress line measures the archive read (what follows the program
// image) and names the bytes written and the current entry. Drawn only when
// `shown` (stderr is a terminal).
void start_progress(bool shown);
void update_progress();
void stop_progress();

// A line on stdout or stderr, with the progress line out of its way.
void print_line(FILE* stream, const std::string& text);
// "quorvex: " and the text, on stderr.
void report(const std::string& text);
// Reports the text and ends the process with `code`.
[[noreturn]] void fail(int code, const std::string& text);

// One line typed on the terminal, the prompt on stderr; nothing at the end of
// the input or on Ctrl-C.
std::optional<std::string> ask_terminal(const std::string& prompt, bool echo);
