#include "host/archive_formats.h"

#include <locale.h>

#include "host/posix/libarchive_loaded.h"
#include "platform/filetime.h"

namespace host {

namespace {

// libarchive converts names between an archive's charset and the locale's.
// Its calls run under a UTF-8 locale of this thread alone, so that names
// come and go as UTF-8 whatever LANG says (and a tar's names, which carry
// no charset, are taken as UTF-8), and nothing else of the process changes.
class utf8_names {
 public:
  utf8_names() {
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    previous_ = utf8 ? uselocale(utf8) : static_cast<locale_t>(0);
  }
  ~utf8_names() {
    if (previous_) uselocale(previous_);
  }
  utf8_names(const utf8_names&) = delete;
  utf8_names& operator=(const utf8_names&) = delete;

 private:
  locale_t previous_;
};

bool failed(struct archive* a, std::string* error) {
  const char* text = libarchive_call(archive_error_string)(a);
  *error = text ? text : "libarchive failed without saying why";
  return false;
}

uint64_t filetime_of(int64_t seconds, long nanoseconds) {
  return filetime_of_unix_time(seconds, static_cast<uint32_t>(nanoseconds));
}

foreign_kind kind_of(struct archive_entry* entry) {
  // A hard link of a tar is a file record of no size that names its target.
  if (libarchive_call(archive_entry_hardlink)(entry)) return foreign_kind::hard_link;
  switch (libarchive_call(archive_entry_filetype)(entry)) {
    case AE_IFREG: return foreign_kind::file;
    case AE_IFDIR: return foreign_kind::folder;
    case AE_IFLNK: return foreign_kind::symbolic_link;
    case AE_IFCHR:
    case AE_IFBLK: return foreign_kind::device;
    default: return foreign_kind::other;
  }
}

constexpr size_t read_block = size_t{64} << 10;

}  // namespace

struct foreign_reader::state {
  struct archive* archive = nullptr;
  ~state() {
    if (archive) libarchive_call(archive_read_free)(archive);
  }
};

foreign_reader::foreign_reader() : state_(std::make_unique<state>()) {}
foreign_reader::~foreign_reader() {
  utf8_names names;
  state_.reset();
}

bool foreign_reader::open(const std::string& path, std::string* error) {
  if (!libarchive::load(error)) return false;
  utf8_names names;
  struct archive* a = libarchive_call(archive_read_new)();
  if (!a) {
    *error = "out of memory";
    return false;
  }
  state_->archive = a;
  libarchive_call(archive_read_support_filter_all)(a);
  libarchive_call(archive_read_support_format_all)(a);
  int opened = path == "-" ? libarchive_call(archive_read_open_fd)(a, 0, read_block)
                            : libarchive_call(archive_read_open_filename)(a, path.c_str(), read_block);
  return opened == ARCHIVE_OK || failed(a, error);
}

int foreign_reader::next(foreign_entry* entry, std::string* error) {
  utf8_names names;
  struct archive* a = state_->archive;
  struct archive_entry* header = nullptr;
  int result = libarchive_call(archive_read_next_header)(a, &header);
  if (result == ARCHIVE_EOF) return 0;
  // ARCHIVE_RETRY too: a damaged header, which bsdtar would skip.
  if (result != ARCHIVE_OK && result != ARCHIVE_WARN) {
    failed(a, error);
    return -1;
  }
  const char* name = libarchive_call(archive_entry_pathname_utf8)(header);
  if (!name) {
    *error = "an entry's name is not UTF-8";
    return -1;
  }
  *entry = foreign_entry();
  entry->name = name;
  entry->kind = kind_of(header);
  if (entry->kind == foreign_kind::hard_link) {
    const char* target = libarchive_call(archive_entry_hardlink_utf8)(header);
    if (target) entry->link_target = target;
  }
  entry->size_known = libarchive_call(archive_entry_size_is_set)(header);
  entry->size = entry->size_known ? static_cast<uint64_t>(libarchive_call(archive_entry_size)(header)) : 0;
  entry->encrypted = libarchive_call(archive_entry_is_encrypted)(header);
  if (libarchive_call(archive_entry_mtime_is_set)(header)) {
    entry->last_write = filetime_of(libarchive_call(archive_entry_mtime)(header),
                                    libarchive_call(archive_entry_mtime_nsec)(header));
  }
  if (libarchive_call(archive_entry_atime_is_set)(header)) {
    entry->last_access = filetime_of(libarchive_call(archive_entry_atime)(header),
                                     libarchive_call(archive_entry_atime_nsec)(header));
  }
  if (libarchive_call(archive_entry_birthtime_is_set)(header)) {
    entry->creation = filetime_of(libarchive_call(archive_entry_birthtime)(header),
                                  libarchive_call(archive_entry_birthtime_nsec)(header));
  }
  return 1;
}

bool foreign_reader::read(void* out, size_t count, size_t* got, std::string* error) {
  utf8_names names;
  la_ssize_t read = libarchive_call(archive_read_data)(state_->archive, out, count);
  if (read < 0) return failed(state_->archive, error);
  *got = static_cast<size_t>(read);
  return true;
}

namespace {

struct writer_client {
  foreign_writer::sink out;
  bool abandoned = false;  // nothing more reaches `out`
};

la_ssize_t write_to_sink(struct archive* a, void* client, const void* bytes, size_t count) {
  auto* c = static_cast<writer_client*>(client);
  std::string error = "the archive was abandoned";
  if (!c->abandoned && c->out(bytes, count, &error)) return static_cast<la_ssize_t>(count);
  libarchive_call(archive_set_error)(a, -1, "%s", error.c_str());
  return -1;
}

}  // namespace

struct foreign_writer::state {
  struct archive* archive = nullptr;
  writer_client client;
  bool finished = false;
  ~state() {
    if (!archive) return;
    // An archive not finished is closed against a sink that takes nothing
    // more, rather than failed: libarchive frees its entry's compressor and
    // its filters' buffers only when it closes them.
    client.abandoned = !finished;
    libarchive_call(archive_write_free)(archive);
  }
};

namespace {

int set_format(struct archive* a, foreign_format format) {
  switch (format) {
    case foreign_format::zip:
      return libarchive_call(archive_write_set_format_zip)(a);
    case foreign_format::seven_zip:
      return libarchive_call(archive_write_set_format_7zip)(a);
    case foreign_format::tar:
    case foreign_format::tar_gz:
    case foreign_format::tar_xz:
    case foreign_format::tar_zst:
      break;
  }
  // pax: UTF-8 names of any length, times to the nanosecond, the access
  // and creation times too.
  int result = libarchive_call(archive_write_set_format_pax)(a);
  if (result != ARCHIVE_OK) return result;
  if (format == foreign_format::tar_gz) return libarchive_call(archive_write_add_filter_gzip)(a);
  if (format == foreign_format::tar_xz) return libarchive_call(archive_write_add_filter_xz)(a);
  if (format == foreign_format::tar_zst) return libarchive_call(archive_write_add_filter_zstd)(a);
  return ARCHIVE_OK;
}

void set_time(struct archive_entry* entry, void (*set)(struct archive_entry*, time_t, long), uint64_t filetime) {
  unix_time t = unix_time_of_filetime(filetime);
  set(entry, static_cast<time_t>(t.seconds), static_cast<long>(t.nanoseconds));
}

}  // namespace

foreign_writer::foreign_writer() : state_(std::make_unique<state>()) {}
foreign_writer::~foreign_writer() {
  utf8_names names;
  state_.reset();
}

bool foreign_writer::open(foreign_format format, sink out, std::string* error) {
  if (!libarchive::load(error)) return false;
  utf8_names names;
  struct archive* a = libarchive_call(archive_write_new)();
  if (!a) {
    *error = "out of memory";
    return false;
  }
  state_->archive = a;
  state_->client.out = std::move(out);
  if (set_format(a, format) != ARCHIVE_OK) return failed(a, error);
  // A tar's last block is not padded beyond its end records.
  libarchive_call(archive_write_set_bytes_in_last_block)(a, 1);
  int opened = libarchive_call(archive_write_open2)(a, &state_->client, nullptr, write_to_sink, nullptr, nullptr);
  if (opened != ARCHIVE_OK) {
    return failed(a, error);
  }
  return true;
}

namespace {

bool add_header(struct archive* a, const std::string& name, unsigned type, unsigned mode, uint64_t size,
                uint64_t creation, uint64_t last_access, uint64_t last_write, std::string* error) {
  struct archive_entry* entry = libarchive_call(archive_entry_new)();
  if (!entry) {
    *error = "out of memory";
    return false;
  }
  libarchive_call(archive_entry_set_pathname_utf8)(entry, name.c_str());
  libarchive_call(archive_entry_set_filetype)(entry, type);
  libarchive_call(archive_entry_set_perm)(entry, mode);
  libarchive_call(archive_entry_set_size)(entry, static_cast<la_int64_t>(size));
  set_time(entry, libarchive_call(archive_entry_set_mtime), last_write);
  if (last_access) set_time(entry, libarchive_call(archive_entry_set_atime), last_access);
  if (creation) set_time(entry, libarchive_call(archive_entry_set_birthtime), creation);
  int result = libarchive_call(archive_write_header)(a, entry);
  libarchive_call(archive_entry_free)(entry);
  return result == ARCHIVE_OK || result == ARCHIVE_WARN || failed(a, error);
}

}  // namespace

bool foreign_writer::add_folder(const std::string& name, uint64_t last_write, std::string* error) {
  utf8_names names;
  return add_header(state_->archive, name + "/", AE_IFDIR, 0755, 0, 0, 0, last_write, error);
}

bool foreign_writer::start_file(const std::string& name, uint64_t size, uint64_t creation, uint64_t last_access,
                                uint64_t last_write, std::string* error) {
  utf8_names names;
  return add_header(state_->archive, name, AE_IFREG, 0644, size, creation, last_access, last_write, error);
}

bool foreign_writer::write(const void* bytes, size_t count, std::string* error) {
  utf8_names names;
  const char* at = static_cast<const char*>(bytes);
  while (count > 0) {
    la_ssize_t written = libarchive_call(archive_write_data)(state_->archive, at, count);
    if (written < 0) return failed(state_->archive, error);
    if (written == 0) {
      *error = "the entry is longer than its header says";
      return false;
    }
    at += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

bool foreign_writer::finish(std::string* error) {
  utf8_names names;
  state_->finished = true;
  return libarchive_call(archive_write_close)(state_->archive) == ARCHIVE_OK || failed(state_->archive, error);
}

}  // namespace host
