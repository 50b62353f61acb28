// What the maker asks of the system: looking at paths, listing folders,
// reading files, writing the output under a temporary name, threads; and
// the making of the extractor's destination folder. For the
// host tools only, with the C++ library; never linked into the stub.
// host/posix/host_system.cpp implements it with POSIX calls,
// host/win32/host_system.cpp with the wide-character Win32 calls, so that
// a name reaches Windows whole whatever the ANSI code page. Paths are UTF-8;
// on failure `error` says why in the system's words.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

// Tells two paths to the same file apart from two equal files.
struct file_identity {
  uint64_t device = 0;
  uint64_t index = 0;
  bool operator==(const file_identity& other) const { return device == other.device && index == other.index; }
};

enum class file_kind { file, folder, other };

struct file_status {
  file_kind kind = file_kind::other;
  uint64_t size = 0;
  // FILETIMEs; the creation time is the last write where the system keeps none.
  uint64_t creation = 0, last_access = 0, last_write = 0;
  file_identity identity;
};

// Links are followed: the archive keeps no links, only what they lead to.
bool status_of(const std::string& path, file_status* status, std::string* error);

// Whether this process may open the file for reading, as far as the system
// tells without opening it; the error when it may not.
bool readable(const std::string& path, std::string* error);

// The names in a folder, without "." and "..", in the system's order.
bool folder_names(const std::string& path, std::vector<std::string>* names, std::string* error);

// Makes one folder in a folder that exists (the tool's destination).
bool make_folder(const std::string& path, std::string* error);

// The separators a path may use: '/' and, on Windows, '\\'.
bool is_separator(char c);
// The length of the part of `path` that makes it absolute ("/", "C:\", "\\");
// 0 for a relative path.
size_t root_length(const std::string& path);

// A file open for reading.
class input {
 public:
  input();
  ~input();
  input(const input&) = delete;
  input& operator=(const input&) = delete;

  bool open(const std::string& path, std::string* error);
  // A new empty file in the folder of `beside` (a path in it), open for
  // writing too, that no name leads to and that goes away when it is closed
  // or the process ends: the maker's store for the bytes of entries read
  // from a stream. Beside the output rather than in a temporary folder,
  // which is often memory.
  bool open_scratch(const std::string& beside, std::string* error);
  // Writes all `count` bytes at `offset` of a scratch file.
  bool write_at(uint64_t offset, const void* bytes, size_t count, std::string* error);
  // Its size now.
  bool size(uint64_t* bytes, std::string* error) const;
  // Up to `count` bytes at `offset`; `got` is 0 at the end.
  bool read_at(uint64_t offset, void* out, size_t count, size_t* got, std::string* error) const;

 private:
  intptr_t handle_;
};

// A new file beside `final_path` that takes its place only when committed.
// Until then an interrupt (Ctrl-C, or a signal that ends the process) removes
// it; one such file at a time.
class staged_file {
 public:
  staged_file();
  // Removes the file unless it was committed.
  ~staged_file();
  staged_file(const staged_file&) = delete;
  staged_file& operator=(const staged_file&) = delete;

  bool create(const std::string& final_path, std::string* error);
  file_identity identity() const { return identity_; }
  bool write_at(uint64_t offset, const void* bytes, size_t count, std::string* error);
  // Flushes it to disk, makes it executable where that is a permission, and
  // moves it into place, replacing what was there.
  bool commit(std::string* error);

 private:
  std::string final_path_, temporary_path_;
  intptr_t handle_;
  file_identity identity_;
  bool committed_ = false;
};

// The processors this process may run on.
int available_processors();

// A mutex, a condition to wait on under it, and threads: std::thread where the
// C++ library has it, the system's own where it does not.
class mutex {
 public:
  mutex();
  ~mutex();
  mutex(const mutex&) = delete;
  mutex& operator=(const mutex&) = delete;
  void lock();
  void unlock();

 private:
  friend class condition;
  struct state;
  std::unique_ptr<state> state_;
};

// Holds a mutex for its scope.
class hold {
 public:
  explicit hold(mutex& held) : held_(held) { held_.lock(); }
  ~hold() { held_.unlock(); }
  hold(const hold&) = delete;
  hold& operator=(const hold&) = delete;

 private:
  mutex& held_;
};

class condition {
 public:
  condition();
  ~condition();
  condition(const condition&) = delete;
  condition& operator=(const condition&) = delete;
  // Releases `held` while waiting for notify_all (or a spurious wake-up).
  void wait(mutex& held);
  // The same, for at most `milliseconds`.
  void wait_for(mutex& held, unsigned milliseconds);
  void notify_all();

 private:
  struct state;
  std::unique_ptr<state> state_;
};

class thread {
 public:
  // Starts `run` on a thread of its own; throws std::system_error when it cannot.
  explicit thread(std::function<void()> run);
  // Waits for it to end.
  ~thread();
  thread(const thread&) = delete;
  thread& operator=(const thread&) = delete;

 private:
  struct state;
  std::unique_ptr<state> state_;
};

}  // namespace host
