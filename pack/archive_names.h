// Names as an archive holds them: code page 932 bytes, folders separated by
// backslashes; the tree has UTF-8 names (pack/cp932_form.h converts them).
// The rules a name must pass, the entries' order, and the names Windows
// takes for one.
#pragma once
#include <string>
#include <vector>

namespace quorvex::pack {

// "leave it out with --exclude PATTERN", for the end of a refusal: the
// pattern, quoted for the shell, leaves out `shown` (a name as the walk shows
// it: UTF-8, '/' between folders, no final '/').
std::string leave_out_advice(const std::string& shown);

// One folder or file name (UTF-8, no '/') in code page 932. Throws refusal,
// naming `shown` (the whole path, UTF-8), when it cannot be stored so that
// it comes back as the same single name. For a name found on disk
// (`excludable`) the refusal of a character code page 932 does not have
// says how to go on: the --exclude pattern that leaves `shown` out, or a
// new name.
std::string archive_component(const std::string& utf8_component, const std::string& shown,
                              bool excludable = false);

// Why an archive name (code page 932 components joined by backslashes; a
// folder's without the final "\.") could not be extracted as it is, or "":
// the extractor's own refusals, and what Windows cannot create.
std::string name_problem(const std::string& name);

// The order of entries: component by component, bytewise, so that every
// folder comes right before its contents.
bool comes_before(const std::vector<std::string>& a, const std::vector<std::string>& b);

// The name as Windows compares names: its ASCII letters in one case (the
// trail bytes of double-byte characters untouched). Two names with the same
// key are one name on Windows.
std::string windows_key(const std::string& name);

}  // namespace quorvex::pack
