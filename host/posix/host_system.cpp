// The maker's system calls on Linux.
#include "host/host_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/posix/statx_status.h"
#include "platform/filetime.h"

namespace host {

namespace {

// Sets the error text from `code` and returns false, so that a caller can end with `return
// failed(error, errno)`; callers pass errno before any other call can change it.
bool failed(std::string* error, int code) {
  *error = std::strerror(code);
  return false;
}

// A handle holds a file descriptor here, -1 while nothing is open.
int fd_of(intptr_t handle) { return static_cast<int>(handle); }

uint64_t filetime_of(const statx_timestamp& t) { return filetime_of_unix_time(t.tv_sec, t.tv_nsec); }

// The temporary file that an interrupt must remove; one at a time.
char pending_path[PATH_MAX];
// The signals whose default action ends the process and would leave a partial file behind;
// previous_actions keeps the earlier action of each at the same index.
constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous_actions[3];

// Runs inside a signal handler, so it uses only unlink, sigaction and raise. It puts back the
// action that was there before watch_signals and raises the signal again, so the process ends, or
// the earlier handler runs, as it would have without the watch.
void remove_pending_and_reraise(int signal_number) {
  if (pending_path[0]) unlink(pending_path);
  for (size_t i = 0; i < 3; ++i) {
    if (cleanup_signals[i] == signal_number) sigaction(signal_number, &previous_actions[i], nullptr);
  }
  raise(signal_number);
}

// A path that does not fit in pending_path with its terminating zero is not watched at all.
void watch_signals(const std::string& path) {
  if (path.size() >= sizeof pending_path) return;
  std::memcpy(pending_path, path.c_str(), path.size() + 1);
  struct sigaction action = {};
  action.sa_handler = remove_pending_and_reraise;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < 3; ++i) sigaction(cleanup_signals[i], &action, &previous_actions[i]);
}

// An empty pending_path means nothing is watched, so the call from commit and the later one from
// the destructor restore the actions only once.
void stop_watching() {
  if (!pending_path[0]) return;
  for (size_t i = 0; i < 3; ++i) sigaction(cleanup_signals[i], &previous_actions[i], nullptr);
  pending_path[0] = 0;
}

}  // namespace

// With no flags, statx follows symbolic links, so a link reports its target's kind; anything that
// is neither a folder nor a regular file is `other`. The identity pairs the device number with the
// inode number.
void status_from_statx(const struct statx& found, file_status* status) {
  status->kind = S_ISDIR(found.stx_mode) ? file_kind::folder : S_ISREG(found.stx_mode) ? file_kind::file : file_kind::other;
  status->size = found.stx_size;
  status->last_access = filetime_of(found.stx_atime);
  status->last_write = filetime_of(found.stx_mtime);
  status->creation = (found.stx_mask & STATX_BTIME) ? filetime_of(found.stx_btime) : status->last_write;
  status->identity = {makedev(found.stx_dev_major, found.stx_dev_minor), found.stx_ino};
}

bool status_of(const std::string& path, file_status* status, std::string* error) {
  struct statx found;
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &found) != 0) return failed(error, errno);
  status_from_statx(found, status);
  return true;
}

bool readable(const std::string& path, std::string* error) {
  // One system call where opening and closing take two.
  if (faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) return failed(error, errno);
  return true;
}

// readdir returns null both at the end and on an error, so errno is cleared first and only a
// non-zero errno afterwards marks a failure; the names that were read before a failure stay in
// `names`. They come in readdir's order, unsorted.
bool folder_names(const std::string& path, std::vector<std::string>* names, std::string* error) {
  names->clear();
  DIR* folder = opendir(path.c_str());
  if (!folder) return failed(error, errno);
  errno = 0;
  while (dirent* child = readdir(folder)) {
    if (std::strcmp(child->d_name, ".") != 0 && std::strcmp(child->d_name, "..") != 0) {
      names->push_back(child->d_name);
    }
  }
  int code = errno;
  closedir(folder);
  return code == 0 || failed(error, code);
}

bool make_folder(const std::string& path, std::string* error) {
  // The mode 0777 is reduced by the process umask.
  return mkdir(path.c_str(), 0777) == 0 || failed(error, errno);
}

bool is_separator(char c) { return c == '/'; }

// 1 for an absolute path such as "/tmp/a", which keeps its "/", and 0 for a relative one.
size_t root_length(const std::string& path) { return !path.empty() && path[0] == '/' ? 1 : 0; }

input::input() : handle_(-1) {}

input::~input() {
  if (handle_ >= 0) close(fd_of(handle_));
}

bool input::open(const std::string& path, std::string* error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(error, errno);
  handle_ = fd;
  return true;
}

// A scratch file in the folder of `beside`: "out/a.bin" gives "out", "a.bin" gives "." and
// "/a.bin" gives "/". O_TMPFILE makes a file with no name, so it disappears when the descriptor is
// closed.
bool input::open_scratch(const std::string& beside, std::string* error) {
  size_t slash = beside.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : beside.substr(0, slash);
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a named one, unlinked at once.
    std::string pattern = folder + "/.quorvex-store-XXXXXX";
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    // Removing the name at once leaves the file reachable only through the descriptor, just as an
    // O_TMPFILE file is.
    if (fd >= 0) unlink(pattern.c_str());
  }
  if (fd < 0) return failed(error, errno);
  handle_ = fd;
  return true;
}

