#include "host/posix/loaded_library.h"

#include <dlfcn.h>

namespace host {

bool load_library(loaded_library& library, std::string* error) {
  // Once for the process; the pack's threads never load one, but the walk
  // and a test may come here from more than one.
  std::call_once(library.once, [&library] {
    void* handle = dlopen(library.soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      library.failure = std::string("cannot load ") + library.soname + ": " + (why ? why : "not found");
      return;
    }
    for (int i = 0; i < library.call_count; ++i) {
      library.calls[i] = dlsym(handle, library.call_names[i]);
      if (!library.calls[i]) {
        library.failure = std::string(library.soname) + " lacks " + library.call_names[i];
        return;
      }
    }
  });
  if (!library.failure.empty()) *error = library.failure;
  return library.failure.empty();
}

}  // namespace host
