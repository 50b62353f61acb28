// Texts as JSON strings.
#pragma once
#include <string>

// UTF-8 text in quotes, with '"', '\' and control characters escaped.
std::string json_string(const std::string& utf8);
