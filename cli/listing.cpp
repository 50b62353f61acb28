/*
 * Prints what a listing shows: the archive's header once, then one row per entry, either as one
 * JSON object per line or as aligned text columns. Both read the shared session, so print_entry
 * must follow the run's reading of an entry, since it takes the entry read last. Folder entries
 * lose the marker their names end with and show as plain folder names.
 */
#include "cli/listing.h"

#include <cstdio>
#include <string>

#include "cli/calendar.h"
#include "cli/extract_front.h"
#include "cli/json_text.h"
#include "cli/print.h"
#include "cli/progress_bar.h"
#include "cli/shown_text.h"
#include "host/extract_files.h"
#include "host/translation.h"
#include "platform/filetime.h"

// A folder entry's name ends in "\.": "docs\." drops its last byte to "docs\", then its ending
// backslash to "docs". The name "." alone is kept as it is.
std::string folder_of_entry(const std::string& name) {
  if (name == ".") return name;
  std::string folder = name.substr(0, name.size() - 1);
  const char* last = folder.c_str();
  // Stepping with char_next leaves last on the first byte of the final character, so only a whole
  // '\' character is removed, never the last byte of a wider one.
  for (const char* p = folder.c_str(); *p; p = system_file_layer().char_next(p)) last = p;
  if (!folder.empty() && *last == '\\') folder.pop_back();
  return folder;
}

void print_header(bool json) {
  if (json) {
    print_to(stdout, "{\"comment\":%s,\"launch\":%s,\"protected\":%s}\n",
             json_string(utf8_text(session.comment.c_str(), false)).c_str(),
             json_string(utf8_text(text_c_str(&session.archive.launch_target), true)).c_str(),
             session.archive.archive_protected ? "true" : "false");
    return;
  }
  std::string launch = shown_text(text_c_str(&session.archive.launch_target), true);
  // The comment's lines, CR LF or LF apart, under one another: below the
  // first one, as far in as the label in front of it reaches.
  const std::string indent(text_columns(tr("Comment:   {0}", {""})), ' ');
  std::string text;
  // Each pass takes one line up to '\n' and drops a '\r' before it: "a\r\nb" gives "a" and "b". A
  // final '\n' ends the loop without adding an empty line.
  for (size_t at = 0; at < session.comment.size();) {
    size_t end = session.comment.find('\n', at);
    std::string line = session.comment.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text += (text.empty() ? "" : "\n" + indent) + shown_text(line.c_str(), false);
    at = end == std::string::npos ? session.comment.size() : end + 1;
  }
  // An empty comment or launch target shows as "(none)" rather than an empty field.
  const std::string none = tr("(none)");
  print_to(stdout, "%s\n", tr("Comment:   {0}", {text.empty() ? none : text}).c_str());
  print_to(stdout, "%s\n", tr("Launch:    {0}", {launch.empty() ? none : launch}).c_str());
  const char* protection =
      session.archive.archive_protected ? tr_context("protected", "yes") : tr_context("protected", "no");
  print_to(stdout, "%s\n", tr("Protected: {0}", {protection}).c_str());
  std::fflush(stdout);
}

void print_entry(bool json) {
  const entry_record& record = session.record();
  const bool is_folder = record.is_folder;
  const char* entry_name = text_c_str(&record.previous_name);
  std::string name = is_folder ? folder_of_entry(entry_name) : entry_name;
  // Printed with %u, so the size is taken as a 32-bit unsigned value.
  uint32_t size = static_cast<uint32_t>(record.expanded_size);
  if (json) {
    // Folders carry no times and always show size 0; a file's three times go out as the counts
    // filetime_ticks gives.
    std::string times = is_folder ? "\"creation\":null,\"access\":null,\"write\":null"
                                  : "\"creation\":" + std::to_string(filetime_ticks(record.creation_time)) +
                                        ",\"access\":" + std::to_string(filetime_ticks(record.last_access_time)) +
                                        ",\"write\":" + std::to_string(filetime_ticks(record.last_write_time));
    print_to(stdout, "{\"name\":%s,\"type\":\"%s\",\"size\":%u,%s}\n", json_string(utf8_text(name.c_str(), true)).c_str(),
             is_folder ? "dir" : "file", is_folder ? 0u : size, times.c_str());
    return;
  }
  std::string shown = shown_text(name.c_str(), true);
  // A folder row shows dashes for size and time and a '/' after its name; a file row shows its
  // size and last write time.
  if (is_folder) {
    print_to(stdout, "%-4s %12s  %-19s  %s/\n", "dir", "-", "-", shown.c_str());
  } else {
    print_to(stdout, "%-4s %12u  %-19s  %s\n", "file", size,
             utc_time_text(filetime_ticks(record.last_write_time)).c_str(),
             shown.c_str());
  }
}
