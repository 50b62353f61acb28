// Builds that carry no libarchive (the Windows tool, the page): every call
// says so, and `pack @ARCHIVE` and `convert` are refused with it.
#include "host/archive_formats.h"

#include "host/translation.h"

namespace host {

namespace {

// Sets `error` to the translated refusal and always returns false, so each call below can return
// its result directly.
bool not_here(std::string* error) {
  *error = tr("this build of quorvex reads and writes no other archive formats; use the Linux build");
  return false;
}

}  // namespace

// An empty state completes the type for the defaulted destructor; state_ stays null, as nothing is
// ever opened.
struct foreign_reader::state {};
foreign_reader::foreign_reader() = default;
foreign_reader::~foreign_reader() = default;
bool foreign_reader::open(const std::string&, std::string* error) { return not_here(error); }
// not_here always returns false, so next always gives -1 with `error` set, the header's
// damaged-archive answer.
int foreign_reader::next(foreign_entry*, std::string* error) { return not_here(error) ? 0 : -1; }
bool foreign_reader::read(void*, size_t, size_t*, std::string* error) { return not_here(error); }

struct foreign_writer::state {};
foreign_writer::foreign_writer() = default;
foreign_writer::~foreign_writer() = default;
// The sink is dropped unused, so no bytes ever reach it.
bool foreign_writer::open(foreign_format, sink, std::string* error) { return not_here(error); }
bool foreign_writer::add_folder(const std::string&, uint64_t, std::string* error) { return not_here(error); }
bool foreign_writer::start_file(const std::string&, uint64_t, uint64_t, uint64_t, uint64_t, std::string* error) {
  return not_here(error);
}
bool foreign_writer::write(const void*, size_t, std::string* error) { return not_here(error); }
bool foreign_writer::finish(std::string* error) { return not_here(error); }

}  // namespace host
