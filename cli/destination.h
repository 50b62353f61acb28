// The folder quorvex extract writes into.
#pragma once
#include <string>

// `directory` as typed (-d) as the logic takes it, with a trailing
// backslash; made with its parents when missing. From then on nothing below
// it is written through a symbolic link (system_files_confine_to); the
// folder itself may be one. Ends the process with exit_not_written when it
// is a file or cannot be made or opened.
std::string destination_for(const std::string& directory);
