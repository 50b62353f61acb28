/*
 * Fills the table of libarchive calls: the names come from the same call list as call_index, so
 * each name sits at its call's index, and load resolves them all once through load_library.
 */
#include "host/posix/libarchive_loaded.h"

#include "host/posix/loaded_library.h"

namespace host::libarchive {

void* calls[call_count];

namespace {

const char* const call_names[call_count] = {
#define QUORVEX_LIBARCHIVE_NAME(name) #name,
    QUORVEX_LIBARCHIVE_CALLS(QUORVEX_LIBARCHIVE_NAME)
#undef QUORVEX_LIBARCHIVE_NAME
};

loaded_library library = {QUORVEX_LIBARCHIVE_SONAME, call_names, calls, call_count, {}, {}};

}  // namespace

bool load(std::string* error) { return load_library(library, error); }

}  // namespace host::libarchive
