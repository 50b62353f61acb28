// The folder quorvex extract writes into.
#pragma once
#include <string>

// `directory` as typed (-d) as the logic takes it, with a trailing
// backslash; made with its parents when missing. Ends the process with
// exit_not_written when it is a file or cannot be made.
std::string destination_for(const std::string& directory);
