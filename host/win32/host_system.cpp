// The maker's system calls on Windows: every path goes to the wide-character
// API as UTF-16, so that no name depends on the ANSI code page.
#include "host/host_system.h"

#include <windows.h>

#include <algorithm>
#include <system_error>

#include "host/translation.h"
#include "host/win32/wide_text.h"

namespace host {

namespace {

// A failed conversion is not reported here; the result is whatever wide_from left, which is empty
// when its sizing pass fails.
std::wstring wide_of(const std::string& utf8) {
  std::wstring wide;
  wide_from(CP_UTF8, utf8, &wide);
  return wide;
}

// Returns false so that a caller can write `return failed(...)`.
bool failed(std::string* error, DWORD code) {
  *error = system_message(code);
  return false;
}

// Must run right after the failing call, before any other call can change the thread's last error.
bool failed(std::string* error) { return failed(error, GetLastError()); }

// Joins the two halves into one 64-bit FILETIME count.
uint64_t filetime_of(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

HANDLE handle_of(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The temporary file that Ctrl-C must remove; one at a time.
wchar_t pending_path[32768];

// Returning FALSE passes the event on, so the next handler still ends the process after the
// removal.
BOOL WINAPI remove_pending(DWORD event) {
  // Marked for deletion, it goes when the process ends and closes it.
  if (pending_path[0] && event != CTRL_LOGOFF_EVENT) DeleteFileW(pending_path);
  return FALSE;
}

// Does nothing when no temporary file is pending. Otherwise it unregisters the handler and clears
// the path. It runs after a failed create, after a commit and in the destructor.
void stop_watching() {
  if (!pending_path[0]) return;
  SetConsoleCtrlHandler(remove_pending, FALSE);
  pending_path[0] = 0;
}

}  // namespace

bool status_of(const std::string& path, file_status* status, std::string* error) {
  // Opened, not only looked up, so that a link is followed to its target.
  HANDLE file = CreateFileW(wide_of(path).c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failed(error);
  BY_HANDLE_FILE_INFORMATION found;
  bool known = GetFileInformationByHandle(file, &found);
  // The error is captured before GetFileType and CloseHandle can overwrite it.
  DWORD code = GetLastError();
  DWORD type = GetFileType(file);
  CloseHandle(file);
  if (!known) return failed(error, code);
  bool folder = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  // A folder attribute wins; any handle that is not a disk file, such as a pipe or a device,
  // counts as other.
  status->kind = folder ? file_kind::folder : type == FILE_TYPE_DISK ? file_kind::file : file_kind::other;
  status->size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  status->creation = filetime_of(found.ftCreationTime);
  status->last_access = filetime_of(found.ftLastAccessTime);
  status->last_write = filetime_of(found.ftLastWriteTime);
  // Volume serial plus the 64-bit file index, so two paths to one file, such as hard links, give
  // equal identities.
  status->identity = {found.dwVolumeSerialNumber,
                      (static_cast<uint64_t>(found.nFileIndexHigh) << 32) | found.nFileIndexLow};
  return true;
}

// The temporary input closes its handle in its destructor: readable means it can be opened for
// reading.
bool readable(const std::string& path, std::string* error) { return input().open(path, error); }

bool folder_names(const std::string& path, std::vector<std::string>* names, std::string* error) {
  names->clear();
  std::wstring pattern = wide_of(path);
  if (!pattern.empty() && pattern.back() != L'/' && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    // An empty drive root has not even "." to find.
    return GetLastError() == ERROR_FILE_NOT_FOUND || failed(error);
  }
  bool ok = true;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    std::string utf8;
    // A name that cannot become UTF-8 fails the whole listing rather than being dropped from it.
    if (!narrow_from(CP_UTF8, name, &utf8)) {
      *error = tr("a name in it is not valid UTF-16");
      ok = false;
      break;
    }
    names->push_back(utf8);
  } while (FindNextFileW(search, &found));
  // Read when FindNextFileW has ended the loop. ERROR_NO_MORE_FILES is the normal end; after a
  // break, the code is not used.
  DWORD code = GetLastError();
  FindClose(search);
  if (!ok) return false;
  return code == ERROR_NO_MORE_FILES || failed(error, code);
}

bool make_folder(const std::string& path, std::string* error) {
  return CreateDirectoryW(wide_of(path).c_str(), nullptr) || failed(error);
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// "C:\x" gives 3, "C:x" gives 2, "\\server" gives 2, "/a" gives 1 and "x" gives 0.
size_t root_length(const std::string& path) {
  size_t drive = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  size_t length = drive;
  while (length < path.size() && is_separator(path[length])) ++length;
  return length;
}

// The invalid handle marks an input that is not open; the destructor closes only a real handle.
input::input() : handle_(reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE)) {}

input::~input() {
  if (handle_of(handle_) != INVALID_HANDLE_VALUE) CloseHandle(handle_of(handle_));
}

bool input::open(const std::string& path, std::string* error) {
  HANDLE file = CreateFileW(wide_of(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failed(error);
  handle_ = reinterpret_cast<intptr_t>(file);
  return true;
}

namespace {

// `base` and six random letters and digits, another each time, for a file
// made with CREATE_NEW: a name taken already is tried again with the next.
class new_names {
 public:
  static constexpr int attempts = 100;
  // Mixes the tick count with the process id, so two processes starting together begin from
  // different seeds.
  explicit new_names(std::string base)
      : base_(std::move(base)), seed_(GetTickCount64() * 2654435761u ^ GetCurrentProcessId()) {}
  std::string next() {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string path = base_;
    uint64_t bits = seed_;
    // Takes base-36 digits from the low end of the seed: seed 0 gives "000000".
    for (int i = 0; i < 6; ++i, bits /= 36) path += digits[bits % 36];
    seed_ = seed_ * 6364136223846793005u + 1442695040888963407u;
    return path;
  }

 private:
  std::string base_;
  uint64_t seed_;
};

}  // namespace

// Delete-on-close removes the scratch file when its handle closes. An existing name is retried
// with the next name; any other error stops at once. After 100 names already taken, the result is
// ERROR_FILE_EXISTS.
bool input::open_scratch(const std::string& beside, std::string* error) {
  new_names names(beside + ".store-");
  for (int attempt = 0; attempt < new_names::attempts; ++attempt) {
    std::string path = names.next();
    HANDLE file = CreateFileW(wide_of(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      DWORD code = GetLastError();
      if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
      return failed(error, code);
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    return true;
  }
  return failed(error, ERROR_FILE_EXISTS);
}

// One WriteFile is asked for at most 1 GiB, so larger writes loop, moving the offset by what each
// call wrote.
bool input::write_at(uint64_t offset, const void* bytes, size_t count, std::string* error) {
  const char* at = static_cast<const char*>(bytes);
  while (count > 0) {
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD written = 0;
    DWORD asked = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
    if (!WriteFile(handle_of(handle_), at, asked, &written, &where)) return failed(error);
    at += written;
    offset += written;
    count -= written;
  }
  return true;
}

bool input::size(uint64_t* bytes, std::string* error) const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle_of(handle_), &size)) return failed(error);
  *bytes = static_cast<uint64_t>(size.QuadPart);
  return true;
}

// A single read of up to 1 GiB; `got` may be less than `count`. Reading at or past the end gives
// `got` 0 rather than an error.
bool input::read_at(uint64_t offset, void* out, size_t count, size_t* got, std::string* error) const {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  DWORD asked = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
  if (!ReadFile(handle_of(handle_), out, asked, &read, &at) && GetLastError() != ERROR_HANDLE_EOF) {
    return failed(error);
  }
  *got = read;
  return true;
}

staged_file::staged_file() : handle_(reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE)) {}

// The handle is closed before the uncommitted temporary file is deleted, and the Ctrl-C handler
// goes last.
staged_file::~staged_file() {
  if (handle_of(handle_) != INVALID_HANDLE_VALUE) CloseHandle(handle_of(handle_));
  if (!temporary_path_.empty() && !committed_) DeleteFileW(wide_of(temporary_path_).c_str());
  stop_watching();
}

// The temporary name sits beside `final_path`, in the same folder, so commit's rename stays on one
// volume.
bool staged_file::create(const std::string& final_path, std::string* error) {
  final_path_ = final_path;
  new_names names(final_path + ".partial-");
  for (int attempt = 0; attempt < new_names::attempts; ++attempt) {
    std::string path = names.next();
    std::wstring wide = wide_of(path);
    // The path must fit in the buffer together with its terminating zero.
    if (wide.size() >= sizeof pending_path / sizeof pending_path[0]) {
      *error = tr("the path is too long");
      return false;
    }
    // Known before the file is made: Ctrl-C at any moment after removes it.
    wide.copy(pending_path, wide.size());
    pending_path[wide.size()] = 0;
    SetConsoleCtrlHandler(remove_pending, TRUE);
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      DWORD code = GetLastError();
      // The handler is dropped for the name that failed; the next attempt registers it again.
      stop_watching();
      if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
      return failed(error, code);
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    temporary_path_ = path;
    BY_HANDLE_FILE_INFORMATION found;
    // When the query fails, identity_ is left as it was.
    if (GetFileInformationByHandle(file, &found)) {
      identity_ = {found.dwVolumeSerialNumber,
                   (static_cast<uint64_t>(found.nFileIndexHigh) << 32) | found.nFileIndexLow};
    }
    return true;
  }
  return failed(error, ERROR_FILE_EXISTS);
}

bool staged_file::write_at(uint64_t offset, const void* bytes, size_t count, std::string* error) {
  const uint8_t* from = static_cast<const uint8_t*>(bytes);
  size_t done = 0;
  while (done < count) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset + done);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    DWORD written = 0;
    DWORD asked = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
    if (!WriteFile(handle_of(handle_), from + done, asked, &written, &at)) return failed(error);
    // A write that moves nothing is treated as a full disk, so the loop cannot spin.
    if (written == 0) return failed(error, ERROR_DISK_FULL);
    done += written;
  }
  return true;
}

// Flushes, closes, then renames over `final_path`. The handle is marked invalid even when close
// fails, so the destructor never closes it twice. If the rename fails, committed_ stays false and
// the destructor deletes the temporary file.
bool staged_file::commit(std::string* error) {
  HANDLE file = handle_of(handle_);
  if (!FlushFileBuffers(file)) return failed(error);
  bool closed = CloseHandle(file);
  handle_ = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);
  if (!closed) return failed(error);
  if (!MoveFileExW(wide_of(temporary_path_).c_str(), wide_of(final_path_).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return failed(error);
  }
  committed_ = true;
  stop_watching();
  return true;
}

int available_processors() {
  DWORD_PTR process_mask = 0, system_mask = 0;
  int count = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) {
    // Each step clears the lowest set bit: mask 1011 in binary counts 3.
    for (; process_mask; process_mask &= process_mask - 1) ++count;
  }
  if (count > 0) return count;
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  // Falls back to the system's count, never below 1.
  return std::max(1, static_cast<int>(system.dwNumberOfProcessors));
}

