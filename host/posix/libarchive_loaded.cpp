#include "host/posix/libarchive_loaded.h"

#include <dlfcn.h>

#include <mutex>

namespace host::libarchive {

void* calls[call_count];

namespace {

const char* const call_names[call_count] = {
#define QUORVEX_LIBARCHIVE_NAME(name) #name,
    QUORVEX_LIBARCHIVE_CALLS(QUORVEX_LIBARCHIVE_NAME)
#undef QUORVEX_LIBARCHIVE_NAME
};

}  // namespace

bool load(std::string* error) {
  // Once for the process; the pack's threads never load it, but the walk
  // and a test may come here from more than one.
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [] {
    // Never unloaded: the calls stay valid for the life of the process.
    void* library = dlopen(QUORVEX_LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = dlerror();
      failure = std::string("cannot load libarchive (" QUORVEX_LIBARCHIVE_SONAME "): ") + (why ? why : "not found");
      return;
    }
    for (int i = 0; i < call_count; ++i) {
      calls[i] = dlsym(library, call_names[i]);
      if (!calls[i]) {
        failure = std::string("libarchive (" QUORVEX_LIBARCHIVE_SONAME ") lacks ") + call_names[i];
        return;
      }
    }
  });
  if (!failure.empty()) *error = failure;
  return failure.empty();
}

}  // namespace host::libarchive