// pwrite may write fewer bytes than asked, so the loop goes on from where it stopped and retries
// after EINTR.
bool input::write_at(uint64_t offset, const void* bytes, size_t count, std::string* error) {
  const char* at = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t written = pwrite(fd_of(handle_), at, count, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return failed(error, errno);
    at += written;
    offset += static_cast<uint64_t>(written);
    count -= static_cast<size_t>(written);
  }
  return true;
}

// Takes the size from fstat, so it counts the bytes that write_at has added.
bool input::size(uint64_t* bytes, std::string* error) const {
  struct stat status;
  if (fstat(fd_of(handle_), &status) != 0) return failed(error, errno);
  *bytes = static_cast<uint64_t>(status.st_size);
  return true;
}

// A single pread: `got` may be less than `count` and is 0 at the end of the file, so the caller
// has to loop. Only EINTR is retried.
bool input::read_at(uint64_t offset, void* out, size_t count, size_t* got, std::string* error) const {
  for (;;) {
    ssize_t read = pread(fd_of(handle_), out, count, static_cast<off_t>(offset));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return failed(error, errno);
    *got = static_cast<size_t>(read);
    return true;
  }
}

staged_file::staged_file() : handle_(-1) {}

staged_file::~staged_file() {
  if (handle_ >= 0) close(fd_of(handle_));
  // The partial file is removed before stop_watching: a signal in between only unlinks a name that
  // is already gone, whereas the reverse order could leave the file behind.
  if (!temporary_path_.empty() && !committed_) unlink(temporary_path_.c_str());
  stop_watching();
}

// The temporary name sits beside the final one, for example "out/a.bin.partial-Ab12Cd", so the
// rename in commit stays within one folder. Blocking the cleanup signals makes creating the file
// and recording it for the handler a single step.
bool staged_file::create(const std::string& final_path, std::string* error) {
  final_path_ = final_path;
  // No interrupt between making the file and knowing to remove it.
  sigset_t interrupts, previous_mask;
  sigemptyset(&interrupts);
  for (int signal_number : cleanup_signals) sigaddset(&interrupts, signal_number);
  sigprocmask(SIG_BLOCK, &interrupts, &previous_mask);
  std::string pattern = final_path + ".partial-XXXXXX";
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  // errno is saved before sigprocmask can overwrite it.
  int code = errno;
  if (fd >= 0) watch_signals(pattern);
  sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
  if (fd < 0) return failed(error, code);
  handle_ = fd;
  temporary_path_ = pattern;
  struct stat status;
  fstat(fd, &status);
  identity_ = {status.st_dev, status.st_ino};
  return true;
}

bool staged_file::write_at(uint64_t offset, const void* bytes, size_t count, std::string* error) {
  const uint8_t* from = static_cast<const uint8_t*>(bytes);
  size_t done = 0;
  while (done < count) {
    ssize_t written = pwrite(fd_of(handle_), from + done, count - done, static_cast<off_t>(offset + done));
    if (written < 0 && errno == EINTR) continue;
    // A write of zero bytes would make no progress, so it counts as a full disk instead of
    // repeating forever.
    if (written <= 0) return failed(error, written < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(written);
  }
  return true;
}

// Permissions, fsync, close and then rename: the data reaches the disk before the final name
// points to it, and rename replaces any file at that name in one step. committed_ is set only
// after the rename succeeds, so any earlier failure leaves the destructor to remove the partial
// file.
bool staged_file::commit(std::string* error) {
  // An executable like any other program file: what the umask allows.
  mode_t mask = umask(0);
  // The umask can only be read by setting it, so it is put back at once. With a umask of 022 the
  // file gets 0755.
  umask(mask);
  int fd = fd_of(handle_);
  if (fchmod(fd, 0777 & ~mask) != 0 || fsync(fd) != 0) return failed(error, errno);
  int closed = close(fd);
  handle_ = -1;
  if (closed != 0) return failed(error, errno);
  if (rename(temporary_path_.c_str(), final_path_.c_str()) != 0) return failed(error, errno);
  committed_ = true;
  stop_watching();
  return true;
}

int available_processors() {
  cpu_set_t set;
  // The affinity mask counts only the processors this process may run on. hardware_concurrency can
  // return 0, so both results are kept at 1 or more.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

struct mutex::state {
  std::mutex held;
};
mutex::mutex() : state_(new state) {}
mutex::~mutex() = default;
void mutex::lock() { state_->held.lock(); }
void mutex::unlock() { state_->held.unlock(); }

// A condition_variable on the mutex itself: the _any form would take a lock
// of its own at every wait and notification.
struct condition::state {
  std::condition_variable variable;
};
condition::condition() : state_(new state) {}
condition::~condition() = default;
void condition::wait(mutex& held) {
  // adopt_lock takes over the mutex the caller already holds. The wait releases it and takes it
  // again, and release() then drops ownership without unlocking. The wait can also end without a
  // notification, so the caller has to check its condition again.
  std::unique_lock<std::mutex> lock(held.state_->held, std::adopt_lock);
  state_->variable.wait(lock);
  lock.release();  // the caller goes on holding it
}
void condition::wait_for(mutex& held, unsigned milliseconds) {
  std::unique_lock<std::mutex> lock(held.state_->held, std::adopt_lock);
  // Returns holding the mutex whether it was notified or the time ran out.
  state_->variable.wait_for(lock, std::chrono::milliseconds(milliseconds));
  lock.release();
}
void condition::notify_all() { state_->variable.notify_all(); }

struct thread::state {
  std::thread running;
};
// The thread starts as the object is made, and the destructor joins it, so destroying the object
// waits until `run` has returned.
thread::thread(std::function<void()> run) : state_(new state{std::thread(std::move(run))}) {}
thread::~thread() { state_->running.join(); }

}  // namespace host
