// The file layer over kernel32, and CharNextA for the character step.
#include <windows.h>

#include "platform/win32/win32_platform.h"

namespace {

// Latest failure code, kept until io_result hands it out and clears it; a later failure overwrites
// an earlier one, so callers may check once after a run of calls.
int last_error;

// A zero error code becomes ERROR_GEN_FAILURE, so a failed call never reads as success through
// io_result.
void fail() {
  DWORD code = GetLastError();
  last_error = code ? static_cast<int>(code) : ERROR_GEN_FAILURE;
}

// A closed file maps to INVALID_HANDLE_VALUE, so a kernel32 call on it fails and records an error
// instead of using a handle already closed.
HANDLE handle_of(platform_file* file) {
  return file->is_open ? reinterpret_cast<HANDLE>(file->handle) : INVALID_HANDLE_VALUE;
}

// On failure the file is left as it was and only last_error changes; other opens may share the
// file for reading and writing.
void open_with(platform_file* file, const char* path, DWORD access, DWORD disposition) {
  HANDLE h = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    fail();
    return;
  }
  file->handle = reinterpret_cast<intptr_t>(h);
  file->is_open = true;
}

void open_read(platform_file* file, const char* path) { open_with(file, path, GENERIC_READ, OPEN_EXISTING); }

// CREATE_ALWAYS cuts an existing file to zero length.
void create_write(platform_file* file, const char* path) {
  open_with(file, path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
}

// With no high-part pointer, 0xFFFFFFFF counts as a failure only when the error code says so,
// since a file may really be that long.
int64_t length(platform_file* file) {
  DWORD size = GetFileSize(handle_of(file), nullptr);
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) fail();
  return static_cast<int32_t>(size);
}

void seek(platform_file* file, int32_t offset) {
  if (SetFilePointer(handle_of(file), offset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) fail();
}

// Loops because ReadFile may deliver fewer bytes than asked; a zero-byte read is the end of the
// file, so the result is short only there. Example: 4098 asked with 100 left gives 100.
int32_t read_up_to(platform_file* file, void* buffer, int32_t count) {
  int32_t done = 0;
  while (done < count) {
    DWORD got = 0;
    if (!ReadFile(handle_of(file), static_cast<char*>(buffer) + done, static_cast<DWORD>(count - done), &got,
                  nullptr)) {
      fail();
      return -1;
    }
    if (got == 0) break;
    done += static_cast<int32_t>(got);
  }
  return done;
}

// A short read at the end of the file is recorded as ERROR_HANDLE_EOF; a failed read has already
// recorded its own code.
void read_exact(platform_file* file, void* buffer, int32_t count) {
  int32_t done = read_up_to(file, buffer, count);
  if (done >= 0 && done < count) last_error = ERROR_HANDLE_EOF;
}

int32_t read_counted(platform_file* file, void* buffer, int32_t count) { return read_up_to(file, buffer, count); }

// A write that succeeds but stores fewer bytes than asked is recorded as ERROR_DISK_FULL.
void write_exact(platform_file* file, const void* buffer, int32_t count) {
  DWORD written = 0;
  if (!WriteFile(handle_of(file), buffer, static_cast<DWORD>(count), &written, nullptr)) {
    fail();
  } else if (written != static_cast<DWORD>(count)) {
    last_error = ERROR_DISK_FULL;
  }
}

// The file counts as closed even if CloseHandle fails, so a second close records
// ERROR_INVALID_HANDLE rather than closing the handle twice.
void close_file(platform_file* file) {
  if (!file->is_open) {
    last_error = ERROR_INVALID_HANDLE;
    return;
  }
  file->is_open = false;
  if (!CloseHandle(reinterpret_cast<HANDLE>(file->handle))) fail();
}

void remove_file(const char* path) {
  if (!DeleteFileA(path)) fail();
}

int io_result() {
  int code = last_error;
  last_error = 0;
  return code;
}

// Any failure of FindFirstFileA reads as absent and records nothing in last_error.
path_kind find_path(const char* path) {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(path, &found);
  if (h == INVALID_HANDLE_VALUE) return path_absent;
  FindClose(h);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? path_folder : path_file;
}

// Turns a kernel32 BOOL into bool, recording the failure code on false.
bool answered(BOOL done) {
  if (!done) fail();
  return done != 0;
}

bool create_folder(const char* path) { return answered(CreateDirectoryA(path, nullptr)); }

// file_time is passed on as FILETIME, so the two must share their layout.
bool set_times(platform_file* file, const file_time* creation, const file_time* last_access,
               const file_time* last_write) {
  return answered(SetFileTime(handle_of(file), reinterpret_cast<const FILETIME*>(creation),
                              reinterpret_cast<const FILETIME*>(last_access),
                              reinterpret_cast<const FILETIME*>(last_write)));
}

// CharNextA steps over a whole double-byte character of the ANSI code page.
const char* char_next(const char* position) { return CharNextA(position); }

}  // namespace

// Bound by position, so the entries must follow the member order of file_layer.
const file_layer win32_file_layer = {
    open_read,  create_write, length,    seek,      read_exact,    read_counted, write_exact,
    close_file, remove_file,  io_result, find_path, create_folder, set_times,    char_next,
};
