// The file layer over POSIX calls.
#include "platform/posix/posix_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/cp932_text.h"
#include "platform/filetime.h"
#include "platform/posix/read_ahead.h"

namespace {

int last_error;

void fail(int code) { last_error = code ? code : EIO; }

// The UTF-8 path of an archive path, or null (with EILSEQ) when it has none.
struct native_path {
  std::string text;
  const char* convert_from(const char* cp932_path) {
    if (cp932_path_to_utf8(cp932_path, &text)) return text.c_str();
    fail(EILSEQ);
    return nullptr;
  }
};

void open_with(platform_file* file, const char* path, int flags) {
  native_path native;
  const char* p = native.convert_from(path);
  if (!p) return;
  int fd = open(p, flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    fail(errno);
    return;
  }
  file->handle = fd;
  file->is_open = true;
}

int fd_of(platform_file* file) { return file->is_open ? static_cast<int>(file->handle) : -1; }

void open_read(platform_file* file, const char* path) {
  open_with(file, path, O_RDONLY);
  if (file->is_open) read_ahead_take(fd_of(file));
}

void create_write(platform_file* file, const char* path) {
  open_with(file, path, O_RDWR | O_CREAT | O_TRUNC);
}

int32_t length(platform_file* file) {
  struct stat st;
  if (fstat(fd_of(file), &st) != 0) {
    fail(errno);
    return -1;
  }
  // The length as a 32-bit number, like GetFileSize's low half.
  return static_cast<int32_t>(static_cast<uint32_t>(st.st_size));
}

void seek(platform_file* file, int32_t offset) {
  bool buffered = read_ahead_serves(fd_of(file));
  off_t position = lseek(fd_of(file), offset, SEEK_SET);
  if (position < 0) fail(errno);
  if (buffered) read_ahead_moved_to(position);
}

// One read(2) of up to `count` bytes, tried again when a signal cut it short.
ssize_t read_once(int fd, void* buffer, int32_t count) {
  ssize_t r;
  do {
    r = read(fd, buffer, static_cast<size_t>(count));
  } while (r < 0 && errno == EINTR);
  return r;
}

int32_t read_up_to(platform_file* file, void* buffer, int32_t count) {
  int fd = fd_of(file);
  bool buffered = read_ahead_serves(fd);
  int32_t done = 0;
  while (done < count) {
    char* to = static_cast<char*>(buffer) + done;
    ssize_t r = buffered ? read_ahead_read(fd, to, count - done) : read_once(fd, to, count - done);
    if (r < 0) {
      fail(errno);
      return -1;
    }
    if (r == 0) break;
    done += static_cast<int32_t>(r);
  }
  return done;
}

void read_exact(platform_file* file, void* buffer, int32_t count) {
  int32_t done = read_up_to(file, buffer, count);
  if (done >= 0 && done < count) fail(EIO);
}

int32_t read_counted(platform_file* file, void* buffer, int32_t count) {
  return read_up_to(file, buffer, count);
}

void write_exact(platform_file* file, const void* buffer, int32_t count) {
  int32_t done = 0;
  while (done < count) {
    ssize_t w = write(fd_of(file), static_cast<const char*>(buffer) + done, static_cast<size_t>(count - done));
    if (w < 0) {
      if (errno == EINTR) continue;
      fail(errno);
      return;
    }
    if (w == 0) {
      fail(ENOSPC);
      return;
    }
    done += static_cast<int32_t>(w);
  }
}

void close_file(platform_file* file) {
  if (!file->is_open) {
    fail(EBADF);
    return;
  }
  file->is_open = false;
  int fd = static_cast<int>(file->handle);
  read_ahead_drop(fd);
  if (close(fd) != 0) fail(errno);
}

void remove_file(const char* path) {
  native_path native;
  const char* p = native.convert_from(path);
  if (p && unlink(p) != 0) fail(errno);
}

int io_result() {
  int code = last_error;
  last_error = 0;
  return code;
}

path_kind find_path(const char* path) {
  native_path native;
  const char* p = native.convert_from(path);
  struct stat st;
  if (!p || stat(p, &st) != 0) return path_absent;
  return S_ISDIR(st.st_mode) ? path_folder : path_file;
}

bool create_folder(const char* path) {
  native_path native;
  const char* p = native.convert_from(path);
  return p && mkdir(p, 0777) == 0;
}

timespec timespec_of(const file_time* t) {
  unix_time time = unix_time_of_filetime(filetime_ticks(*t));
  timespec ts;
  ts.tv_sec = static_cast<time_t>(time.seconds);
  ts.tv_nsec = static_cast<long>(time.nanoseconds);
  return ts;
}

// Linux keeps no creation time that can be set: the last-access and
// last-write times are.
bool set_times(platform_file* file, const file_time*, const file_time* last_access, const file_time* last_write) {
  timespec times[2] = {timespec_of(last_access), timespec_of(last_write)};
  return futimens(fd_of(file), times) == 0;
}

}  // namespace

const file_layer posix_file_layer = {
    open_read,   create_write, length,    seek,      read_exact,    read_counted, write_exact,
    close_file,  remove_file,  io_result, find_path, create_folder, set_times,    cp932_char_next,
};
