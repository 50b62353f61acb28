// The file layer over POSIX calls.
#include "platform/posix/posix_files.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/filetime.h"
#include "platform/posix/cp932_iconv.h"
#include "platform/posix/read_ahead.h"

namespace {

int last_error;

void fail(int code) { last_error = code ? code : EIO; }

// The destination folder the tool named (posix_files_confine_to); -1: none.
struct destination_root {
  byte_string text;  // code page 932, ending in a backslash
  int fd = -1;
};
destination_root root;

// The folders below the root that the last walk went through, held open
// from one call to the next: files come folder by folder, and the next path
// mostly goes through the same folders. A held folder is used only after
// its name in the folder above is seen to be that very folder still
// (fstatat without following, same device and inode; an inode stays taken
// while it is held, so no other folder can have it): a folder moved away or
// swapped for a link during the run ends the chain there, and the walk
// opens from the folder above again, as if nothing had been held. Checking a
// level costs one fstatat, where opening it costs an openat and a close.
struct held_folder {
  int fd;
  dev_t device;
  ino_t inode;
  int32_t name_end;   // the folder's path (UTF-8) is held.names[0, name_end)
  int32_t cp932_end;  // and its code page 932 text below the root is [0, cp932_end)
};
constexpr int32_t most_held = 64;  // deeper folders are walked without holding them
struct held_chain {
  byte_string names;  // the held folders' path below the root, UTF-8 with '/'
  byte_string cp932;  // the same path as the logic names it
  held_folder folder[most_held];
  int32_t count;
  // How many of the held folders the last call confirmed, when that call was
  // a walk of find_path: the folder checks that the shared loop makes right
  // after it, one prefix of the same path after the other, are answered from
  // them. Every other call clears it. Such an answer may be out of date
  // when the tree changes meanwhile; that changes at most which refusal the
  // entry meets, as every call that makes or writes checks its folders again.
  int32_t confirmed;
};
held_chain held;

void drop_held_from(int32_t level) {
  while (held.count > level) close(held.folder[--held.count].fd);
  if (held.confirmed > level) held.confirmed = level;
  int32_t end = level ? held.folder[level - 1].name_end : 0;
  int32_t cp932_end = level ? held.folder[level - 1].cp932_end : 0;
  if (held.names.length > end) text_truncate(&held.names, end);
  if (held.cp932.length > cp932_end) text_truncate(&held.cp932, cp932_end);
}

// Where the calls for one path go: a folder descriptor and a name in it.
// Outside the root that is the working folder and the whole UTF-8 path, as
// the plain calls take it. Below the root the folders are reached one by one
// from the root's descriptor with O_NOFOLLOW (or confirmed, when held), and
// `confined` tells the call not to follow the last component either: no
// symbolic link below the root is followed, however the tree changes during
// the run.
class path_at {
 public:
  path_at() = default;
  path_at(const path_at&) = delete;
  path_at& operator=(const path_at&) = delete;
  ~path_at() {
    if (owned_) close(folder);
    text_release(&utf8_);
  }

  // False when the path leads nowhere: one that does not convert leaves
  // EILSEQ in the I/O result, as every call does; a folder below the root
  // that cannot be entered (missing, a file, a link) leaves its errno in
  // `error` for the calls that report it.
  bool find(const char* cp932_path) {
    held.confirmed = 0;
    size_t root_length = static_cast<size_t>(root.text.length);
    confined = root.fd >= 0 && strncmp(cp932_path, text_c_str(&root.text), root_length) == 0 && cp932_path[root_length];
    const char* below = confined ? cp932_path + root_length : cp932_path;
    if (!utf8_path_from_archive(below, &utf8_)) {
      fail(EILSEQ);
      error = EILSEQ;
      return false;
    }
    name = text_c_str(&utf8_);
    if (!confined) return true;
    folder = root.fd;
    // The code page 932 text of each folder is found by characters, where
    // its separator is: the one before the same folder's '/' in UTF-8.
    const char* cp932_at = below;
    int32_t level = 0;
    // No byte of a UTF-8 character other than '/' itself is a '/'.
    for (char* slash; (slash = strchr(const_cast<char*>(name), '/')) != nullptr;) {
      while (*cp932_at && *cp932_at != '\\' && *cp932_at != '/') cp932_at = cp932_char_next(cp932_at);
      *slash = 0;
      bool entered = enter(level, name, static_cast<int32_t>(slash - text_c_str(&utf8_)),
                           static_cast<int32_t>(cp932_at - below), below);
      *slash = '/';
      if (!entered) return false;
      ++level;
      name = slash + 1;
      if (*cp932_at) ++cp932_at;
    }
    walked_ = level;
    // The name check lets no ".." through; should one come, it goes nowhere.
    if (strcmp(name, "..") == 0) error = EPERM;
    return error == 0;
  }

  // find_path's walk: its folders, as far as held, answer the next checks.
  void confirm() { held.confirmed = walked_ < held.count ? walked_ : held.count; }

  int folder = AT_FDCWD;
  const char* name = nullptr;
  bool confined = false;
  int error = 0;

