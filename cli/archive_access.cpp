/*
 * Opens the archive named on the command line and unlocks it, ending the process through fail or
 * end_process when either step cannot be done. open_named_archive checks the path's status, its
 * size and its leading "MZ" mark before it installs the tool's file layer and front, so that
 * open_archive then reads session.archive by archive_name_for_the_logic. unlock_archive reads
 * archive_protected, which that opening fills in, so it must come after it.
 */
#include "cli/archive_access.h"

#include "archive/archive.h"
#include "cli/cli_files.h"
#include "cli/exit_codes.h"
#include "cli/extract_front.h"
#include "cli/run_terminal.h"
#include "host/cp932_text.h"
#include "host/host_system.h"
#include "host/terminal.h"
#include "host/translation.h"

namespace {

// Whether the file starts as a program of Windows does ("MZ"); a file that
// cannot be read says so when it is opened.
bool starts_as_a_windows_program(const std::string& file) {
  char mark[2] = {};
  host::input in;
  size_t got = 0;
  std::string error;
  // A file shorter than two bytes also counts as a program here: only a mark that was read and
  // differs from "MZ" gives false.
  if (!in.open(file, &error) || !in.read_at(0, mark, sizeof mark, &got, &error) || got < sizeof mark) return true;
  return mark[0] == 'M' && mark[1] == 'Z';
}

}  // namespace

void open_named_archive(const std::string& archive) {
  std::string error;
  host::file_status status;
  if (!host::status_of(archive, &status, &error)) fail(exit_usage, archive + ": " + error);
  if (status.kind != host::file_kind::file) fail(exit_usage, archive + ": " + tr("not a file"));
  const uint64_t size = status.size;
  if (size == 0) fail(exit_usage, archive + ": " + not_a_quorvex_file(tr("it is empty")));
  if (!starts_as_a_windows_program(archive)) {
    // Its length would be measured against four bytes that mean nothing.
    session.not_quorvex = tr("it is not a Windows program");
    if (size <= static_cast<uint64_t>(stub_size)) fail(exit_usage, archive + ": " + not_a_quorvex_file(session.not_quorvex));
  }
  // A Windows program of at most stub_size bytes holds only the stub; a file of exactly stub_size
  // bytes is refused here too.
  if (size <= static_cast<uint64_t>(stub_size)) {
    fail(exit_usage, archive + ": " + tr("no archive attached (nothing follows the first {0} bytes)", {std::to_string(stub_size)}));
  }
  install_platform(&cli_file_layer, &cli_user_front);
  cli_files_archive_path(archive);
  if (open_archive(&session.archive, archive_name_for_the_logic)) fail(exit_usage, archive + ": " + tr("no archive attached"));
}

void unlock_archive(const std::string& archive, const std::optional<std::string>& password) {
  if (!session.archive.archive_protected) return;
  // One check for a password given by the user or when no terminal is there to type on; three when
  // the user can type again after a wrong answer.
  int attempts = 1;
  if (password) {
    std::string cp932;
    bool ok = utf8_to_cp932(*password, &cp932);
    session.password = cp932;
    if (!ok) {
      fail(exit_password, archive + ": " + tr("wrong password (it has a character that code page 932 cannot hold)"));
    }
  } else if (session.terminal) {
    attempts = 3;
  }
  // Each check_password call asks the front for a text again and returns at once on a match, so
  // after the last wrong answer only exit_password remains.
  for (int i = 0; i < attempts; ++i) {
    if (check_password(&session.archive)) return;
  }
  end_process(exit_password);  // the wrong password has been reported
}
