/*
 * Turns code page 932 text into UTF-8 that is fit to show on a terminal. utf8_text converts the
 * whole text at once when it can, and otherwise goes character by character, writing unconvertible
 * bytes as \xNN. shown_text and shown_utf8 then write control characters as their bytes too. With
 * as_path, a backslash becomes '/'.
 */
#include "cli/shown_text.h"

#include <cstdio>

#include "host/cp932_text.h"
#include "host/terminal.h"
#include "platform/cp932_step.h"

namespace {

std::string escaped_byte(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

// Control characters, C1 ones included, are shown as their bytes.
std::string without_controls(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(utf8[i]);
    unsigned char next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    // C0 controls and DEL are single bytes in UTF-8, so each becomes one escape.
    if (byte < 0x20 || byte == 0x7F) {
      out += escaped_byte(byte);
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      out += escaped_byte(byte) + escaped_byte(next);
      ++i;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

// The slow way, for a text that is not all valid code page 932.
std::string shown_by_characters(const char* cp932, bool as_path) {
  std::string out, converted;
  for (const char* p = cp932; *p;) {
    const char* next = cp932_char_next(p);
    // Only a one-byte backslash is a separator: cp932_char_next keeps a two-byte character whole,
    // so a trail byte of the same value is never taken for one.
    if (as_path && next - p == 1 && *p == '\\') {
      out += '/';
    } else if (cp932_to_utf8(std::string(p, next), &converted)) {
      out += converted;
    } else {
      // A character that cannot be converted is shown byte by byte, so the rest of the name still
      // converts.
      for (const char* b = p; b < next; ++b) out += escaped_byte(static_cast<unsigned char>(*b));
    }
    p = next;
  }
  return out;
}

}  // namespace

std::string utf8_text(const char* cp932, bool as_path) {
  std::string converted;
  bool whole = as_path ? cp932_path_to_utf8(cp932, &converted) : cp932_to_utf8(cp932, &converted);
  return whole ? converted : shown_by_characters(cp932, as_path);
}

std::string shown_text(const char* cp932, bool as_path) { return without_controls(utf8_text(cp932, as_path)); }

std::string shown_utf8(const std::string& utf8) { return without_controls(utf8); }
