// The tree that goes into an archive: the inputs walked recursively, every
// entry named as the archive will hold it, sorted, checked.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pack/payload.h"
#include "host/host_system.h"

namespace quorvex::pack {

struct pack_input {
  std::string base;  // the folder -C chose before this input; "" for the current one
  // As given; its name in the archive is this path, as with tar. "@FILE"
  // takes the entries of another archive, "@-" those of one on standard
  // input, each under its name there (as bsdtar does).
  std::string path;
};

// True for an input "@ARCHIVE".
inline bool names_an_archive(const std::string& path) { return path.size() > 1 && path[0] == '@'; }

// Where the bytes of the files of other archives wait for their turn: the
// archive is read once, front to back (a stream can be read no other way),
// and its files are written in the order of names, which it need not keep.
// Each file's bytes go into the maker's scratch file as they are read and
// are coded from there, so that memory stays bounded whatever the input.
struct entry_store {
  std::string beside;  // the output: the store is made in its folder
  host::input file;    // opened for the first archive input
  bool opened = false;
  uint64_t end = 0;    // bytes stored so far
};

struct tree_entry {
  std::vector<std::string> components;  // code page 932
  std::string name;                     // the components joined by backslashes
  std::string shown;                    // UTF-8 with '/', a folder's ending in '/'
  std::string source;                   // where to read it; "" for a folder that is only a parent
  // A file of another archive: its bytes in the store, at this offset.
  const host::input* stored_in = nullptr;
  uint64_t stored_at = 0;
  bool is_folder = false;
  uint64_t size = 0;
  file_times times;
};

using host::file_identity;

std::optional<file_identity> identity_of(const std::string& path);

struct walk_settings {
  std::vector<std::string> excludes;     // globs, as --exclude takes them
  std::optional<uint64_t> fixed_time;    // every time of every entry, when set
  std::vector<file_identity> leave_out;  // the output file and its temporary
  std::function<void(const std::string&)> warn;
  // Told of each file as the walk finds it, in the walk's order (which is
  // not the archive's), once it is sure to be kept under its name.
  std::function<void(const tree_entry&)> found;
  // For "@ARCHIVE" inputs; none: they are refused as an internal fault.
  entry_store* store = nullptr;
};

// True when a glob matches the UTF-8 name (no final '/') or any tail of it
// that starts after a '/': "*.o" leaves out a/b.o, "cache" leaves out x/cache.
bool excluded(const std::vector<std::string>& globs, const std::string& name);

// Folders come before their contents and every folder of a path has its own
// entry; the order depends only on the names. Throws refusal for a name that
// cannot be stored or extracted, a file of 2^31 bytes or more, an input that
// cannot be read, and two different inputs of the same name; for an
// archive input also an encrypted entry and an archive that is damaged or
// cut short. The links, devices and other special entries of an archive
// are left out with a warning, except a hard link to a file stored before
// it, which is stored as a file of the same bytes (as the walk stores a file
// of the tree under each of its names).
std::vector<tree_entry> walk_inputs(const std::vector<pack_input>& inputs, const walk_settings& settings);

}  // namespace quorvex::pack
