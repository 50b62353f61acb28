// Where a command takes the password from. The first source given wins:
// the option on the command line (-p, or pack's --password), which every
// user of the machine can read in the process list; then --password-file;
// then the environment variable QUORVEX_PASSWORD, when it is not empty; else
// list, test and extract ask on the terminal and pack makes an unprotected
// archive.
#pragma once
#include <optional>
#include <string>

constexpr char password_variable[] = "QUORVEX_PASSWORD";

struct password_sources {
  std::optional<std::string> given;  // the option's value
  std::optional<std::string> file;   // --password-file
};

// The password (UTF-8, as given) or none in `password`. A password file gives
// its first line without the line end (LF or CR LF) and without a UTF-8 byte
// order mark. False, with `problem` worded, when the file cannot be read or
// that line holds a zero byte.
bool choose_password(const password_sources& sources, std::optional<std::string>* password, std::string* problem);
