// Libraries the tool loads when a command first needs them rather than
// links: each one's calls resolved once, by name, into a table of pointers.
// A library is never unloaded, so the pointers stay valid for the life of
// the process.
#pragma once
#include <mutex>
#include <string>

namespace host {

struct loaded_library {
  const char* soname;
  const char* const* call_names;
  void** calls;  // call_count pointers, set by load_library()
  int call_count;
  std::once_flag once;
  std::string failure;  // why it could not be loaded; empty once it was
};

// Loads `library` and resolves every call, once for the process; true from
// then on. False with `error` saying why (the library or one of its calls
// missing).
bool load_library(loaded_library& library, std::string* error);

}  // namespace host
