// The tool's exit codes (README: "The portable tool" and "Making archives").
#pragma once

enum cli_exit : int {
  exit_success = 0,
  exit_damaged = 1,      // damaged or truncated archive
  exit_refused = 1,      // quorvex pack: the input cannot make an archive; no output is left
  exit_usage = 2,        // usage error, or no archive attached
  exit_password = 3,     // wrong or missing password
  exit_length = 4,       // the file's length differs from the recorded size
  exit_not_written = 5,  // a file or folder could not be written
  exit_unsafe_name = 6,  // an entry name was refused as unsafe
  exit_cancelled = 7,
  // quorvex pack: a rule of the maker's own was broken (a bug, not the
  // input's doing); no output is left. EX_SOFTWARE of sysexits.h.
  exit_internal_fault = 70,
};
