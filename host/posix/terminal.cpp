// The tool's terminal on Linux: termios, SIGINT.
#include "host/terminal.h"

#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t interrupt_seen;
void (*interrupt_action)();

void on_sigint(int) {
  interrupt_seen = 1;
  if (interrupt_action) interrupt_action();
}

}  // namespace

std::vector<std::string> console_start(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void console_write(FILE* stream, const std::string& utf8) { std::fwrite(utf8.data(), 1, utf8.size(), stream); }

bool console_is_terminal(FILE* stream) { return isatty(fileno(stream)) != 0; }

bool console_redraws_lines() { return console_is_terminal(stderr); }

size_t console_columns() {
  winsize size;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void console_catch_interrupt(void (*on_interrupt)()) {
  interrupt_action = on_interrupt;
  struct sigaction action = {};
  action.sa_handler = on_sigint;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a question waiting on the terminal is interrupted too.
  // SA_RESETHAND: the second Ctrl-C ends the process.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
}

bool console_interrupted() { return interrupt_seen != 0; }

std::optional<std::string> console_read_line(const std::string& prompt, bool echo) {
  termios saved = {};
  bool quiet = !echo && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (quiet) {
    termios silent = saved;
    silent.c_lflag &= static_cast<tcflag_t>(~ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
  }
  console_write(stderr, prompt);
  std::fflush(stderr);
  std::string line;
  bool complete = false;
  // A Ctrl-C that lands just before the read would not interrupt it: the
  // wait is cut into short polls that look at the flag.
  while (!interrupt_seen) {
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 200) <= 0) continue;
    char c;
    ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got <= 0 || interrupt_seen) break;
    if (c == '\n') {
      complete = true;
      break;
    }
    line += c;
  }
  if (quiet) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    console_write(stderr, "\n");
  }
  if (!complete) return std::nullopt;
  return line;
}
