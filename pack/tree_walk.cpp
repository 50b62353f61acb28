#include "pack/tree_walk.h"

#include <algorithm>
#include <map>

#include "archive/format.h"
#include "host/archive_formats.h"
#include "host/name_patterns.h"
#include "host/translation.h"
#include "pack/archive_names.h"
#include "pack/archive_size.h"
#include "pack/input_file.h"
#include "pack/maker_errors.h"
#include "platform/filetime.h"

namespace quorvex::pack {

namespace {

// Names this long may pass the longest full path of the extractor once the
// destination folder stands in front.
constexpr size_t long_name = 200;

// What an archive's entry is read by into the store.
constexpr size_t store_span = size_t{1} << 20;

// 1980-01-01T00:00:00Z as a FILETIME.
constexpr uint64_t earliest_fat_time = filetime_of_unix_time(315532800, 0);

struct found {
  host::file_status status;
  bool is_folder() const { return status.kind == host::file_kind::folder; }
  bool is_file() const { return status.kind == host::file_kind::file; }
};

// Links are followed: the archive keeps no links, only what they lead to.
std::optional<found> look_up(const std::string& path, std::string& error) {
  found f;
  if (!host::status_of(path, &f.status, &error)) return std::nullopt;
  return f;
}

std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = host::root_length(path);
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !host::is_separator(path[end])) ++end;
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

std::string join(const std::vector<std::string>& parts, char separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

// names[0] to names[last] as shown: UTF-8 with '/'.
std::string joined_names(const std::vector<std::string>& names, size_t last) {
  return join(std::vector<std::string>(names.begin(), names.begin() + last + 1), '/');
}

// The path without the "." parts and doubled separators that `-C DIR .` or
// "./x//y" put in it, as messages show it: they mean nothing to the system.
// A final separator, or a final "." (which asks for a folder as well),
// stays as one separator; "." alone stays.
std::string plain_path(const std::string& path) {
  size_t root = host::root_length(path);
  std::vector<std::string> parts = split_path(path);
  std::string out = path.substr(0, root) + join(parts, '/');
  if (parts.empty()) return root ? out : ".";
  size_t last = path.size() - 1;
  bool asks_for_folder = host::is_separator(path[last]) ||
                         (path[last] == '.' && (last == root || host::is_separator(path[last - 1])));
  return asks_for_folder ? out + '/' : out;
}

// Something the walk came to cannot be read: the refusal says how to leave
// it out, unless it has no name to match (an input such as ".").
std::string cannot_read_or_leave_out(const std::string& path, const std::string& error,
                                     const std::vector<std::string>& names) {
  std::string text = cannot_read(path, error);
  return names.empty() ? text : text + "; " + leave_out_advice(join(names, '/'));
}

// The path of a folder's child.
std::string child_of(const std::string& folder, const std::string& name) {
  if (folder == ".") return name;
  return folder + (host::is_separator(folder.back()) ? "" : "/") + name;
}

class walker {
 public:
  walker(const walk_settings& settings) : settings_(settings) {}

  void walk(const pack_input& input) {
    if (names_an_archive(input.path)) return walk_archive(input);
    std::vector<std::string> names = split_path(input.path);
    // An input left out, or one below a folder left out, adds nothing: not
    // even a look at it or at the folders on its way.
    for (size_t i = 0; i < names.size(); ++i) {
      if (excluded(settings_.excludes, joined_names(names, i))) return;
    }
    size_t root = host::root_length(input.path);
    if (root && !names.empty() && !told_about_root_) {
      warn(tr("removing the leading '{0}' from names in the archive", {input.path.substr(0, root)}));
      told_about_root_ = true;
    }
    if (std::find(names.begin(), names.end(), "..") != names.end()) {
      throw refusal(tr("cannot store '{0}': '..' would lead out of the destination folder; use -C to pack from "
                       "another folder",
                       {input.path}));
    }
    std::string path = plain_path(root || input.base.empty() ? input.path : input.base + "/" + input.path);
    std::string error;
    std::optional<found> top = look_up(path, error);
    if (!top) throw refusal(cannot_read(path, error));
    std::vector<std::string> archive_names;
    for (size_t i = 0; i + 1 < names.size(); ++i) {
      archive_names.push_back(component(names, i));
      add_folder(archive_names, std::vector<std::string>(names.begin(), names.begin() + i + 1), "");
    }
    if (!names.empty()) archive_names.push_back(component(names, names.size() - 1));
    visit(path, names, archive_names, *top);
  }

  std::vector<tree_entry> result() {
    std::vector<tree_entry> entries;
    entries.reserve(entries_.size());
    std::map<std::string, std::string> windows_names;  // key -> the first name shown
    for (auto& [key, entry] : entries_) {
      auto [first, added] = windows_names.emplace(windows_key(entry.name), entry.shown);
      if (!added) {
        warn(tr("'{0}' and '{1}' differ only in letter case: they are one name on Windows", {first->second, entry.shown}));
      }
      if (entry.name.size() > long_name) {
        warn(tr("'{0}' has a name of {1} bytes: with the destination folder in front it may pass the {2} bytes of a "
                "Windows path",
                {entry.shown, std::to_string(entry.name.size()), std::to_string(longest_full_path)}));
      }
      entries.push_back(std::move(entry));
    }
    return entries;
  }

 private:
  // The entries of another archive, in its order, each under its name there.
  void walk_archive(const pack_input& input) {
    std::string path = input.path.substr(1);
    bool standard_input = path == "-";
    if (standard_input) {
      if (read_standard_input_) throw refusal(tr("standard input can be read only once: give @- once"));
      read_standard_input_ = true;
    } else if (!host::root_length(path) && !input.base.empty()) {
      path = input.base + "/" + path;
    }
    std::string archive = standard_input ? tr("standard input") : plain_path(path);
    if (!settings_.store) throw internal_fault("walk_inputs: an archive input without an entry store");
    host::foreign_reader reader;
    std::string error;
    if (!reader.open(path, &error)) throw refusal(cannot_read_archive(archive, error));
    host::foreign_entry item;
    for (;;) {
      int next = reader.next(&item, &error);
      if (next == 0) return;
      if (next < 0) throw refusal(cannot_read_archive(archive, error));
      take_archive_entry(reader, archive, item);
    }
  }

  static std::string cannot_read_archive(const std::string& archive, const std::string& error) {
    return tr("cannot read the archive '{0}': {1}", {archive, error});
  }

  void take_archive_entry(host::foreign_reader& reader, const std::string& archive, const host::foreign_entry& item) {
    size_t root = 0;
    while (root < item.name.size() && item.name[root] == '/') ++root;
    std::vector<std::string> names;
    for (size_t start = root; start <= item.name.size();) {
      size_t end = item.name.find('/', start);
      if (end == std::string::npos) end = item.name.size();
      std::string part = item.name.substr(start, end - start);
      if (!part.empty() && part != ".") names.push_back(part);
      start = end + 1;
    }
    if (names.empty()) return;  // "./": the archive's top, the destination itself
    // As for the walk: a name left out is never looked at further.
    for (size_t i = 0; i < names.size(); ++i) {
      if (excluded(settings_.excludes, joined_names(names, i))) return;
    }
    std::string shown = join(names, '/');
    if (root && !told_about_root_) {
      warn(tr("removing the leading '{0}' from names in the archive", {"/"}));
      told_about_root_ = true;
    }
    if (std::find(names.begin(), names.end(), "..") != names.end()) {
      throw refusal(tr("cannot store '{0}' from '{1}': '..' would lead out of the destination folder; {2}",
                       {shown, archive, leave_out_advice(shown)}));
    }
    if (item.encrypted) {
      throw refusal(tr("cannot store '{0}' from '{1}': it is encrypted, and quorvex does not decrypt; {2}",
                       {shown, archive, leave_out_advice(shown)}));
    }
    const stored_bytes* linked = nullptr;
    switch (item.kind) {
      case host::foreign_kind::file:
      case host::foreign_kind::folder:
        break;
      case host::foreign_kind::hard_link: {
        auto target = stored_.find(item.link_target);
        if (target != stored_.end()) {
          linked = &target->second;
          break;
        }
        warn(tr("leaving out '{0}' from '{1}': it is a hard link to '{2}', which is not stored", {shown, archive,
                                                                                                  item.link_target}));
        return;
      }
      case host::foreign_kind::symbolic_link:
        warn(tr("leaving out '{0}' from '{1}': it is a symbolic link, which the archive cannot hold", {shown, archive}));
        return;
      case host::foreign_kind::device:
      case host::foreign_kind::other:
        warn(tr("leaving out '{0}' from '{1}': it is neither a file nor a folder", {shown, archive}));
        return;
    }
    std::string source = archive + ": " + shown;
    std::vector<std::string> archive_names;
    for (size_t i = 0; i < names.size(); ++i) {
      archive_names.push_back(component(names, i));
      if (i + 1 < names.size()) {
        add_folder(archive_names, std::vector<std::string>(names.begin(), names.begin() + i + 1), "");
      }
    }
    if (item.kind == host::foreign_kind::folder) return add_folder(archive_names, names, source);
    if (item.size_known) check_size_limit("'" + source + "'", item.size);
    found file;
    file.status.kind = host::file_kind::file;
    // Where the archive holds no access or creation time, the last write
    // stands for it, as on a system that keeps none; where it holds no last
    // write either, the earliest time a FAT folder can show.
    file.status.last_write = item.last_write ? item.last_write : earliest_fat_time;
    file.status.last_access = item.last_access ? item.last_access : file.status.last_write;
    file.status.creation = item.creation ? item.creation : file.status.last_write;
    stored_bytes bytes = linked ? *linked : store(reader, archive, source);
    if (!linked) stored_.emplace(item.name, bytes);
    tree_entry entry = make_entry(names, archive_names, source, file);
    entry.size = bytes.size;
    entry.stored_in = &settings_.store->file;
    entry.stored_at = bytes.offset;
    add(std::move(entry));
  }

  struct stored_bytes {
    uint64_t offset = 0;
    uint64_t size = 0;
  };

  // The entry's data, put in the store as it is read.
  stored_bytes store(host::foreign_reader& reader, const std::string& archive, const std::string& source) {
    entry_store& store = *settings_.store;
    std::string error;
    if (!store.opened) {
      if (!store.file.open_scratch(store.beside, &error)) {
        throw refusal(tr("cannot make a scratch file beside '{0}': {1}", {store.beside, error}));
      }
      store.opened = true;
    }
    stored_bytes bytes{store.end, 0};
    buffer_.resize(store_span);
    for (;;) {
      size_t got = 0;
      if (!reader.read(buffer_.data(), buffer_.size(), &got, &error)) throw refusal(cannot_read_archive(archive, error));
      if (got == 0) return bytes;
      bytes.size += got;
      check_size_limit("'" + source + "'", bytes.size);
      if (!store.file.write_at(store.end, buffer_.data(), got, &error)) {
        throw refusal(tr("cannot write the scratch file beside '{0}': {1}", {store.beside, error}));
      }
      store.end += got;
    }
  }

  void warn(const std::string& text) const {
    if (settings_.warn) settings_.warn(text);
  }

  // The code page 932 form of names[index], refused with the whole path.
  std::string component(const std::vector<std::string>& names, size_t index) {
    return archive_component(names[index], joined_names(names, index), true);
  }

  void visit(const std::string& path, const std::vector<std::string>& names,
             const std::vector<std::string>& archive_names, const found& item) {
    if (std::find(settings_.leave_out.begin(), settings_.leave_out.end(), item.status.identity) !=
        settings_.leave_out.end()) {
      warn(tr("leaving out '{0}': it is the output file", {path}));
      return;
    }
    if (item.is_folder()) {
      visit_folder(path, names, archive_names, item);
    } else if (item.is_file()) {
      check_size_limit("'" + path + "'", item.status.size);
      std::string error;
      if (!host::readable(path, &error)) throw refusal(cannot_read_or_leave_out(path, error, names));
      if (names.empty()) throw refusal(tr("cannot store '{0}': a file needs a name", {path}));
      tree_entry entry = make_entry(names, archive_names, path, item);
      entry.size = item.status.size;
      add(std::move(entry));
    } else {
      warn(tr("leaving out '{0}': it is neither a file nor a folder", {path}));
    }
  }

  void visit_folder(const std::string& path, const std::vector<std::string>& names,
                    const std::vector<std::string>& archive_names, const found& item) {
    if (std::find(ancestors_.begin(), ancestors_.end(), item.status.identity) != ancestors_.end()) {
      warn(tr("leaving out '{0}': it leads back to a folder that holds it", {path}));
      return;
    }
    if (!names.empty()) add_folder(archive_names, names, path);
    std::vector<std::string> children;
    std::string error;
    if (!host::folder_names(path, &children, &error)) throw refusal(cannot_read_or_leave_out(path, error, names));
    ancestors_.push_back(item.status.identity);
    // By name, which for most names is the archive's order: files are found
    // (and coded) in about the order they are written.
    std::sort(children.begin(), children.end());
    std::vector<std::string> child_names = names;
    child_names.emplace_back();
    std::vector<std::string> child_archive_names = archive_names;
    child_archive_names.emplace_back();
    for (const std::string& child : children) {
      child_names.back() = child;
      // Before anything else is asked of it, whatever it is.
      if (excluded(settings_.excludes, join(child_names, '/'))) continue;
      std::string child_path = child_of(path, child);
      std::string child_error;
      std::optional<found> child_item = look_up(child_path, child_error);
      if (!child_item) throw refusal(cannot_read_or_leave_out(child_path, child_error, child_names));
      child_archive_names.back() = component(child_names, child_names.size() - 1);
      visit(child_path, child_names, child_archive_names, *child_item);
    }
    ancestors_.pop_back();
  }

  tree_entry make_entry(const std::vector<std::string>& names, const std::vector<std::string>& archive_names,
                        const std::string& source, const found& item) const {
    tree_entry entry;
    entry.components = archive_names;
    entry.name = join(archive_names, '\\');
    entry.shown = join(names, '/');
    entry.source = source;
    entry.is_folder = item.is_folder();
    if (entry.is_folder) entry.shown += '/';
    entry.times = {item.status.creation, item.status.last_access, item.status.last_write};
    if (settings_.fixed_time) entry.times = {*settings_.fixed_time, *settings_.fixed_time, *settings_.fixed_time};
    std::string problem = name_problem(entry.name);
    if (!problem.empty()) throw refusal(tr("cannot store '{0}': {1}", {entry.shown, problem}));
    return entry;
  }

  // A folder on the way to an input, or one found by the walk.
  void add_folder(const std::vector<std::string>& archive_names, const std::vector<std::string>& names,
                  const std::string& source) {
    found folder;
    folder.status.kind = host::file_kind::folder;
    tree_entry entry = make_entry(names, archive_names, source, folder);
    auto existing = entries_.find(entry.components);
    if (existing != entries_.end() && existing->second.is_folder) {
      if (existing->second.source.empty()) existing->second.source = source;
      return;
    }
    add(std::move(entry));
  }

  void add(tree_entry entry) {
    auto [existing, added] = entries_.try_emplace(entry.components, std::move(entry));
    if (added) {
      if (!existing->second.is_folder && settings_.found) settings_.found(existing->second);
      return;
    }
    // `entry` was left as it was.
    const tree_entry& first = existing->second;
    if (!first.is_folder && !entry.is_folder && !first.stored_in && !entry.stored_in) {
      std::optional<file_identity> a = identity_of(first.source), b = identity_of(entry.source);
      if (a && b && *a == *b) return;  // the same file, given twice
    }
    throw refusal(tr("'{0}' would be stored twice: from '{1}' and from '{2}'", {entry.shown, first.source, entry.source}));
  }

  const walk_settings& settings_;
  struct archive_order {
    bool operator()(const std::vector<std::string>& a, const std::vector<std::string>& b) const {
      return comes_before(a, b);
    }
  };
  std::map<std::vector<std::string>, tree_entry, archive_order> entries_;
  std::vector<file_identity> ancestors_;
  bool told_about_root_ = false;
  bool read_standard_input_ = false;
  // The files of archives stored so far, by their names there: what a hard
  // link of a later entry shares.
  std::map<std::string, stored_bytes> stored_;
  std::vector<uint8_t> buffer_;
};

}  // namespace

std::optional<file_identity> identity_of(const std::string& path) {
  host::file_status status;
  std::string error;
  if (!host::status_of(path, &status, &error)) return std::nullopt;
  return status.identity;
}

bool excluded(const std::vector<std::string>& globs, const std::string& name) {
  return std::any_of(globs.begin(), globs.end(), [&](const std::string& glob) { return tail_matches(glob, name); });
}

std::vector<tree_entry> walk_inputs(const std::vector<pack_input>& inputs, const walk_settings& settings) {
  walker walk(settings);
  for (const pack_input& input : inputs) walk.walk(input);
  return walk.result();
}

}  // namespace quorvex::pack
