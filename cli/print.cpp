/*
 * Formats like printf into a string whose size comes from a first vsnprintf pass, then writes the
 * whole text through console_write.
 */
#include "cli/print.h"

#include <cstdarg>
#include <string>

#include "host/terminal.h"

void print_to(FILE* stream, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  // The first vsnprintf pass uses up the argument list, so a copy is kept for the second pass that
  // writes the text.
  va_copy(again, arguments);
  int size = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  if (size > 0) std::vsnprintf(&text[0], text.size() + 1, format, again);
  va_end(again);
  console_write(stream, text);
}
