// The archive named on the command line, opened for a run and unlocked. Both
// end the process with the README's exit code and a message when they
// cannot.
#pragma once
#include <optional>
#include <string>

// Checks that `archive` is a file with something after its first 25600
// bytes, installs the tool's file layer and front, and opens the archive as
// the session's.
void open_named_archive(const std::string& archive);

// For a protected archive: checks `password` (UTF-8, from -p, the password
// file or QUORVEX_PASSWORD), or up to three typed on a terminal.
void unlock_archive(const std::string& archive, const std::optional<std::string>& password);
