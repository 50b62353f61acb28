// quorvex pack: the maker's command line.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "archive/format.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/pack_failure.h"
#include "cli/pack_terminal.h"
#include "cli/password_source.h"
#include "cli/print.h"
#include "host/host_system.h"
#include "host/terminal.h"
#include "host/translation.h"
#include "pack/coding_pool.h"
#include "pack/entry_times.h"
#include "pack/maker.h"
#include "pack/maker_errors.h"

namespace {

using namespace quorvex::pack;

// `missing_value` tells an option that needed a value and got none from one not in `options`;
// `typed` is the option as it was written.
std::string fault_text(const option_fault& fault) {
  return fault.missing_value ? tr("{0} needs a value", {fault.typed}) : tr("unknown option {0}", {fault.typed});
}

// The help text, the name used in messages, the hint printed after an argument error, and
// fault_text, bundled for read_command_line, usage_failure and end_reading.
command_usage pack_usage() {
  return {tr(
    "usage: quorvex pack -o OUT.exe [options] PATH...\n"
    "Makes a self-extracting file: the stub, then an archive of the PATHs (files and\n"
    "folders, recursively; each goes in under its name as given, as with tar).\n"
    "A PATH @ARCHIVE takes the entries of a tar (plain or compressed), zip, 7z, cpio\n"
    "or ISO 9660 archive under their names there, @- those of one on standard input;\n"
    "its links, devices and special entries are left out with a warning.\n"
    "\n"
    "  -o, --output FILE        the file to make (complete, or not at all)\n"
    "  -C, --directory DIR      take the PATHs after it relative to DIR\n"
    "      --stub FILE          the stub of {0} bytes (default: the one this program\n"
    "                           carries)\n"
    "      --comment TEXT       the comment the setup window shows (UTF-8)\n"
    "      --comment-file FILE  the comment, from a UTF-8 file\n"
    "      --launch NAME        a file of the archive to open after extraction\n"
    "      --password PW        protect the archive with this password; other users of\n"
    "                           the machine can read it in the process list\n"
    "      --password-file FILE the password: the first line of FILE (UTF-8)\n"
    "      --protection-byte N  1 to 255 (default 1); odd: the password is masked while typed\n"
    "      --level LEVEL        fast, normal (default) or max\n"
    "  -j, --jobs N             code N files at once (default: one per processor);\n"
    "                           the output is the same whatever N is\n"
    "      --time-source SRC    mtime (the files' own times, default) or fixed=ISO8601\n"
    "                           (UTC unless a zone is given); SOURCE_DATE_EPOCH fixes\n"
    "                           them too, unless --time-source says otherwise\n"
    "      --exclude GLOB       leave out what matches a name or its tail (repeatable)\n"
    "  -q, --quiet              print nothing but errors (no progress, no warning)\n"
    "  -v, --verbose            list what goes in\n"
    "  -h, --help               show this text\n"
    "The password: --password, else --password-file, else the environment variable\n"
    "QUORVEX_PASSWORD; without any the archive is not protected. In scripts use\n"
    "--password-file with a file only you can read (chmod 600).\n"
    "Exit: 0 done, 1 refused (no output is left), 2 wrong arguments, 70 an internal\n"
    "fault of quorvex (a bug; no output is left).\n",
    {std::to_string(stub_size)}),
    "quorvex pack", tr("(quorvex pack --help shows the options)\n"), fault_text};
}

// take() switches on these; each entry of `options` ties one of them to its long name, its short
// letter ('\0' for none) and whether it takes a value.
enum option_id {
  option_output,
  option_directory,
  option_quiet,
  option_verbose,
  option_stub,
  option_comment,
  option_comment_file,
  option_launch,
  option_password,
  option_password_file,
  option_protection_byte,
  option_level,
  option_jobs,
  option_time_source,
  option_exclude,
};

const std::vector<option_form> options = {
    {option_output, "output", 'o', true},
    {option_directory, "directory", 'C', true},
    {option_quiet, "quiet", 'q', false},
    {option_verbose, "verbose", 'v', false},
    {option_stub, "stub", '\0', true},
    {option_comment, "comment", '\0', true},
    {option_comment_file, "comment-file", '\0', true},
    {option_launch, "launch", '\0', true},
    {option_password, "password", '\0', true},
    {option_password_file, "password-file", '\0', true},
    {option_protection_byte, "protection-byte", '\0', true},
    {option_level, "level", '\0', true},
    {option_jobs, "jobs", 'j', true},
    {option_time_source, "time-source", '\0', true},
    {option_exclude, "exclude", '\0', true},
};

// The command line as given, before the options that need more than a look.
struct arguments {
  // Fields that take() can set directly; the others wait here until complete() can check them
  // against each other.
  maker_options maker;
  // Empty until the first -C. Each PATH is stored with the base current when it was read, so "-C a
  // x -C b y" takes x from a and y from b.
  std::string base;  // the folder of the last -C
  std::optional<std::string> comment, comment_file, time_source;
  password_sources password;
  bool quiet = false;    // errors only
  bool verbose = false;  // list what goes in on stdout
};

// For a known word it sets *effort and returns ""; otherwise *effort is left as it was and the
// message is returned.
std::string level_of(const std::string& text, level* effort) {
  if (text == "fast") {
    *effort = level::fast;
  } else if (text == "normal") {
    *effort = level::normal;
  } else if (text == "max") {
    *effort = level::max;
  } else {
    return tr("--level takes fast, normal or max, not '{0}'", {text});
  }
  return "";
}

// The most coding threads it starts: beyond the processors there are, more
// only wait their turn, each with a window and search tables of its own.
constexpr long most_jobs = 256;

// The text is read in base 10, and *end must be the terminator, so "8" gives 8, while "", "4x",
// "0" and "257" are all refused.
std::string jobs_of(const std::string& text, int* jobs) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || value < 1 || value > most_jobs) {
    return tr("--jobs takes a number from 1 to {0}, not '{1}'", {std::to_string(most_jobs), text});
  }
  *jobs = static_cast<int>(value);
  return "";
}

