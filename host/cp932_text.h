// Code page 932 <-> UTF-8, for the host tools and the POSIX file layer;
// never linked into the stub. A text converts exactly or not at all: no
// best-fit, no substitute characters. host/posix/cp932_text.cpp does it
// with iconv, host/win32/cp932_text.cpp with kernel32's conversions.
// On failure the output holds nothing of use.
#pragma once
#include <string>

// False when `cp932` is not valid code page 932.
bool cp932_to_utf8(const std::string& cp932, std::string* utf8);

// False when `utf8` is not UTF-8 or some character has no code page 932 form.
bool utf8_to_cp932(const std::string& utf8, std::string* cp932);

// An archive path (code page 932, backslashes between folders) as a UTF-8
// path with slashes. Separators are found character by character, so the
// trail byte 0x5C of a double-byte character (表 is 0x95 0x5C) is never taken
// for one. False when the path is not valid code page 932.
bool cp932_path_to_utf8(const std::string& cp932_path, std::string* utf8_path);
