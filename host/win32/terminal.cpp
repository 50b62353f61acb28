// The tool's terminal on Windows: the console API. Text goes to a console as
// UTF-16 (WriteConsoleW), so that it shows whatever the console's code page;
// the C runtime would pass it through the code page.
#include "host/terminal.h"

#include <windows.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>

#include "host/win32/wide_text.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace {


volatile LONG interrupt_seen;
volatile LONG line_being_read;
void (*interrupt_action)();

// What console_start changed, to be put back when the process ends.
HANDLE redrawn_console = INVALID_HANDLE_VALUE;
DWORD saved_error_mode;

HANDLE handle_of(FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

// _isatty also holds for NUL and other character devices: only a handle
// with a console mode is a console.
bool is_console(FILE* stream) {
  DWORD mode;
  return _isatty(_fileno(stream)) && GetConsoleMode(handle_of(stream), &mode);
}

void restore_console() {
  if (redrawn_console != INVALID_HANDLE_VALUE) SetConsoleMode(redrawn_console, saved_error_mode);
}

// Ends a console read waiting for its line with an Enter key. Windows ends
// the read on Ctrl-C by itself; Wine does not.
void end_waiting_read() {
  INPUT_RECORD keys[2] = {};
  for (int i = 0; i < 2; ++i) {
    keys[i].EventType = KEY_EVENT;
    keys[i].Event.KeyEvent.bKeyDown = i == 0;
    keys[i].Event.KeyEvent.wRepeatCount = 1;
    keys[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
    keys[i].Event.KeyEvent.uChar.UnicodeChar = L'\r';
  }
  DWORD written;
  WriteConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), keys, 2, &written);
}

BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (InterlockedExchange(&interrupt_seen, 1)) {
    // The second one: the system's handler ends the process.
    restore_console();
    return FALSE;
  }
  if (interrupt_action) interrupt_action();
  if (line_being_read) end_waiting_read();
  return TRUE;
}

}  // namespace

std::vector<std::string> console_start(int argc, char** argv) {
  std::vector<std::string> arguments;
  int count = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) arguments.push_back(utf8_of_wide(wide[i]));
    LocalFree(wide);
  } else {
    arguments.assign(argv, argv + argc);
  }
  // The progress line is redrawn with "\r" and "\x1b[K".
  HANDLE error = handle_of(stderr);
  DWORD mode;
  if (is_console(stderr) && GetConsoleMode(error, &mode)) {
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
        SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
      redrawn_console = error;
      saved_error_mode = mode;
    }
  }
  std::atexit(restore_console);
  return arguments;
}

void console_write(FILE* stream, const std::string& utf8) {
  std::wstring wide;
  if (!is_console(stream) || !wide_from(CP_UTF8, utf8, &wide)) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    return;
  }
  std::fflush(stream);  // what the C runtime holds comes first
  HANDLE console = handle_of(stream);
  for (size_t done = 0; done < wide.size();) {
    DWORD written = 0;
    DWORD count = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 8192));
    if (!WriteConsoleW(console, wide.data() + done, count, &written, nullptr) || written == 0) return;
    done += written;
  }
}

bool console_is_terminal(FILE* stream) { return is_console(stream); }

bool console_redraws_lines() { return redrawn_console != INVALID_HANDLE_VALUE; }

size_t console_columns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(handle_of(stderr), &info) && info.srWindow.Right > info.srWindow.Left) {
    return static_cast<size_t>(info.srWindow.Right - info.srWindow.Left + 1);
  }
  return 80;
}

void console_catch_interrupt(void (*on_interrupt)()) {
  interrupt_action = on_interrupt;
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool console_interrupted() { return interrupt_seen != 0; }

std::optional<std::string> console_read_line(const std::string& prompt, bool echo) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved;
  if (!GetConsoleMode(input, &saved)) return std::nullopt;
  DWORD mode = saved | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT;
  SetConsoleMode(input, echo ? mode | ENABLE_ECHO_INPUT : mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  console_write(stderr, prompt);
  std::wstring line;
  bool complete = false;
  InterlockedExchange(&line_being_read, 1);
  while (!interrupt_seen) {
    wchar_t chunk[256];
    DWORD got = 0;
    if (!ReadConsoleW(input, chunk, 256, &got, nullptr) || got == 0) {
      // Ctrl-C cuts the read short before its handler, on a thread of its
      // own, has set the flag: give it a moment.
      for (int i = 0; i < 50 && !interrupt_seen; ++i) Sleep(10);
      break;
    }
    line.append(chunk, got);
    size_t end = line.find(L'\n');
    if (end != std::wstring::npos) {
      line.resize(end);
      if (!line.empty() && line.back() == L'\r') line.pop_back();
      complete = true;
      break;
    }
  }
  InterlockedExchange(&line_being_read, 0);
  // Nothing typed for this question, nor the Enter that ended it, is left
  // for the next reader.
  if (interrupt_seen) FlushConsoleInputBuffer(input);
  SetConsoleMode(input, saved);
  if (!echo) console_write(stderr, "\n");
  // Ctrl-Z at the start of a line ends the input, as on any console.
  if (!complete || interrupt_seen || (!line.empty() && line[0] == 0x1A)) return std::nullopt;
  return utf8_of_wide(line);
}
