// The maker's system in the page: the dropped files and folders, and the
// output collected in pieces, through the worker's file table
// (host/web/page_files.h). The page has no threads: a thread cannot be
// started, and a mutex or condition only ever has the one thread.
#include "host/host_system.h"

#include <cstdlib>
#include <system_error>

#include "host/web/page_files.h"
#include "platform/filetime.h"

namespace host {

namespace {

bool failed(std::string* error, const char* why) {
  *error = why;
  return false;
}

constexpr const char* missing = "No such file or directory";

uint64_t filetime_of_milliseconds(double milliseconds) {
  double seconds = milliseconds / 1000;
  int64_t whole = static_cast<int64_t>(seconds);
  if (whole > seconds) --whole;
  return filetime_of_unix_time(whole, static_cast<int64_t>((milliseconds - whole * 1000.0) * 1000000));
}

}  // namespace

bool status_of(const std::string& path, file_status* status, std::string* error) {
  page_status found = {};
  if (!page_status_of(path.c_str(), &found)) return failed(error, missing);
  status->kind = found.kind == 2 ? file_kind::folder : file_kind::file;
  status->size = static_cast<uint64_t>(found.size);
  status->last_write = status->last_access = status->creation = filetime_of_milliseconds(found.modified);
  status->identity = {1, static_cast<uint64_t>(found.id)};
  return true;
}

bool readable(const std::string& path, std::string* error) {
  page_status found = {};
  return page_status_of(path.c_str(), &found) || failed(error, missing);
}

bool folder_names(const std::string& path, std::vector<std::string>* names, std::string* error) {
  names->clear();
  char* list = page_folder_names(path.c_str());
  if (!list) return failed(error, "Not a directory");
  for (const char* name = list; *name; name += names->back().size() + 1) names->push_back(name);
  std::free(list);
  return true;
}

bool make_folder(const std::string& path, std::string* error) {
  return page_make_folder(path.c_str()) || failed(error, "File exists");
}

bool is_separator(char c) { return c == '/'; }

size_t root_length(const std::string& path) { return !path.empty() && path[0] == '/' ? 1 : 0; }

input::input() : handle_(-1) {}

input::~input() = default;

bool input::open(const std::string& path, std::string* error) {
  page_status found = {};
  if (!page_status_of(path.c_str(), &found)) return failed(error, missing);
  if (found.kind != 1) return failed(error, "Is a directory");
  handle_ = found.id;
  return true;
}

// The page packs only the files dropped on it, never another archive's
// entries, so it keeps no scratch file.
bool input::open_scratch(const std::string&, std::string* error) {
  return failed(error, "Operation not supported");
}

bool input::write_at(uint64_t, const void*, size_t, std::string* error) {
  return failed(error, "Operation not supported");
}

bool input::size(uint64_t* bytes, std::string*) const {
  *bytes = static_cast<uint64_t>(page_file_size(static_cast<int32_t>(handle_)));
  return true;
}

bool input::read_at(uint64_t offset, void* out, size_t count, size_t* got, std::string* error) const {
  int32_t read = page_read(static_cast<int32_t>(handle_), static_cast<double>(offset), out,
                           static_cast<int32_t>(count > (1u << 30) ? (1u << 30) : count));
  if (read < 0) return failed(error, "Input/output error");
  *got = static_cast<size_t>(read);
  return true;
}

staged_file::staged_file() : handle_(0) {}

staged_file::~staged_file() {
  if (handle_ && !committed_) page_output_close(static_cast<int32_t>(handle_), 0);
}

bool staged_file::create(const std::string& final_path, std::string* error) {
  final_path_ = final_path;
  handle_ = page_output_create(final_path.c_str());
  if (!handle_) return failed(error, "Is a directory");
  // Never one of the dropped files, whose numbers count up from 1.
  identity_ = {2, static_cast<uint64_t>(handle_)};
  return true;
}

bool staged_file::write_at(uint64_t offset, const void* bytes, size_t count, std::string* error) {
  return page_output_write(static_cast<int32_t>(handle_), static_cast<double>(offset), bytes,
                           static_cast<int32_t>(count)) ||
         failed(error, "No space left on device");
}

bool staged_file::commit(std::string*) {
  page_output_close(static_cast<int32_t>(handle_), 1);
  committed_ = true;
  return true;
}

int available_processors() { return 1; }

struct mutex::state {};
mutex::mutex() : state_(new state) {}
mutex::~mutex() = default;
void mutex::lock() {}
void mutex::unlock() {}

// With one thread nobody else could notify: a wait is a spurious wake-up.
struct condition::state {};
condition::condition() : state_(new state) {}
condition::~condition() = default;
void condition::wait(mutex&) {}
void condition::wait_for(mutex&, unsigned) {}
void condition::notify_all() {}

struct thread::state {};
thread::thread(std::function<void()>) {
  throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "the page has no threads");
}
thread::~thread() = default;

}  // namespace host
