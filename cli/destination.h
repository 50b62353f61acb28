// The folder quorvex extract writes into.
#pragma once
#include <string>

struct extract_destination {
  // What the logic puts in front of every entry name: a folder text ending
  // in a backslash (system_enter_destination).
  std::string logic_text;
  // How messages show it: the folder as typed, ending in '/'.
  std::string shown;
};

// `directory` as typed (-d, UTF-8), made with its parents when missing: any
// folder the system can open will do, whatever its characters. From then on
// nothing below it is written through a symbolic link; the folder itself
// and those above it may be links. Ends the process with exit_not_written
// when it is not a folder or cannot be made or opened.
extract_destination destination_for(const std::string& directory);
