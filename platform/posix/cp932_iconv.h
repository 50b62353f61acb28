// Code page 932 and UTF-8 for the POSIX file layer, through the C library's
// iconv, in byte_string texts. A text converts exactly or not at all: no
// best-fit, no substitute characters. host/cp932_text.h offers the same
// conversions in std::string for the host tools.
#pragma once
#include <stdint.h>

#include "platform/byte_string.h"

// `length` bytes of code page 932 text -> UTF-8 in `out`. False when the
// text is not valid code page 932.
bool utf8_from_cp932(const char* cp932_text, int32_t length, byte_string* out);
// UTF-8 text -> code page 932. False when it is not UTF-8 or some character
// has no code page 932 form.
bool cp932_from_utf8(const char* utf8_text, int32_t length, byte_string* out);
inline bool cp932_from_utf8(const char* utf8_text, byte_string* out) {
  int32_t length = 0;
  while (utf8_text[length]) ++length;
  return cp932_from_utf8(utf8_text, length, out);
}

// An archive path (code page 932, backslashes between folders) as a UTF-8
// path with slashes. Separators are found character by character, so the
// trail byte 0x5C of a double-byte character (表 is 0x95 0x5C) is never taken
// for one. False when the path is not valid code page 932.
bool utf8_path_from_archive(const char* cp932_path, byte_string* out);
