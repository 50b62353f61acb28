// quorvex list | test | extract: the stub's own reader, decoder and
// extraction run behind a terminal front. list and test read and decode
// every entry through the reader and make nothing; extract runs the stub's
// extraction loop.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "cli/archive_access.h"
#include "cli/cli_files.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/destination.h"
#include "cli/entry_patterns.h"
#include "cli/extract_front.h"
#include "cli/listing.h"
#include "cli/password_source.h"
#include "cli/print.h"
#include "cli/run_terminal.h"
#include "cli/shown_text.h"
#include "extract/entry_reader.h"
#include "extract/extract.h"
#include "extract/run_state.h"
#include "host/terminal.h"
#include "host/translation.h"

namespace {

enum class command { list, test, extract };

// Shows the option as the user gave it: a short option as its letter, a long one as the text that
// was typed.
std::string fault_text(const option_fault& fault) {
  return tr("unknown option or missing value: {0}", {fault.letter ? std::string("-") + fault.letter : fault.typed});
}

// The options every command shares.
std::string password_options() {
  return tr(
      "  -p, --password PW         the archive's password; other users of the machine\n"
      "                            can read it in the process list\n"
      "      --password-file FILE  the password: the first line of FILE (UTF-8)\n");
}

// The usage of a command, which follows a problem with its arguments.
std::string usage_text(command which) {
  // extract's text comes after the switch, so the extract case only breaks out to reach it.
  switch (which) {
    case command::list:
      return tr("usage: quorvex list ARCHIVE [-p PASSWORD | --password-file FILE] [--json]\n"
                "                    [--exclude PATTERN]... [PATTERN...]\n"
                "Shows the archive's header (comment, launch target, protection), then one\n"
                "line per entry: kind, size, last-write time (UTC), name. With PATTERNs, only\n"
                "the entries they match.\n") +
             password_options() +
             tr("      --json                one JSON object per line\n"
                "      --exclude PATTERN     leave out what matches a name or its tail (repeatable)\n"
                "  -h, --help                show this text\n");
    case command::test:
      return tr("usage: quorvex test ARCHIVE [-p PASSWORD | --password-file FILE] [-q]\n"
                "                    [--exclude PATTERN]... [PATTERN...]\n"
                "Reads and decodes every entry, writes nothing, and says whether the archive\n"
                "is sound, with the exit code extract would end with on the same archive.\n"
                "With PATTERNs, counts the entries they match.\n") +
             password_options() +
             tr("  -q, --quiet               print nothing but errors (no verdict, no warning)\n"
                "      --exclude PATTERN     leave out what matches a name or its tail (repeatable)\n"
                "  -h, --help                show this text\n");
    case command::extract:
      break;
  }
  return tr("usage: quorvex extract ARCHIVE [-d DIR] [options] [PATTERN...]\n"
            "Extracts the entries into DIR (default: the current folder), made if missing;\n"
            "nothing is written through a symbolic link below DIR. With PATTERNs, only\n"
            "the entries they match; the folders above a chosen file are made too (a\n"
            "folder entry that no PATTERN matches is not).\n"
            "  -d, --directory DIR       where to extract\n") +
         password_options() +
         tr("      --overwrite WHEN      ask (the default on a terminal: yes, no, all, none\n"
            "                            or cancel), always or never; without a terminal\n"
            "                            an existing file is an error unless always or\n"
            "                            never is given\n"
            "      --exclude PATTERN     leave out what matches a name or its tail (repeatable)\n"
            "  -q, --quiet               print nothing but errors (no progress, no warning)\n"
            "  -v, --verbose             name each folder and file on stdout as it is written\n"
            "  -h, --help                show this text\n");
}

// --help: the usage, then where the password comes from and what a PATTERN
// is. A problem is followed by the usage alone.
command_usage usage_of(command which) {
  std::string usage = usage_text(which);
  std::string help = usage +
                     tr("The password: -p, else --password-file, else the environment variable\n"
                        "QUORVEX_PASSWORD, else it is asked on a terminal. In scripts use\n"
                        "--password-file with a file only you can read (chmod 600).\n") +
                     tr("PATTERN: an entry's name as list shows it (UTF-8, '/' between folders) with\n"
                        "the shell's wildcards * ? [...], which do not match '/'; a pattern that\n"
                        "matches a folder takes everything below it. A PATTERN that matches nothing\n"
                        "is named on stderr and gives exit code 2. More in man quorvex.\n");
  return {help, "quorvex", usage, fault_text};
}

enum option_id {
  option_password,
  option_password_file,
  option_directory,
  option_json,
  option_overwrite,
  option_exclude,
  option_quiet,
  option_verbose,
};

// The three commands know the same long options; only extract has -d.
std::vector<option_form> options_of(command which) {
  // Every command is given every long option. An option that belongs to another command is
  // therefore recognised, and take refuses it by name instead of reporting it as unknown.
  return {{option_password, "password", 'p', true},
          {option_password_file, "password-file", '\0', true},
          {option_directory, "directory", which == command::extract ? 'd' : '\0', true},
          {option_json, "json", '\0', false},
          {option_overwrite, "overwrite", '\0', true},
          {option_exclude, "exclude", '\0', true},
          {option_quiet, "quiet", 'q', false},
          {option_verbose, "verbose", 'v', false}};
}

struct arguments {
  std::string archive;
  std::vector<std::string> patterns, excludes;
  password_sources password;
  bool json = false;
  bool quiet = false;
  bool verbose = false;
  // Used when -d is absent.
  std::string directory = ".";
  // Left empty when --overwrite is not given. run_command then sets ask for extract, while list
  // and test keep it empty.
  std::optional<overwrite_policy> overwrite;
};

// The problem with one argument, or "". The first operand is the archive,
// the others are patterns.
std::string take(command which, arguments& a, bool* have_archive, const option_form* option,
                 const std::string& value) {
  // The first operand becomes the archive even when it is empty. Only later operands, the
  // patterns, are refused when empty.
  if (!option) {
    if (!*have_archive) {
      a.archive = value;
      *have_archive = true;
    } else if (value.empty()) {
      return tr("an empty PATTERN");
    } else {
      a.patterns.push_back(value);
    }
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
      if (which != command::list) return tr("--json is an option of list");
      a.json = true;
      break;
    case option_overwrite:
      if (which != command::extract) return tr("--overwrite is an option of extract");
      // Only these three exact words are accepted, and case counts: "Always" is refused.
      if (value == "ask") {
        a.overwrite = overwrite_policy::ask;
      } else if (value == "always") {
        a.overwrite = overwrite_policy::always;
      } else if (value == "never") {
        a.overwrite = overwrite_policy::never;
      } else {
        return tr("--overwrite takes ask, always or never, not {0}", {value});
      }
      break;
    case option_exclude:
      if (value.empty()) return tr("an empty --exclude PATTERN");
      a.excludes.push_back(value);
      break;
    case option_quiet:
      // list alone refuses --quiet. --json and --verbose each belong to one command only.
      if (which == command::list) return tr("--quiet is an option of test and extract");
      a.quiet = true;
      break;
    case option_verbose:
      if (which != command::extract) return tr("--verbose is an option of extract");
      a.verbose = true;
      break;
  }
  return "";
}

// Filled by run_command before the run and read after it. In between it is used by choose_entry,
// which the extraction loop calls with nothing but the run, so it lives in one instance at
// namespace scope.
struct run_tally {
  command which = command::extract;
  bool json = false;
  bool quiet = false;
  std::optional<entry_selection> selection;
  // These count chosen entries only. bytes adds up the recorded sizes, not the bytes that were
  // decoded.
  int64_t files = 0, folders = 0, bytes = 0;
  // The chosen file entry decoded last, for the check of its length.
  std::optional<std::string> unchecked_name;
  int64_t unchecked_size = 0;
} tally;

// The decoder tests the recorded size between symbols only, so the last
// match of a file can carry it past that size; the stub writes every byte
// decoded, and so does extract. Such a file is no failure: test and extract
// both warn, and go on.
void check_decoded_length() {
  // Runs when the next entry is chosen, and once more after the loop. By then the pending file has
  // been decoded, so decoded_length holds its decoded count.
  if (!tally.unchecked_name) return;
  int64_t decoded = decoded_length(session.decoder.get());
  // There is no warning after a cancel, because the last file stopped short, and none under
  // --quiet. The pending name is cleared either way.
  if (!session.run.cancel_requested && decoded != tally.unchecked_size && !tally.quiet) {
    report(tr("warning: {0}: the entry {1} decodes to {2} bytes, but its record says {3}; extract writes all {2}, "
              "as the stub does",
              {session.archive_shown, shown_text(tally.unchecked_name->c_str(), true), std::to_string(decoded),
               std::to_string(tally.unchecked_size)}));
  }
  tally.unchecked_name.reset();
}

// The entry_chooser of extract's loop, also called by read_every_entry. A Ctrl-C seen since the
// last entry sets the run's cancel flag. It then checks the previous file, applies the selection
// to the name as it is shown, counts and lists what it takes, and returns whether the entry is
// taken.
bool choose_entry(extraction_run* run) {
  if (interrupted()) run->cancel_requested = 1;
  check_decoded_length();
  const entry_record& record = run->record;
  const char* name = text_c_str(&record.previous_name);
  std::string listed = record.is_folder ? folder_of_entry(name) : name;
  bool chosen = tally.selection->chooses(utf8_text(listed.c_str(), true));
  if (chosen && record.is_folder) {
    ++tally.folders;
    // With --verbose a chosen folder is printed with a final '/', as it is handed on.
    if (session.verbose) print_line(stdout, shown_text(listed.c_str(), true) + "/");
  } else if (chosen) {
    ++tally.files;
    // The size is read as an unsigned 32-bit value, so the tally and the length check use the same
    // figure.
    tally.bytes += static_cast<uint32_t>(record.expanded_size);
    tally.unchecked_name = name;
    tally.unchecked_size = static_cast<uint32_t>(record.expanded_size);
  }
  // list prints each entry when it is chosen, before its data is decoded.
  if (chosen && tally.which == command::list) print_entry(tally.json);
  update_progress();
  return chosen;
}

// A chosen file's bytes, decoded by list and test, are only counted.
void count_bytes(entry_sink*, const uint8_t*, int32_t count) { cli_files_seen.bytes_written += count; }

// list and test: every entry read and decoded through the reader, nothing
// made. Their destination exists only in name, for the length of paths.
void read_every_entry() {
  extraction_run& run = session.run;
  entry_sink counter = {count_bytes};
  decoder_attach(run.decoder, run.reader, &run.cancel_requested);
  // Stops on a cancel that choose_entry has set, as well as at the end of the archive.
  while (!run.cancel_requested && read_next_record(run.reader, session.destination_text.c_str(), &run.record)) {
    bool chosen = choose_entry(&run);
    // A file that is not chosen still goes through read_entry_data, with a null sink in place of
    // the counter.
    if (!run.record.is_folder) read_entry_data(run.decoder, &run.record, chosen ? &counter : nullptr);
  }
  close_archive(run.reader);
}

// Arguments are checked before any handler is installed or any file is opened. Then the session is
// set up, the archive is opened and unlocked, and the entries are run. The exit code is chosen in
// this order: cancelled, then unmatched patterns, then success.
int run_command(command which, int argc, char** argv) {
  const command_usage usage = usage_of(which);
  arguments a;
  bool have_archive = false;
  read_result read = read_command_line(argc, argv, options_of(which), usage,
                                       [&](const option_form* option, const std::string& value) {
                                         return take(which, a, &have_archive, option, value);
                                       });
  if (read.outcome != reading::complete) return end_reading(usage, read);
  if (which == command::extract && !a.overwrite) a.overwrite = overwrite_policy::ask;
  if (!have_archive) return usage_failure(usage, tr("no ARCHIVE given"));
  // Refused here, once all the options have been read, because the two can come in either order.
  if (a.quiet && a.verbose) return usage_failure(usage, tr("--quiet and --verbose exclude each other"));
  std::optional<std::string> password;
  std::string problem;
  if (!choose_password(a.password, &password, &problem)) fail(exit_usage, problem);

  install_interrupt_handler();
  tally.which = which;
  tally.json = a.json;
  tally.quiet = a.quiet;
  // A fresh selection for this run. Its matched flags feed the check of unmatched patterns at the
  // end.
  tally.selection.emplace(a.patterns, a.excludes);
  if (a.overwrite) session.overwrite = *a.overwrite;
  session.archive_shown = a.archive;
  session.terminal = console_is_terminal(stdin) && console_is_terminal(stderr);
  // Progress needs a console that can redraw a line. list prints entries instead, and --quiet
  // turns progress off.
  session.progress = which != command::list && !a.quiet && console_redraws_lines();
  session.verbose = a.verbose;
  open_named_archive(a.archive);
  // The header is printed before unlock_archive is called, so it appears even for a run that goes
  // no further than the password.
  if (which == command::list) print_header(a.json);
  unlock_archive(a.archive, password);

  start_progress(session.progress);
  if (which == command::extract) {
    // Only extract makes or opens a folder. list and test read with session.destination_text as it
    // stands.
    extract_destination destination = destination_for(a.directory);
    session.destination_text = destination.logic_text;
    session.destination_shown = destination.shown;
    session.run.entry_chooser = choose_entry;
    extract_all(&session.run, session.destination_text.c_str());
  } else {
    read_every_entry();
  }
  // The last chosen file has no next entry to start its check, so it is checked here.
  check_decoded_length();
  stop_progress();
  std::fflush(stdout);

  // A cancel comes before every other outcome, unmatched patterns included.
  if (session.run.cancel_requested) {
    // The record of the entry being handled when the run stopped. An empty name means no entry had
    // been read yet.
    const byte_string& name = session.record().previous_name;
    std::string entry = shown_text(text_c_str(&name), true);
    if (which != command::extract) {
      report(name.length ? tr("cancelled at the entry {0}", {entry}) : tr("cancelled"));
    } else if (name.length) {
      report(tr("cancelled at the entry {0}; a file left half-written is deleted, the entries before it stay", {entry}));
    } else {
      report(tr("cancelled; a file left half-written is deleted, the entries before it stay"));
    }
    return exit_cancelled;
  }
  std::vector<std::string> unmatched = tally.selection->unmatched();
  for (const std::string& pattern : unmatched) {
    report(tr("{0}: no entry matches the pattern {1}", {a.archive, pattern}));
  }
  // Unmatched patterns give exit 2 even when everything else went well, and test then prints no
  // verdict.
  if (!unmatched.empty()) return exit_usage;
  if (which == command::test && !a.quiet) {
    // The counts cover only the chosen entries, and bytes are their recorded sizes.
    print_line(stdout, tr("{0}: sound: {1} files, {2} folders, {3} bytes",
                          {a.archive, std::to_string(tally.files), std::to_string(tally.folders),
                           std::to_string(tally.bytes)}));
  }
  return exit_success;
}

}  // namespace

namespace {

// Only here does a failure of the tool's own become the exit code.
int run_caught(command which, int argc, char** argv) {
  try {
    return run_command(which, argc, argv);
  } catch (const run_failure& failure) {
    return ended_by(failure);
  }
}

}  // namespace

// Each command enters through the same catch, with the command fixed.
int run_list_command(int argc, char** argv) { return run_caught(command::list, argc, argv); }
int run_test_command(int argc, char** argv) { return run_caught(command::test, argc, argv); }
int run_extract_command(int argc, char** argv) { return run_caught(command::extract, argc, argv); }
