/*
 * Chooses the password from the first source given, reading only the first line of a password file
 * and stripping its line end and a byte order mark.
 */
#include "cli/password_source.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/translation.h"

namespace {

// A pipe (--password-file <(...)) is as good as a file: only a folder is
// refused before reading.
bool first_line_of(const std::string& path, std::string* line, std::string* problem) {
  const std::filesystem::path file = std::filesystem::u8path(path);
  std::error_code error;
  std::ifstream in;
  // With an error_code, is_directory does not throw. For a folder the stream stays closed, so the
  // open check below reports it as unreadable.
  if (!std::filesystem::is_directory(file, error)) in.open(file, std::ios::binary);
  if (!in.is_open()) {
    *problem = tr("cannot read the password file {0}", {path});
    return false;
  }
  std::getline(in, *line);
  if (in.bad()) {
    *problem = tr("cannot read the password file {0}", {path});
    return false;
  }
  // getline stops at LF, so a CR LF line end leaves a CR behind, which is dropped here.
  if (!line->empty() && line->back() == '\r') line->pop_back();
  // These are the three bytes of a UTF-8 byte order mark, removed when they open the line.
  if (line->compare(0, 3, "\xEF\xBB\xBF") == 0) line->erase(0, 3);
  if (line->find('\0') != std::string::npos) {
    *problem = tr("the password file {0} holds a zero byte in its first line", {path});
    return false;
  }
  return true;
}

}  // namespace

bool choose_password(const password_sources& sources, std::optional<std::string>* password, std::string* problem) {
  // Reset first, so that when no source gives a password the result is empty rather than an
  // earlier value.
  password->reset();
  if (sources.given) {
    *password = sources.given;
  } else if (sources.file) {
    std::string line;
    if (!first_line_of(*sources.file, &line, problem)) return false;
    *password = line;
  } else if (const char* variable = std::getenv(password_variable); variable && *variable) {
    *password = std::string(variable);
  }
  return true;
}
