/*
 * Turns the maker's options into header fields, refusing any value the extractor could not honour.
 * The password must be non-empty, have a code page 932 form and a nonzero check value; the
 * protection byte is only allowed with a password and must be 1 to 255. launch_target normalizes
 * the given path and requires it to name an entry exactly, suggesting a near match when only its
 * Windows form agrees.
 */
#include "pack/maker_header.h"

#include <optional>

#include "host/translation.h"
#include "pack/archive_names.h"
#include "pack/comment_text.h"
#include "pack/cp932_form.h"
#include "pack/maker_errors.h"

namespace quorvex::pack {

namespace {

std::string password_bytes(const std::string& utf8) {
  if (utf8.empty()) throw refusal(tr("the password is empty"));
  std::optional<std::string> converted = cp932_text(utf8);
  if (!converted) {
    throw refusal(tr("the password has a character without a code page 932 form: {0}", {unrepresentable_part(utf8)}));
  }
  // An empty password has the check value 0 as well, and would pass the
  // extractor's check with no key to unscramble with.
  if (crc16(*converted) == 0) throw refusal(tr("this password's check value is 0, like an empty one's; choose another"));
  return *converted;
}

uint8_t protection_of(const maker_options& options) {
  if (!options.password) {
    // Without a password the protection byte is 0 and giving one is refused.
    if (options.protection_byte) throw refusal(tr("--protection-byte needs --password"));
    return 0;
  }
  // Unset defaults to 1; 0 and values outside 1 to 255 are refused separately so each message
  // names its own problem.
  int value = options.protection_byte.value_or(1);
  if (value == 0) throw refusal(tr("--protection-byte 0 would leave the archive unprotected; give 1 to 255"));
  if (value < 0 || value > 255) throw refusal(tr("--protection-byte takes a number from 1 to 255"));
  return static_cast<uint8_t>(value);
}

}  // namespace

header_fields header_of(const maker_options& options) {
  header_fields header;
  header.comment = comment_text(options.comment);
  header.protection_byte = protection_of(options);
  if (options.password) header.password = password_bytes(*options.password);
  return header;
}

std::string launch_target(const std::string& utf8,
                          const std::vector<tree_entry>& entries) {
  if (utf8.empty()) return "";
  std::vector<std::string> parts;
  size_t start = 0;
  // Running to at == size flushes the last part; empty parts from leading, trailing or doubled
  // separators are skipped, so "bin//run.exe" becomes "bin\run.exe".
  for (size_t at = 0; at <= utf8.size(); ++at) {
    if (at == utf8.size() || utf8[at] == '/' || utf8[at] == '\\') {
      if (at > start) parts.push_back(archive_component(utf8.substr(start, at - start), utf8));
      start = at + 1;
    }
  }
  std::string name;
  for (const std::string& part : parts) name += (name.empty() ? "" : "\\") + part;
  for (const tree_entry& entry : entries) {
    if (entry.name == name) return name;
  }
  // No exact match: an entry whose Windows key agrees, such as one differing only in case, is
  // offered in the refusal as the intended name.
  for (const tree_entry& entry : entries) {
    if (windows_key(entry.name) == windows_key(name)) {
      throw refusal(tr("--launch '{0}' is not in the archive (did you mean '{1}'?)", {utf8, entry.shown}));
    }
  }
  throw refusal(tr("--launch '{0}' is not in the archive", {utf8}));
}

}  // namespace quorvex::pack
