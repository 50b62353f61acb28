// quorvex convert: the entries of a Quorvex file written to an archive of
// another format. They are read through the core's reader, as list and test
// read them, and handed to libarchive as they are decoded: nothing is
// extracted to disk, and every name passes the check that extract applies
// before libarchive sees it, so a converted archive holds no name that
// extract would refuse.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "cli/archive_access.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/extract_front.h"
#include "cli/listing.h"
#include "cli/password_source.h"
#include "cli/run_terminal.h"
#include "cli/shown_text.h"
#include "extract/entry_reader.h"
#include "host/archive_formats.h"
#include "host/host_system.h"
#include "host/terminal.h"
#include "host/translation.h"
#include "platform/filetime.h"

namespace {

using host::foreign_format;

// One spelling of an output format. Several spellings can name the same format: tgz, txz and tzst
// are short forms of the tar words. Both --format and the ending of OUT's name are looked up in
// this one table.
struct format_name {
  const char* word;  // what --format takes; OUT's name ends in "." and the word
  foreign_format format;
};

// Nine spellings for six formats. format_of_word needs a whole word, and format_of_name takes the
// longest ending, so the order of the rows decides nothing.
const format_name format_names[] = {
    {"zip", foreign_format::zip},         {"tar", foreign_format::tar},         {"tar.gz", foreign_format::tar_gz},
    {"tgz", foreign_format::tar_gz},      {"tar.xz", foreign_format::tar_xz},   {"txz", foreign_format::tar_xz},
    {"tar.zst", foreign_format::tar_zst}, {"tzst", foreign_format::tar_zst},    {"7z", foreign_format::seven_zip},
};

// Folds only ASCII A to Z, byte by byte. Bytes of a UTF-8 name pass unchanged, so "OUT.TAR.GZ"
// compares equal to the lowercase table while other letters are left alone.
std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A whole-word match that ignores case: "TGZ" gives tar_gz, but "gz" or "tar.gzip" give nothing,
// and take then turns nothing into a usage error.
std::optional<foreign_format> format_of_word(const std::string& word) {
  for (const format_name& f : format_names) {
    if (lower(word) == f.word) return f.format;
  }
  return std::nullopt;
}

// By the longest ending that names a format: "x.tar.gz" is a tar.gz.
std::optional<foreign_format> format_of_name(const std::string& name) {
  std::string low = lower(name);
  std::optional<foreign_format> found;
  size_t longest = 0;
  for (const format_name& f : format_names) {
    std::string ending = std::string(".") + f.word;
    // The name must be longer than the ending. "a.zip" (5 bytes against 4) matches, but a bare
    // ".zip" equals its ending and names no format. When two endings are equally long, the first
    // row found keeps the match.
    if (low.size() > ending.size() && low.compare(low.size() - ending.size(), ending.size(), ending) == 0 &&
        ending.size() > longest) {
      found = f.format;
      longest = ending.size();
    }
  }
  return found;
}

// Shows the option as the user gave it: a short option as its letter ("-x"), a long one as the
// text that was typed.
std::string fault_text(const option_fault& fault) {
  return tr("unknown option or missing value: {0}", {fault.letter ? std::string("-") + fault.letter : fault.typed});
}

// The full help is for --help, and the usage alone follows a problem with the arguments. Both
// texts list the same formats that the table above accepts.
command_usage convert_usage() {
  std::string usage =
      tr("usage: quorvex convert ARCHIVE OUT [--format FORMAT] [-p PASSWORD | --password-file FILE]\n"
         "Writes the entries of ARCHIVE to OUT, an archive of the format its name ends\n"
         "in: .zip, .tar, .tar.gz (.tgz), .tar.xz (.txz), .tar.zst (.tzst) or .7z. OUT\n"
         "- writes a tar to standard output. Names are UTF-8 with '/'; files keep their\n"
         "times. Nothing is extracted to disk; a name that extract would refuse ends\n"
         "the run as it ends extract, and OUT is made only when complete.\n"
         "      --format FORMAT       zip, tar, tar.gz, tar.xz, tar.zst or 7z, whatever\n"
         "                            OUT's name ends in\n"
         "  -p, --password PW         the archive's password; other users of the machine\n"
         "                            can read it in the process list\n"
         "      --password-file FILE  the password: the first line of FILE (UTF-8)\n"
         "  -h, --help                show this text\n");
  std::string help = usage + tr("The password: -p, else --password-file, else the environment variable\n"
                                "QUORVEX_PASSWORD, else it is asked on a terminal.\n"
                                "Exit codes as for extract; 5 also when OUT cannot be written.\n");
  return {help, "quorvex convert", usage, fault_text};
}

enum option_id { option_format, option_password, option_password_file };

// Each of the three options takes a value. Only the password has a short form, -p.
const std::vector<option_form> options = {
    {option_format, "format", '\0', true},
    {option_password, "password", 'p', true},
    {option_password_file, "password-file", '\0', true},
};

// What the command line gave: the operands in order (ARCHIVE first, then OUT), the --format word
// if there was one, and the password sources that choose_password weighs later.
struct arguments {
  std::vector<std::string> operands;
  std::optional<foreign_format> format;
  password_sources password;
};

// Called once for each operand (option null) and once for each option value. A non-empty return is
// the problem, which is reported as a usage error. A third operand is refused as soon as it
// arrives, so operands never holds more than two.
std::string take(arguments& a, const option_form* option, const std::string& value) {
  if (!option) {
    if (a.operands.size() == 2) return tr("convert takes ARCHIVE and OUT, not '{0}' too", {value});
    a.operands.push_back(value);
    return "";
  }
  switch (option->id) {
    case option_format:
      // A later --format replaces an earlier one. An unknown word fails at once; it does not fall
      // back to the ending of OUT's name.
      a.format = format_of_word(value);
      if (!a.format) return tr("--format takes zip, tar, tar.gz, tar.xz, tar.zst or 7z, not '{0}'", {value});
      break;
    // Both password sources are kept as given. Which one wins is decided by choose_password, not
    // here.
    case option_password: a.password.given = value; break;
    case option_password_file: a.password.file = value; break;
  }
  return "";
}

// Where the archive goes. Static: a failure exit of the core ends the
// process from inside the run, and only objects of static storage are then
// destroyed: the writer, abandoned, and the staged file, removed.
struct output_state {
  host::staged_file file;
  std::string path;  // "-": standard output
  // The offset of the next write into the staged file. It only grows, and it is not used when the
  // output is standard output.
  uint64_t written = 0;
  // Made only after the staged file has been created. Every byte it produces reaches the output
  // through write_out.
  std::unique_ptr<host::foreign_writer> writer;
};
output_state output;

// The byte sink the foreign writer is opened with. Standard output takes the bytes as they come; a
// file takes them at the running offset, so blocks land back to back. On failure it fills error
// and returns false.
bool write_out(const void* bytes, size_t count, std::string* error) {
  if (output.path == "-") {
    if (std::fwrite(bytes, 1, count, stdout) == count) return true;
    *error = tr("standard output cannot be written");
    return false;
  }
  // The offset moves only after a whole block has been written, so a failed block leaves written
  // pointing at that block's start.
  if (!output.file.write_at(output.written, bytes, count, error)) return false;
  output.written += count;
  return true;
}

// Every write failure ends here. It names OUT, or standard output for "-", with the reason, and
// leaves through std::exit with exit_not_written. std::exit runs the destructors of static objects
// only, which is why output is static.
[[noreturn]] void not_written(const std::string& error) {
  report(tr("cannot write '{0}': {1}", {output.path == "-" ? tr("standard output") : output.path, error}));
  std::exit(exit_not_written);
}

// A file's decoded bytes, up to the size its record gave libarchive.
struct converting_sink {
  entry_sink sink;
  // The bytes still owed to the entry announced to the writer. It counts down to zero, and after
  // that every further byte is dropped.
  uint64_t left;
};

// The sink's only function. The cast back to converting_sink relies on sink being its first
// member. Each chunk is clipped to what is left: with 10 left and a 64-byte chunk, 10 bytes are
// written and left becomes 0, and later chunks write nothing.
void convert_bytes(entry_sink* sink, const uint8_t* bytes, int32_t count) {
  auto* s = reinterpret_cast<converting_sink*>(sink);
  size_t taken = static_cast<size_t>(std::min<uint64_t>(s->left, static_cast<uint64_t>(count)));
  std::string error;
  if (taken > 0 && !output.writer->write(bytes, taken, &error)) not_written(error);
  s->left -= taken;
}

// Folders store no times: they take the Quorvex file's own last write.
uint64_t folder_time_of(const std::string& archive) {
  host::file_status status;
  std::string error;
  // When the file's status cannot be read, every folder gets time 0.
  return host::status_of(archive, &status, &error) ? status.last_write : 0;
}

// Reads records in archive order through the session's reader and decoder. Folders become folder
// entries. A file is first announced to the writer with its recorded size and its three times,
// then decoded straight into it. Any failure of the writer leaves the process through not_written.
void convert_entries(const std::string& archive) {
  extraction_run& run = session.run;
  uint64_t folder_time = folder_time_of(archive);
  // The decoder is tied to the reader and to the run's cancel flag before the first record is
  // read, as read_every_entry does for list and test.
  decoder_attach(run.decoder, run.reader, &run.cancel_requested);
  std::string error;
  // The destination text is handed to the reader just as extract hands it, so every name here
  // meets the same check as in extract.
  while (read_next_record(run.reader, session.destination_text.c_str(), &run.record)) {
    const entry_record& record = run.record;
    const char* name = text_c_str(&record.previous_name);
    if (record.is_folder) {
      std::string folder = folder_of_entry(name);
      // The entry that stands for the destination folder itself is not written as a folder.
      if (folder == ".") continue;  // the destination itself
      if (!output.writer->add_folder(utf8_text(folder.c_str(), true), folder_time, &error)) not_written(error);
      continue;
    }
    // The recorded size is read as an unsigned 32-bit value and then widened. The writer is told
    // the same figure that the warning below compares against.
    uint64_t size = static_cast<uint32_t>(record.expanded_size);
    if (!output.writer->start_file(utf8_text(name, true), size, filetime_ticks(record.creation_time),
                                   filetime_ticks(record.last_access_time), filetime_ticks(record.last_write_time),
                                   &error)) {
      not_written(error);
    }
    // The sink owes exactly size bytes. read_entry_data returns the count it decoded, which is
    // read below in the same 32-bit way.
    converting_sink sink = {{convert_bytes}, size};
    int32_t decoded = read_entry_data(run.decoder, &record, &sink.sink);
    // A mismatch warns but does not fail. With a record of 100 bytes and 104 decoded, the writer
    // got the first 100 and the loop goes on to the next entry.
    if (static_cast<uint64_t>(static_cast<uint32_t>(decoded)) != size) {
      report(tr("warning: {0}: the entry {1} decodes to {2} bytes, but its record says {3}; the converted archive "
                "holds the first {3}",
                {archive, shown_text(name, true), std::to_string(static_cast<uint32_t>(decoded)), std::to_string(size)}));
    }
  }
  close_archive(run.reader);
}

// The order matters. The arguments and the format are settled before anything is opened. The
// archive is opened and unlocked before OUT is created. OUT is committed only after the writer has
// finished, so a failure before that point commits nothing.
int run_convert(int argc, char** argv) {
  const command_usage usage = convert_usage();
  arguments a;
  read_result read = read_command_line(argc, argv, options, usage,
                                       [&](const option_form* option, const std::string& value) {
                                         return take(a, option, value);
                                       });
  // --help, or a problem met while reading the options, ends here with the exit code that
  // end_reading gives.
  if (read.outcome != reading::complete) return end_reading(usage, read);
  // Fewer than two operands; take has already refused a third.
  if (a.operands.size() < 2) return usage_failure(usage, tr("convert takes ARCHIVE and OUT"));
  const std::string& archive = a.operands[0];
  output.path = a.operands[1];
  std::optional<foreign_format> format = a.format;
  // Standard output has no name to judge a format by, so it writes tar, unless --format names a
  // format.
  if (!format && output.path == "-") format = foreign_format::tar;
  // Only now is OUT's name consulted: "backup.TAR.ZST" gives tar_zst, and "backup.rar" gives
  // nothing.
  if (!format) format = format_of_name(output.path);
  if (!format) {
    return usage_failure(usage, tr("cannot tell the format from the name '{0}': give --format", {output.path}));
  }
  std::optional<std::string> password;
  std::string problem;
  if (!choose_password(a.password, &password, &problem)) fail(exit_usage, problem);

  session.archive_shown = archive;
  session.terminal = console_is_terminal(stdin) && console_is_terminal(stderr);
  open_named_archive(archive);
  unlock_archive(archive, password);

  std::string error;
  // A named OUT is written through a staged file and is put in place only by the commit below.
  if (output.path != "-" && !output.file.create(output.path, &error)) not_written(error);
  output.writer = std::make_unique<host::foreign_writer>();
  if (!output.writer->open(*format, write_out, &error)) not_written(error);
  convert_entries(archive);
  if (!output.writer->finish(&error)) not_written(error);
  if (output.path == "-") {
    // Errors on standard output may surface only when the buffer is flushed, so the flush is
    // checked as a write.
    if (std::fflush(stdout) != 0) not_written(tr("standard output cannot be written"));
  } else if (!output.file.commit(&error)) {
    not_written(error);
  }
  return exit_success;
}

}  // namespace

// A run_failure thrown anywhere in the run becomes an exit code through ended_by. not_written does
// not throw; it ends the process itself.
int run_convert_command(int argc, char** argv) {
  try {
    return run_convert(argc, argv);
  } catch (const run_failure& failure) {
    return ended_by(failure);
  }
}
