// The archive's texts (code page 932) for the terminal and for JSON.
#pragma once
#include <string>

// A code page 932 text as UTF-8 for the terminal; a path's backslash
// separators become '/'. Bytes that do not convert and control bytes show as
// \xNN, so that no name can drive the terminal.
std::string shown_text(const char* cp932, bool as_path);
// The same without the escaping of control bytes, for JSON.
std::string utf8_text(const char* cp932, bool as_path);
// A UTF-8 text of the system (a path the user typed) for the terminal, its
// control bytes escaped the same way.
std::string shown_utf8(const std::string& utf8);