struct mutex::state {
  SRWLOCK held = SRWLOCK_INIT;
};
mutex::mutex() : state_(new state) {}
mutex::~mutex() = default;
// Exclusive SRW acquisition; a thread that locks twice is not let through again.
void mutex::lock() { AcquireSRWLockExclusive(&state_->held); }
void mutex::unlock() { ReleaseSRWLockExclusive(&state_->held); }

struct condition::state {
  CONDITION_VARIABLE variable = CONDITION_VARIABLE_INIT;
};
condition::condition() : state_(new state) {}
condition::~condition() = default;
// Flags 0 wait in exclusive mode, matching lock(). The result is ignored, so a timeout and a wake
// look alike and the caller must recheck its condition.
void condition::wait(mutex& held) { SleepConditionVariableSRW(&state_->variable, &held.state_->held, INFINITE, 0); }
void condition::wait_for(mutex& held, unsigned milliseconds) {
  SleepConditionVariableSRW(&state_->variable, &held.state_->held, milliseconds, 0);
}
void condition::notify_all() { WakeAllConditionVariable(&state_->variable); }

struct thread::state {
  std::function<void()> run;
  HANDLE running = nullptr;
};

namespace {

DWORD WINAPI thread_start(void* parameter) {
  // `parameter` is the state's own function, which lives as long as the state.
  static_cast<std::function<void()>*>(parameter)->operator()();
  return 0;
}

}  // namespace

// The function is moved into the state before the thread starts, so the pointer passed to it stays
// valid. A failure to start throws with the system's error code.
thread::thread(std::function<void()> run) : state_(new state{std::move(run)}) {
  state_->running = CreateThread(nullptr, 0, thread_start, &state_->run, 0, nullptr);
  if (!state_->running) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "cannot start a thread");
  }
}

thread::~thread() {
  // Joins: the destructor blocks until the thread's function returns.
  WaitForSingleObject(state_->running, INFINITE);
  CloseHandle(state_->running);
}

}  // namespace host
