#include "cli/extract_front.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive/archive.h"
#include "cli/cli_files.h"
#include "cli/exit_codes.h"
#include "cli/password_source.h"
#include "cli/run_terminal.h"
#include "cli/shown_text.h"
#include "extract/run_state.h"
#include "host/cp932_text.h"
#include "host/extract_files.h"
#include "host/terminal.h"
#include "host/translation.h"
#include "platform/failure_exits.h"

cli_session session;

std::string not_a_quorvex_file(const std::string& why) {
  return tr("does not look like a Quorvex file: {0} (a Quorvex file is a Windows program of {1} bytes with an "
            "archive after it)",
            {why, std::to_string(stub_size)});
}

namespace {

int pending_exit;

// Asked by the extractor (the password), the front cannot throw through it:
// it says why and ends the process as the extractor's own exits do.
[[noreturn]] void end_with(int code, const std::string& text) {
  pending_exit = code;
  report(text);
  end_process(code);
}

void on_interrupt() { session.run.cancel_requested = 1; }

const byte_string& entry_name() { return session.record().previous_name; }

// A folder entry's name ends in "\.": it shows as "docs/".
std::string entry_shown() {
  std::string shown = shown_text(text_c_str(&entry_name()), true);
  if (shown.size() > 2 && shown.compare(shown.size() - 2, 2, "/.") == 0) shown.pop_back();
  return shown;
}
// `utf8` less a last character that was cut in two.
std::string whole_characters(std::string utf8) {
  size_t start = utf8.size();
  while (start > 0 && (static_cast<unsigned char>(utf8[start - 1]) & 0xC0) == 0x80) --start;
  if (start == 0) return utf8;
  unsigned char lead = static_cast<unsigned char>(utf8[start - 1]);
  size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (utf8.size() - (start - 1) < needed) utf8.resize(start - 1);
  return utf8;
}

// A path of the run: the destination as the user named it, then the
// entry's name.
std::string path_shown(const char* cp932_path) {
  const std::string& text = session.destination_text;
  size_t length = strlen(cp932_path);
  if (length >= text.size() && text.compare(0, text.size(), cp932_path, text.size()) == 0) {
    return shown_utf8(session.destination_shown) + shown_text(cp932_path + text.size(), true);
  }
  // A path cut short (too long) that ends inside a stand-in for the
  // destination: its bytes are the destination's UTF-8 bytes one for one.
  bool stand_in = shown_text(text.c_str(), true) != session.destination_shown;
  if (stand_in && text.compare(0, length, cp932_path) == 0) {
    return shown_utf8(whole_characters(session.destination_shown.substr(0, length)));
  }
  return shown_text(cp932_path, true);
}

// Where the run was when something failed: the entry read last.
std::string at_entry() {
  if (entry_name().length == 0) return "";
  return tr(" (at the entry {0})", {entry_shown()});
}

std::string archive_text(const std::string& what) { return session.archive_shown + ": " + what; }

std::string error_text() {
  int code = cli_files_seen.last_error;
  return code ? ": " + system_error_text(code) : std::string();
}

// The size rule failed. For a file that is no Quorvex file at all, the
// length the rule compared with means nothing: that is said instead.
std::string length_mismatch_text(message_id id) {
  std::string why = session.not_quorvex;
  const int32_t total_size = session.archive.total_size;
  if (why.empty() && total_size <= stub_size + total_size_bytes) {
    why = tr("the length recorded after its first {0} bytes ({1}) cannot be an archive's",
             {std::to_string(stub_size), std::to_string(total_size)});
  }
  if (!why.empty()) return not_a_quorvex_file(why);
  std::string length = std::to_string(cli_files_seen.archive_length), recorded = std::to_string(total_size);
  return id == message_smaller
             ? tr("the file is {0} bytes long, shorter than the {1} bytes the archive records: it was cut short",
                  {length, recorded})
             : tr("the file is {0} bytes long, longer than the {1} bytes the archive records: something was appended "
                  "or changed",
                  {length, recorded});
}

int exit_code_of(message_id id) {
  switch (id) {
    case message_read_failure:
    case message_damaged:
      return exit_damaged;
    case message_smaller:
    case message_larger:
      return exit_length;
    case message_wrong_password:
      return exit_password;
    case message_unsafe_name:
      return exit_unsafe_name;
    case message_cancelled:
      return exit_cancelled;
    case message_finished:
      return exit_success;
    default:
      return exit_not_written;
  }
}

std::string text_of(message_id id, const char* detail) {
  const char* d = detail ? detail : "";
  switch (id) {
    case message_read_failure:
      return archive_text(tr("the archive cannot be read: it ends too early or the file is unreadable") + at_entry());
    case message_damaged:
    {
      std::string block = std::to_string(archive_payload_position(&session.archive) / block_data_size + 1);
      return archive_text((session.archive.archive_protected
                               ? tr("the archive is damaged: block {0} fails its CRC check (or the password is not "
                                    "the archive's)",
                                    {block})
                               : tr("the archive is damaged: block {0} fails its CRC check", {block})) +
                          at_entry());
    }
    case message_smaller:
    case message_larger:
      return archive_text(length_mismatch_text(id));
    case message_wrong_password:
      return archive_text(tr("wrong password"));
    case message_write_failure:
      return tr("cannot write {0}", {path_shown(text_c_str(&session.record().full_path))}) + error_text();
    case message_folder_failure:
      return tr("cannot make the folder {0}: something that is not a folder is in the way, or it cannot be created",
                {path_shown(d)});
    case message_folder_not_made:
      return tr("cannot make the destination folder");
    case message_unsafe_name:
      return archive_text(tr("refusing the entry {0}: its name could reach outside the destination folder or open a "
                             "device",
                             {shown_text(d, true)}));
    case message_path_too_long:
      return tr("{0}: the path is longer than {1} bytes; the entry cannot be extracted",
                {path_shown(d), std::to_string(longest_full_path)});
    case message_launch_failed:
      return tr("{0} cannot be run", {path_shown(d)});
    case message_cancelled:
      return tr("cancelled");
    case message_finished:
      return tr("done");
    default:
      return tr("unexpected question");
  }
}

// Whatever --overwrite says, the archive being read is never replaced by
// one of its own entries: the user's copy would be gone.
void refuse_the_archive_itself(const char* path) {
  if (!system_file_is_archive(&session.archive.archive_file, path)) return;
  pending_exit = exit_not_written;
  report(tr("{0} is the archive being read: no entry replaces it, whatever --overwrite says", {path_shown(path)}));
  abort_run();
}

// An answer to the overwrite question is one of its letters, its English
// word, or its word in the user's language: the letters work in every
// language.
bool answers(const std::string& typed, const char* letters, const char* english, const char* translated) {
  if (typed == english || typed == translated) return true;
  return typed.size() == 1 && typed[0] && std::strchr(letters, typed[0]);
}

int answer_overwrite(const char* path) {
  refuse_the_archive_itself(path);
  if (session.overwrite == overwrite_policy::always) return reply_yes;
  if (session.overwrite == overwrite_policy::never) return reply_no;
  if (!session.terminal) {
    pending_exit = exit_not_written;
    report(tr("{0} already exists; give --overwrite always or --overwrite never to decide without a terminal",
              {path_shown(path)}));
    abort_run();
  }
  for (;;) {
    std::optional<std::string> answer = ask_terminal(
        tr("{0} already exists. Overwrite it? [y]es, [n]o, [a]ll, [N]one, [c]ancel: ", {path_shown(path)}), true);
    if (!answer || answers(*answer, "c", "cancel", tr_context("overwrite answer", "cancel"))) return reply_cancel;
    if (answers(*answer, "y", "yes", tr_context("overwrite answer", "yes"))) return reply_yes;
    if (answers(*answer, "n", "no", tr_context("overwrite answer", "no"))) return reply_no;
    // All and None answer this question and every later one.
    if (answers(*answer, "aA", "all", tr_context("overwrite answer", "all"))) {
      session.overwrite = overwrite_policy::always;
      return reply_yes;
    }
    if (answers(*answer, "N", "none", tr_context("overwrite answer", "none"))) {
      session.overwrite = overwrite_policy::never;
      return reply_no;
    }
  }
}

// A folder of the entry that could not be made because a symbolic link
// stands in its place: nothing is written through a link below the
// destination, and the entry is refused like an unsafe name.
bool link_in_the_way(message_id id, const char* detail) {
  if (id != message_folder_failure || !detail || platform_files->find_path(detail) != path_link) return false;
  pending_exit = exit_unsafe_name;
  report(archive_text(tr("refusing the entry {0}: {1} is a symbolic link, and nothing is written through one",
                         {entry_shown(), path_shown(detail)})));
  return true;
}

int show_message(message_id id, const char* detail) {
  if (id == message_overwrite) return answer_overwrite(detail);
  // The tool makes the destination folder without asking.
  if (id == message_create_folder) return reply_yes;
  if (link_in_the_way(id, detail)) return reply_ok;
  pending_exit = exit_code_of(id);
  report(text_of(id, detail));
  return reply_ok;
}

void show_status(status_id id, const char*) {
  if (id == status_extracting && session.verbose) print_line(stdout, entry_shown());
  update_progress();
}

void pump_one_message() {
  // A Ctrl-C that came before the run cleared the flag still counts.
  if (console_interrupted()) session.run.cancel_requested = 1;
  update_progress();
}

void end_run(int exit_code) {
  stop_progress();
  std::fflush(stdout);
  std::exit(pending_exit ? pending_exit : exit_code == 0 ? exit_success : exit_damaged);
}

void show_comment(const char* text) { session.comment = text; }
void mask_password() {}

void read_password(byte_string* out) {
  if (session.password) {
    text_assign_c_str(out, session.password->c_str());
    return;
  }
  if (!session.terminal) {
    end_with(exit_password, archive_text(tr("the archive is protected: give its password with --password-file, {0} or -p",
                                        {password_variable})));
  }
  std::optional<std::string> typed = ask_terminal(tr("Password for {0}: ", {session.archive_shown}), false);
  if (!typed) end_with(console_interrupted() ? exit_cancelled : exit_password, archive_text(tr("no password given")));
  // Passwords are code page 932 bytes, like every text of the archive; one
  // that has no such form cannot be the archive's.
  std::string cp932;
  text_assign_c_str(out, utf8_to_cp932(*typed, &cp932) ? cp932.c_str() : typed->c_str());
}

void focus_password() {}

}  // namespace

const user_front cli_user_front = {
    show_message, show_status, pump_one_message, end_run, show_comment, mask_password, read_password, focus_password,
};

void install_interrupt_handler() { console_catch_interrupt(on_interrupt); }

bool interrupted() { return console_interrupted(); }
