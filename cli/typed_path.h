// A path typed by the user as the logic takes it.
#pragma once
#include <string>

// The file layer's bytes with backslash separators. Ends the process with
// exit_usage, naming `what` ("the destination"), when the path cannot be
// given to the file layer as typed.
std::string logic_path(const std::string& utf8, const char* what);