 private:
  // Goes into `component`, the folder at `level` below the root, whose path
  // ends at `name_end` (UTF-8) and `cp932_end` (code page 932, in `below`).
  bool enter(int32_t level, const char* component, int32_t name_end, int32_t cp932_end, const char* below) {
    if (level < held.count && held.folder[level].name_end == name_end &&
        memcmp(text_c_str(&held.names), text_c_str(&utf8_), static_cast<size_t>(name_end)) == 0) {
      struct stat st;
      const held_folder& h = held.folder[level];
      if (fstatat(folder, component, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
          st.st_dev == h.device && st.st_ino == h.inode) {
        folder = h.fd;
        return true;
      }
    }
    drop_held_from(level);
    int next = -1;
    if (strcmp(component, "..") == 0) {
      error = EPERM;
    } else {
      next = openat(folder, component, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next < 0) error = errno;
    }
    if (owned_) close(folder);
    owned_ = false;
    folder = next;
    if (next < 0) return false;
    struct stat st;
    if (level < most_held && held.count == level && fstat(next, &st) == 0) {
      held.folder[level] = {next, st.st_dev, st.st_ino, name_end, cp932_end};
      ++held.count;
      text_truncate(&held.names, 0);
      text_append(&held.names, text_c_str(&utf8_), name_end);
      text_truncate(&held.cp932, 0);
      text_append(&held.cp932, below, cp932_end);
    } else {
      owned_ = true;
    }
    return true;
  }

  byte_string utf8_ = {};
  bool owned_ = false;
  int32_t walked_ = 0;
};

// A folder that the walk of the last find_path confirmed (below the root,
// without a trailing backslash)?
bool is_confirmed_folder(const char* path) {
  if (held.confirmed == 0 || root.fd < 0) return false;
  size_t root_length = static_cast<size_t>(root.text.length);
  if (strncmp(path, text_c_str(&root.text), root_length) != 0) return false;
  const char* below = path + root_length;
  size_t length = strlen(below);
  for (int32_t level = 0; level < held.confirmed; ++level) {
    if (static_cast<size_t>(held.folder[level].cp932_end) == length) {
      return memcmp(below, text_c_str(&held.cp932), length) == 0;
    }
  }
  return false;
}

// The file open for reading (the archive, in a run): no entry replaces it.
struct read_file_identity {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
};
read_file_identity being_read;

bool is_being_read(const struct stat& st) {
  return being_read.fd >= 0 && st.st_dev == being_read.device && st.st_ino == being_read.inode;
}

int fd_of(platform_file* file) { return file->is_open ? static_cast<int>(file->handle) : -1; }

void take_fd(platform_file* file, int fd) {
  if (fd < 0) {
    fail(errno);
    return;
  }
  file->handle = fd;
  file->is_open = true;
}

void open_read_at(platform_file* file, int folder, const char* name, int flags) {
  take_fd(file, openat(folder, name, O_RDONLY | flags | O_CLOEXEC));
  if (!file->is_open) return;
  read_ahead_take(fd_of(file));
  struct stat st;
  if (fstat(fd_of(file), &st) == 0) being_read = {fd_of(file), st.st_dev, st.st_ino};
}

void open_read(platform_file* file, const char* path) {
  path_at at;
  if (!at.find(path)) {
    fail(at.error);
    return;
  }
  open_read_at(file, at.folder, at.name, at.confined ? O_NOFOLLOW : 0);
}

// What stands in a file's place and is not replaced, or 0: the archive
// being read, and anything that is neither a file nor a symbolic link. A
// FIFO, a socket or a device would hand the bytes to whatever is behind it
// (and a FIFO without a reader would stop the run for good).
int refusal_for(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return 0;
  if (S_ISREG(st.st_mode)) return is_being_read(st) ? refused_file_being_read : 0;
  if (S_ISDIR(st.st_mode)) return refused_folder;
  if (S_ISFIFO(st.st_mode)) return refused_fifo;
  if (S_ISSOCK(st.st_mode)) return refused_socket;
  return refused_device;
}

// Nothing is ever written into a file that exists: a file in the way (which
// may have hard links elsewhere, outside the destination too) or a symbolic
// link is removed and the new file made with O_EXCL, as tar does, so that
// what it shared its bytes with or pointed at stays as it is.
// A new file below the root in one call, where the kernel has openat2: it
// resolves the whole path from the root's descriptor, refusing a symbolic
// link in any place (RESOLVE_NO_SYMLINKS) and any way out of the root
// (RESOLVE_BENEATH), which is what the walk does a folder at a time. -1 when
// it made nothing, for whatever reason: the walk then does it all as before,
// with its own answers to what stands in the way.
bool openat2_missing;
int create_below_root_at_once(const char* path) {
  if (openat2_missing || root.fd < 0) return -1;
  size_t root_length = static_cast<size_t>(root.text.length);
  if (strncmp(path, text_c_str(&root.text), root_length) != 0 || !path[root_length]) return -1;
  byte_string utf8 = {};
  int fd = -1;
  if (utf8_path_from_archive(path + root_length, &utf8)) {
    open_how how = {};
    how.flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    how.mode = 0666;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    fd = static_cast<int>(syscall(SYS_openat2, root.fd, text_c_str(&utf8), &how, sizeof how));
    // Older kernels, and filters that answer for them.
    if (fd < 0 && (errno == ENOSYS || errno == EPERM)) openat2_missing = true;
  }
  text_release(&utf8);
  return fd;
}

void create_write(platform_file* file, const char* path) {
  held.confirmed = 0;
  int made = create_below_root_at_once(path);
  if (made >= 0) {
    take_fd(file, made);
    return;
  }
  path_at at;
  if (!at.find(path)) {
    fail(at.error);
    return;
  }
  // Made at once where nothing stands; only what is in the way is looked at.
  const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(at.folder, at.name, flags, 0666);
  if (fd < 0 && errno == EEXIST) {
    struct stat st;
    if (fstatat(at.folder, at.name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (int refusal = refusal_for(st)) {
        fail(refusal);
        return;
      }
      if (unlinkat(at.folder, at.name, 0) != 0) {
        fail(errno);
        return;
      }
    } else if (errno != ENOENT) {
      fail(errno);
      return;
    }
    fd = openat(at.folder, at.name, flags, 0666);
  }
  take_fd(file, fd);
}

int64_t length(platform_file* file) {
  held.confirmed = 0;
  struct stat st;
  if (fstat(fd_of(file), &st) != 0) {
    fail(errno);
    return -1;
  }
  return st.st_size;
}

void seek(platform_file* file, int32_t offset) {
  held.confirmed = 0;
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
  held.confirmed = 0;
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
  held.confirmed = 0;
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
  held.confirmed = 0;
  if (!file->is_open) {
    fail(EBADF);
    return;
  }
  file->is_open = false;
  int fd = static_cast<int>(file->handle);
  read_ahead_drop(fd);
  if (fd == being_read.fd) being_read = {};
  if (close(fd) != 0) fail(errno);
}

void remove_file(const char* path) {
  path_at at;
  if (!at.find(path)) {
    fail(at.error);
  } else if (unlinkat(at.folder, at.name, 0) != 0) {
    fail(errno);
  }
}

int io_result() {
  int code = last_error;
  last_error = 0;
  return code;
}

// The destination and the folders above it, which were looked up when the
// destination was opened: the root text up to (not including) any of its
// backslashes.
bool root_or_above(const char* path) {
  size_t length = strlen(path);
  return root.fd >= 0 && length < static_cast<size_t>(root.text.length) &&
         strncmp(text_c_str(&root.text), path, length) == 0 && root.text.bytes[length] == '\\';
}

path_kind find_path(const char* path) {
  // Not looked up again: a parent of the destination swapped for a link
  // during the run must not lead a folder chain elsewhere.
  if (root_or_above(path) || is_confirmed_folder(path)) return path_folder;
  path_at at;
  struct stat st;
  if (!at.find(path)) return path_absent;
  at.confirm();
  if (fstatat(at.folder, at.name, &st, at.confined ? AT_SYMLINK_NOFOLLOW : 0) != 0) return path_absent;
  if (S_ISLNK(st.st_mode)) return path_link;
  return S_ISDIR(st.st_mode) ? path_folder : path_file;
}

bool create_folder(const char* path) {
  if (root_or_above(path)) {
    fail(EEXIST);
    return false;
  }
  path_at at;
  if (!at.find(path)) {
    fail(at.error);
    return false;
  }
  if (mkdirat(at.folder, at.name, 0777) == 0) return true;
  fail(errno);
  return false;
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
  held.confirmed = 0;
  timespec times[2] = {timespec_of(last_access), timespec_of(last_write)};
  if (futimens(fd_of(file), times) == 0) return true;
  fail(errno);
  return false;
}

}  // namespace

bool posix_files_is_being_read(const char* path) {
  int kept = last_error;  // a question, not an operation: it leaves no I/O result
  path_at at;
  struct stat st;
  bool same = at.find(path) && fstatat(at.folder, at.name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
              is_being_read(st);
  last_error = kept;
  return same;
}

void posix_files_open_host_file(platform_file* file, const char* host_path) {
  open_read_at(file, AT_FDCWD, host_path, 0);
}

bool posix_files_confine_to(const char* root_folder, const char* host_folder) {
  int fd = -1;
  if (root_folder) {
    byte_string utf8 = {};
    bool named = host_folder || utf8_path_from_archive(root_folder, &utf8);
    if (named) fd = open(host_folder ? host_folder : text_c_str(&utf8), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    text_release(&utf8);
    if (fd < 0) return false;
  }
  drop_held_from(0);
  if (root.fd >= 0) close(root.fd);
  root.fd = fd;
  text_assign_c_str(&root.text, root_folder ? root_folder : "");
  return true;
}

const file_layer posix_file_layer = {
    open_read,   create_write, length,    seek,      read_exact,    read_counted, write_exact,
    close_file,  remove_file,  io_result, find_path, create_folder, set_times,    cp932_char_next,
};
