// Text between a code page and UTF-16 on Windows, exactly or not at all, for
// the host tools (host/win32/cp932_text.cpp implements them): invalid
// bytes fail instead of becoming U+FFFD, and a character without a form in
// the target code page fails instead of taking a default or best-fit one.
#pragma once
#include <windows.h>

#include <string>

bool wide_from(UINT code_page, const std::string& text, std::wstring* wide);
bool narrow_from(UINT code_page, const std::wstring& wide, std::string* text);
