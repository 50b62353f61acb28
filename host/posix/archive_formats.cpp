#include "host/archive_formats.h"

#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/posix/compressed_stream_check.h"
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
  // A compressed stream is read here and handed to libarchive and to the
  // check alike; anything else libarchive reads itself.
  int fd = -1;
  bool own_fd = false;
  std::unique_ptr<compressed_stream_check> check;
  std::unique_ptr<uint8_t[]> buffer;
  // What the check found: the reason libarchive's call failed, whatever its
  // filter then says (a gzip reader whose input fails calls it "truncated").
  std::string check_failure;

  ~state() {
    if (archive) libarchive_call(archive_read_free)(archive);
    if (own_fd) ::close(fd);
  }

  ssize_t read_more() {
    for (;;) {
      ssize_t got = ::read(fd, buffer.get(), read_block);
      if (got >= 0 || errno != EINTR) return got;
    }
  }

  // What libarchive reads, checked on the way.
  static la_ssize_t read_checked(struct archive* a, void* client, const void** bytes) {
    auto* s = static_cast<state*>(client);
    ssize_t got = s->read_more();
    if (got < 0) {
      libarchive_call(archive_set_error)(a, errno, "cannot read: %s", strerror(errno));
      return -1;
    }
    if (!s->check->take(s->buffer.get(), static_cast<size_t>(got), &s->check_failure)) {
      libarchive_call(archive_set_error)(a, -1, "%s", s->check_failure.c_str());
      return -1;
    }
    *bytes = s->buffer.get();
    return got;
  }

  bool failed(std::string* error) {
    // libarchive's gzip reader fails on a cut trailer without a word: the
    // check can say what is wrong.
    if (check_failure.empty() && check && !libarchive_call(archive_error_string)(archive)) finish_check(&check_failure);
    if (check_failure.empty()) return host::failed(archive, error);
    *error = check_failure;
    return false;
  }

  // After the last entry: the rest of the input, which libarchive had no
  // need of, through the check, and the check's verdict.
  bool finish_check(std::string* error) {
    if (!check) return true;
    for (;;) {
      ssize_t got = read_more();
      if (got < 0) {
        *error = std::string("cannot read: ") + strerror(errno);
        return false;
      }
      if (got == 0) return check->finish(error);
      if (!check->take(buffer.get(), static_cast<size_t>(got), error)) return false;
    }
  }

  // Whether the input is read here, through the check: a compressed stream
  // the check knows, or a pipe, whose first bytes cannot be looked at
  // without taking them. Other files keep libarchive's own reading, which
  // seeks where the format allows.
  bool read_here() {
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return true;
    off_t at = lseek(fd, 0, SEEK_CUR);
    uint8_t first[3];
    ssize_t got = at < 0 ? -1 : pread(fd, first, sizeof first, at);
    return got > 0 && compressed_stream_check::knows(first, static_cast<size_t>(got));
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
  state& s = *state_;
  if (path == "-") {
    s.fd = 0;
  } else {
    // Where it cannot be opened, libarchive opens it below and says why.
    s.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    s.own_fd = s.fd >= 0;
  }
  bool here = s.fd >= 0 && s.read_here();
  if (!here && s.own_fd) {
    ::close(s.fd);
    s.own_fd = false;
  }
  int opened;
  if (here) {
    s.check = std::make_unique<compressed_stream_check>();
    s.buffer = std::make_unique<uint8_t[]>(read_block);
    opened = libarchive_call(archive_read_open)(a, &s, nullptr, &state::read_checked, nullptr);
  } else if (path == "-") {
    opened = libarchive_call(archive_read_open_fd)(a, 0, read_block);
  } else {
    opened = libarchive_call(archive_read_open_filename)(a, path.c_str(), read_block);
  }
  return opened == ARCHIVE_OK || s.failed(error);
}

int foreign_reader::next(foreign_entry* entry, std::string* error) {
  utf8_names names;
  struct archive* a = state_->archive;
  struct archive_entry* header = nullptr;
  int result = libarchive_call(archive_read_next_header)(a, &header);
  if (result == ARCHIVE_EOF) return state_->finish_check(error) ? 0 : -1;
  // ARCHIVE_RETRY too: a damaged header, which bsdtar would skip.
  if (result != ARCHIVE_OK && result != ARCHIVE_WARN) {
    state_->failed(error);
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
  if (read < 0) return state_->failed(error);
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
