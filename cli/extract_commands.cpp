// quorvex list | test | extract: the stub's own reader, decoder and
// extraction run behind a terminal front. list and test run the extraction
// over the dry-run file layer, so they read and decode everything and write
// nothing.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "cli/archive_access.h"
#include "cli/cli_files.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/destination.h"
#include "cli/extract_front.h"
#include "cli/listing.h"
#include "cli/password_source.h"
#include "cli/print.h"
#include "cli/run_terminal.h"
#include "cli/shown_text.h"
#include "extract/extract.h"
#include "extract/run_state.h"

namespace {

enum class command { list, test, extract };

std::string fault_text(const option_fault& fault) {
  return "unknown option or missing value: " + (fault.letter ? std::string("-") + fault.letter : fault.typed);
}

// The options every command shares, and where the password comes from.
const std::string password_options =
    "  -p, --password PW         the archive's password; other users of the machine\n"
    "                            can read it in the process list\n"
    "      --password-file FILE  the password: the first line of FILE (UTF-8)\n";
const std::string password_order =
    "The password: -p, else --password-file, else the environment variable\n"
    "QUORVEX_PASSWORD, else it is asked on a terminal. In scripts use\n"
    "--password-file with a file only you can read (chmod 600).\n";

const std::string list_text =
    "usage: quorvex list ARCHIVE [-p PASSWORD | --password-file FILE] [--json]\n"
    "Shows the archive's header (comment, launch target, protection), then one\n"
    "line per entry: kind, size, last-write time (UTC), name.\n" +
    password_options +
    "      --json                one JSON object per line\n" + password_order;
const std::string test_text =
    "usage: quorvex test ARCHIVE [-p PASSWORD | --password-file FILE]\n"
    "Reads and decodes every entry, writes nothing, and says whether the archive\n"
    "is sound.\n" +
    password_options + password_order;
const std::string extract_text =
    "usage: quorvex extract ARCHIVE [-d DIR] [-p PASSWORD | --password-file FILE]\n"
    "                       [--overwrite ask|always|never]\n"
    "Extracts every entry into DIR (default: the current folder), made if missing;\n"
    "nothing is written through a symbolic link below DIR.\n"
    "  -d, --directory DIR       where to extract\n" +
    password_options +
    "      --overwrite WHEN      ask (the default on a terminal), always or never;\n"
    "                            without a terminal an existing file is an error\n"
    "                            unless always or never is given\n" +
    password_order;

// A problem is followed by the command's usage.
const command_usage list_usage = {list_text.c_str(), "quorvex", list_text.c_str(), fault_text};
const command_usage test_usage = {test_text.c_str(), "quorvex", test_text.c_str(), fault_text};
const command_usage extract_usage = {extract_text.c_str(), "quorvex", extract_text.c_str(), fault_text};

enum option_id { option_password, option_password_file, option_directory, option_json, option_overwrite };

// The three commands know the same long options; only extract has -d.
std::vector<option_spec> options_of(command which) {
  return {{option_password, "password", 'p', true},
          {option_password_file, "password-file", '\0', true},
          {option_directory, "directory", which == command::extract ? 'd' : '\0', true},
          {option_json, "json", '\0', false},
          {option_overwrite, "overwrite", '\0', true}};
}

struct arguments {
  std::string archive;
  password_sources password;
  bool json = false;
  std::string directory = ".";
  std::optional<overwrite_policy> overwrite;
};

// The problem with one argument, or "".
std::string take(command which, arguments& a, std::vector<std::string>& operands, const option_spec* option,
                 const std::string& value) {
  if (!option) {
    operands.push_back(value);
    return "";
  }
  switch (option->id) {
    case option_password:
      a.password.given = value;
      break;
    case option_password_file:
      a.password.file = value;
      break;
    case option_directory:
      a.directory = value;
      break;
    case option_json:
      if (which != command::list) return "--json is an option of list";
      a.json = true;
      break;
    case option_overwrite:
      if (which != command::extract) return "--overwrite is an option of extract";
      if (value == "ask") {
        a.overwrite = overwrite_policy::ask;
      } else if (value == "always") {
        a.overwrite = overwrite_policy::always;
      } else if (value == "never") {
        a.overwrite = overwrite_policy::never;
      } else {
        return "--overwrite takes ask, always or never, not " + value;
      }
      break;
  }
  return "";
}

struct run_record {
  command which = command::extract;
  bool json = false;
  int64_t files = 0, folders = 0, bytes = 0;
  // The file entry decoded last, for the check of its length.
  std::optional<std::string> unchecked_name;
  int64_t unchecked_size = 0;
  bool length_mismatch = false;
} run;

// The decoder stops between symbols, so a match can carry a file past its
// recorded size: test reports it.
void check_decoded_length() {
  if (!run.unchecked_name) return;
  if (cli_files_seen.entry_bytes != run.unchecked_size) {
    report(session.archive_shown + ": the entry " + shown_text(run.unchecked_name->c_str(), true) + " decodes to " +
           std::to_string(cli_files_seen.entry_bytes) + " bytes, but its record says " +
           std::to_string(run.unchecked_size));
    run.length_mismatch = true;
  }
  run.unchecked_name.reset();
}

void observe_entry(bool is_folder) {
  if (interrupted()) cancel_requested = 1;
  if (run.which == command::test) check_decoded_length();
  if (is_folder) {
    ++run.folders;
  } else {
    ++run.files;
    run.bytes += static_cast<uint32_t>(expanded_size);
    if (run.which == command::test) {
      run.unchecked_name = text_c_str(&previous_name);
      run.unchecked_size = static_cast<uint32_t>(expanded_size);
    }
  }
  if (run.which == command::list) print_entry(run.json, is_folder);
  update_progress();
}

int run_command(command which, int argc, char** argv) {
  const command_usage& usage =
      which == command::list ? list_usage : which == command::test ? test_usage : extract_usage;
  arguments a;
  std::vector<std::string> operands;
  read_result read = read_command_line(argc, argv, options_of(which), usage,
                                       [&](const option_spec* option, const std::string& value) {
                                         return take(which, a, operands, option, value);
                                       });
  if (read.outcome != reading::complete) return end_reading(usage, read);
  if (which == command::extract && !a.overwrite) a.overwrite = overwrite_policy::ask;
  if (operands.size() != 1) {
    return usage_failure(usage, operands.empty() ? "no ARCHIVE given" : "more than one ARCHIVE given");
  }
  a.archive = operands[0];
  std::optional<std::string> password;
  std::string problem;
  if (!choose_password(a.password, &password, &problem)) fail(exit_usage, problem);

  install_interrupt_handler();
  run.which = which;
  run.json = a.json;
  if (a.overwrite) session.overwrite = *a.overwrite;
  session.archive_shown = a.archive;
  session.terminal = console_is_terminal(stdin) && console_is_terminal(stderr);
  session.progress = which != command::list && console_redraws_lines();
  open_named_archive(a.archive, which == command::extract);
  if (which == command::list) print_header(a.json);
  unlock_archive(a.archive, password);
  // list and test make nothing: their destination exists only in name.
  std::string destination = which == command::extract ? destination_for(a.directory) : ".\\";

  entry_observer = observe_entry;
  start_progress(session.progress);
  extract_all(destination.c_str());
  if (which == command::test) check_decoded_length();
  stop_progress();
  std::fflush(stdout);

  if (cancel_requested) {
    std::string where = previous_name.length ? " at the entry " + shown_text(text_c_str(&previous_name), true) : "";
    report("cancelled" + where +
           (which == command::extract ? "; a file left half-written is deleted, the entries before it stay" : ""));
    return exit_cancelled;
  }
  if (which == command::test) {
    if (run.length_mismatch) return exit_damaged;
    print_to(stdout, "%s: sound: %lld files, %lld folders, %lld bytes\n", a.archive.c_str(),
             static_cast<long long>(run.files), static_cast<long long>(run.folders),
             static_cast<long long>(run.bytes));
  }
  return exit_success;
}

}  // namespace

int run_list_command(int argc, char** argv) { return run_command(command::list, argc, argv); }
int run_test_command(int argc, char** argv) { return run_command(command::test, argc, argv); }
int run_extract_command(int argc, char** argv) { return run_command(command::extract, argc, argv); }
