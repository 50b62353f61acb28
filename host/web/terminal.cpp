// The tool's terminal in the page: what it prints goes to the page, which
// shows its messages; nobody types at it, so nothing is asked (the page
// gives the password and the answers with the command).
#include "host/terminal.h"

#include "host/web/page_files.h"

std::vector<std::string> console_start(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void console_write(FILE* stream, const std::string& utf8) {
  page_console(stream == stderr ? 2 : 1, utf8.data(), static_cast<int32_t>(utf8.size()));
}

bool console_is_terminal(FILE*) { return false; }

bool console_redraws_lines() { return false; }

size_t console_columns() { return 80; }

// Cancel in the page ends the worker the tool runs in.
void console_catch_interrupt(void (*)()) {}

bool console_interrupted() { return false; }

std::optional<std::string> console_read_line(const std::string&, bool) { return std::nullopt; }
