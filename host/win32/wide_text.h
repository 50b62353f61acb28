// Text between a code page and UTF-16 on Windows, exactly or not at all, for
// the host tools (host/win32/cp932_text.cpp implements them): invalid
// bytes fail instead of becoming U+FFFD, and a character without a form in
// the target code page fails instead of taking a default or best-fit one.
#pragma once
#include <windows.h>

#include <string>

bool wide_from(UINT code_page, const std::string& text, std::wstring* wide);
bool narrow_from(UINT code_page, const std::wstring& wide, std::string* text);

// UTF-16 -> UTF-8; "" when it is not valid UTF-16.
std::string utf8_of_wide(const std::wstring& wide);

// The system's text for an error code, in English where the system has it
// (the tools speak English whatever the system's language), without its
// final full stop; "system error N" when it has none.
std::string system_message(DWORD code);
