/*
 * Turns the folder given with -d into the two texts an extract run needs. A path that exists but
 * is not a folder is refused, and any missing folders are made from the root down.
 * system_enter_destination then gives the text the logic writes under, and the shown text is built
 * with '/' and a final '/'. Each failure ends the run through fail with exit_not_written.
 */
#include "cli/destination.h"

#include "cli/exit_codes.h"
#include "cli/run_terminal.h"
#include "host/extract_files.h"
#include "host/host_system.h"
#include "host/translation.h"

namespace {

bool is_folder(const std::string& path) {
  host::file_status status;
  std::string ignored;
  return host::status_of(path, &status, &ignored) && status.kind == host::file_kind::folder;
}

// Every folder along `path` that is missing is made, from the top down. The
// user's own folders are followed, links and all: the user named them.
void make_folders(const std::string& path) {
  // Each separator, and the end of the path, marks a prefix to check: for "a/b/c" that is "a",
  // then "a/b", then "a/b/c". Starting past the root leaves "/" or "C:\" alone.
  for (size_t end = host::root_length(path); end <= path.size(); ++end) {
    if (end < path.size() && !host::is_separator(path[end])) continue;
    std::string prefix = path.substr(0, end);
    if (prefix.empty() || host::is_separator(prefix.back()) || is_folder(prefix)) continue;
    std::string error;
    // A failed make is accepted when a folder stands at that path afterwards.
    if (!host::make_folder(prefix, &error) && !is_folder(prefix)) {
      fail(exit_not_written, tr("cannot make the folder {0}: {1}", {prefix, error}));
    }
  }
}

}  // namespace

extract_destination destination_for(const std::string& directory) {
  const std::string path = directory.empty() ? "." : directory;
  host::file_status status;
  std::string error;
  if (host::status_of(path, &status, &error) && status.kind != host::file_kind::folder) {
    fail(exit_not_written, directory + ": " + tr("not a folder"));
  }
  make_folders(path);
  extract_destination destination;
  destination.logic_text = system_enter_destination(path);
  if (destination.logic_text.empty()) fail(exit_not_written, directory + ": " + tr("cannot open the folder"));
  for (char c : path) destination.shown += host::is_separator(c) ? '/' : c;
  if (destination.shown.back() != '/') destination.shown += '/';
  return destination;
}
