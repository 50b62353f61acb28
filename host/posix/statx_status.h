// A file's status as statx reports it, in the form host::status_of gives.
#pragma once
#include <sys/stat.h>

#include "host/host_system.h"

namespace host {

// The creation time is the birth time where the file system keeps one, else
// the last write.
void status_from_statx(const struct statx& found, file_status* status);

}  // namespace host