// Base 0 lets strtol read decimal, 0x hex or leading-zero octal, so "16", "0x10" and "020" all
// give 16.
std::string protection_byte_of(const std::string& text, std::optional<int>* byte) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 0);
  if (text.empty() || *end != 0 || value < 0 || value > 255) {
    return tr("--protection-byte takes a number from 1 to 255, not '{0}'", {text});
  }
  *byte = static_cast<int>(value);
  return "";
}

// The problem with one argument, or "". Each -C applies to the PATHs after it.
std::string take(arguments& a, const option_form* option, const std::string& value) {
  // A null option is a plain PATH. Every other argument either sets a field or, for the three
  // options parsed at once, returns its parser's message.
  maker_options& o = a.maker;
  if (!option) {
    // An empty PATH is refused here, before it can reach the maker's inputs.
    if (value.empty()) return tr("an empty PATH");
    o.inputs.push_back({a.base, value});
    return "";
  }
  switch (option->id) {
    case option_output: o.output = value; break;
    case option_directory: a.base = value; break;
    case option_quiet: a.quiet = true; break;
    case option_verbose: a.verbose = true; break;
    case option_stub: o.stub = value; break;
    case option_comment: a.comment = value; break;
    case option_comment_file: a.comment_file = value; break;
    case option_launch: o.launch = value; break;
    case option_password: a.password.given = value; break;
    case option_password_file: a.password.file = value; break;
    // These return their parser's message, so a bad value ends the reading at once; the options
    // above only store their value, and complete() checks them.
    case option_protection_byte: return protection_byte_of(value, &o.protection_byte);
    case option_level: return level_of(value, &o.effort);
    case option_jobs: return jobs_of(value, &o.jobs);
    case option_time_source: a.time_source = value; break;
    case option_exclude: o.excludes.push_back(value); break;
  }
  return "";
}

