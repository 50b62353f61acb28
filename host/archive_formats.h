// The other archive formats, read and written through libarchive: what
// `quorvex pack @ARCHIVE` takes entries from (tar in its variants with
// gzip, bzip2, xz, zstd or lz4, zip, 7z, cpio, ISO 9660), and what
// `quorvex convert` writes. The archive is read once, front to back, so
// that a pipe serves as well as a file. Names are UTF-8 with '/' whatever
// the user's locale. host/posix/archive_formats.cpp implements it; the
// Windows build has no libarchive, and host/win32/archive_formats.cpp
// answers every call with why.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace host {

enum class foreign_kind { file, folder, symbolic_link, hard_link, device, other };

struct foreign_entry {
  std::string name;  // UTF-8, '/' between folders, as the archive holds it
  std::string link_target;  // a hard link's: the name of the entry it shares the bytes of
  foreign_kind kind = foreign_kind::other;
  bool size_known = false;  // a zip made in a stream may tell it only after the data
  uint64_t size = 0;
  bool encrypted = false;
  // FILETIMEs; 0 where the archive holds none.
  uint64_t creation = 0, last_access = 0, last_write = 0;
};

class foreign_reader {
 public:
  foreign_reader();
  ~foreign_reader();
  foreign_reader(const foreign_reader&) = delete;
  foreign_reader& operator=(const foreign_reader&) = delete;

  // `path` "-": standard input.
  bool open(const std::string& path, std::string* error);
  // The next entry's header: 1, 0 after the last, -1 with `error` set (a
  // damaged or cut archive). What was not read of the entry before is skipped.
  int next(foreign_entry* entry, std::string* error);
  // Up to `count` bytes of the entry's data into `out`: false with `error`
  // set; `got` 0 at its end.
  bool read(void* out, size_t count, size_t* got, std::string* error);

 private:
  struct state;
  std::unique_ptr<state> state_;
};

enum class foreign_format { zip, tar, tar_gz, tar_xz, tar_zst, seven_zip };

class foreign_writer {
 public:
  // Takes the archive's bytes in order; false with `error` set stops the writing.
  using sink = std::function<bool(const void* bytes, size_t count, std::string* error)>;

  foreign_writer();
  // An archive not finished is abandoned: nothing more reaches the sink.
  ~foreign_writer();
  foreign_writer(const foreign_writer&) = delete;
  foreign_writer& operator=(const foreign_writer&) = delete;

  bool open(foreign_format format, sink out, std::string* error);
  // `name` UTF-8, '/' between folders, without a final '/'; FILETIMEs.
  bool add_folder(const std::string& name, uint64_t last_write, std::string* error);
  // A file of `size` bytes, which write() then gives.
  bool start_file(const std::string& name, uint64_t size, uint64_t creation, uint64_t last_access,
                  uint64_t last_write, std::string* error);
  bool write(const void* bytes, size_t count, std::string* error);
  // Writes what the format puts after the last entry.
  bool finish(std::string* error);

 private:
  struct state;
  std::unique_ptr<state> state_;
};

}  // namespace host
