/*
 * Makes a JSON string literal byte by byte; bytes from 0x80 up pass unchanged, so multibyte UTF-8
 * characters stay whole.
 */
#include "cli/json_text.h"

#include <cstdio>

std::string json_string(const std::string& utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}