// u8path: the UTF-8 name reaches Windows whole, as UTF-16. A pipe
// (--comment-file <(...)) is read like a file.
std::string read_comment_file(const std::string& path) {
  // Opened in binary, so the file's bytes, line ends included, become the comment unchanged.
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  if (!in) throw refusal(tr("cannot read the comment file '{0}'", {path}));
  std::ostringstream text;
  text << in.rdbuf();
  // Only bad() counts as a failure: reaching the end of the file is the normal way the copy ends.
  if (in.bad()) throw refusal(tr("cannot read the comment file '{0}'", {path}));
  return text.str();
}

// --time-source wins over SOURCE_DATE_EPOCH; "mtime" keeps the files' times.
std::string fixed_time_of(const std::optional<std::string>& time_source, std::optional<uint64_t>* fixed_time) {
  // An explicit --time-source is used even when SOURCE_DATE_EPOCH is set. "mtime" leaves
  // *fixed_time empty, so the files' own times are kept.
  if (time_source) {
    if (*time_source == "mtime") return "";
    // A prefix test: "fixed=2024-05-01T12:00:00Z" passes everything after the six characters to
    // parse_iso8601, and an empty result means the time could not be read.
    if (time_source->compare(0, 6, "fixed=") == 0) {
      *fixed_time = parse_iso8601(time_source->substr(6));
      if (*fixed_time) return "";
      return tr("--time-source fixed= takes an ISO 8601 time such as 2024-05-01T12:00:00Z, not '{0}'",
                {time_source->substr(6)});
    }
    return tr("--time-source takes mtime or fixed=ISO8601, not '{0}'", {*time_source});
  }
  // An unset or empty variable means no fixed time.
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (!epoch || !*epoch) return "";
  *fixed_time = parse_epoch_seconds(epoch);
  if (*fixed_time) return "";
  return tr("SOURCE_DATE_EPOCH must be whole seconds since 1970, not '{0}'", {epoch});
}

// What the command line asks, in full, or the problem with it. Throws
// refusal for a comment or password file that cannot be read.
std::string complete(arguments& a) {
  // The checks that need no file come first, so a missing -o or two options that exclude each
  // other are reported before any comment or password file is opened.
  maker_options& o = a.maker;
  if (o.output.empty()) return tr("-o OUT.exe is required");
  if (o.inputs.empty()) return tr("name at least one file or folder to pack");
  if (a.quiet && a.verbose) return tr("--quiet and --verbose exclude each other");
  if (a.comment && a.comment_file) return tr("--comment and --comment-file exclude each other");
  if (a.comment) o.comment = *a.comment;
  // The comment file is read only after the check that --comment was not given too; a failed read
  // throws a refusal rather than returning a problem.
  if (a.comment_file) o.comment = read_comment_file(*a.comment_file);
  std::string problem;
  // A password file that cannot be used ends as a refusal (exit 1), not as a usage error (exit 2).
  if (!choose_password(a.password, &o.password, &problem)) throw refusal(problem);
  return fixed_time_of(a.time_source, &o.fixed_time);
}

}  // namespace

int run_pack_command(int argc, char** argv) {
  arguments a;
  // The default of one job per processor is set before the reading, so a -j on the command line
  // overrides it.
  a.maker.jobs = host::available_processors();
  const command_usage usage = pack_usage();
  read_result read = read_command_line(
      argc, argv, options, usage, [&](const option_form* option, const std::string& value) { return take(a, option, value); });
  // Any reading short of complete, such as help asked for, an option fault or a value take()
  // rejected, ends here through end_reading.
  if (read.outcome != reading::complete) return end_reading(usage, read);
  try {
    std::string problem = complete(a);
    if (!problem.empty()) return usage_failure(usage, problem);
    maker_result result;
    {
      pack_terminal terminal(a.verbose, a.quiet, !a.quiet && console_is_terminal(stderr));
      result = make_self_extractor(a.maker, terminal);
    }
    if (a.verbose) {
      print_to(stdout, "%s\n",
               tr("{0} folders, {1} files, {2} bytes in, {3} bytes out",
                  {std::to_string(result.folders), std::to_string(result.files), std::to_string(result.bytes_in),
                   std::to_string(result.bytes_out)})
                   .c_str());
    }
    return exit_success;
  } catch (const std::exception& error) {
    return pack_failure_exit(error);
  }
}
