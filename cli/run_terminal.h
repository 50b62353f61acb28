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
// A run that cannot go on: the command ends with `code` after saying `text`
// (run_command catches it). Thrown from the tool's own code only, never
// through the extractor's (which ends through the front's end_process).
struct run_failure {
  int code;
  std::string text;
};
[[noreturn]] void fail(int code, const std::string& text);
// What a command does with a failure it caught: says it, takes the progress
// line away, and returns the exit code.
int ended_by(const run_failure& failure);

// One line typed on the terminal, the prompt on stderr; nothing at the end of
// the input or on Ctrl-C.
std::optional<std::string> ask_terminal(const std::string& prompt, bool echo);
