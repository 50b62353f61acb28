/*
 * Converts a path the user typed from UTF-8 to the file layer's form, ending the process with
 * exit_usage if it is refused.
 */
#include "cli/typed_path.h"

#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/run_terminal.h"

std::string logic_path(const std::string& utf8, const char* what) {
  std::string path, problem;
  if (!file_layer_path(utf8, &path, &problem)) fail(exit_usage, std::string(what) + " " + utf8 + " " + problem);
  return path;
}
