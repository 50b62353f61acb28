// The tool's file layer on Windows: the stub's own Win32 layer, which takes
// ANSI code page paths, and what the tool needs beside it through the wide
// API.
#include "host/extract_files.h"

#include <windows.h>

#include "extract/extract.h"
#include "host/win32/wide_text.h"
#include "platform/win32/win32_platform.h"

const file_layer& system_file_layer() { return win32_file_layer; }

// The tool speaks English whatever the system's language.
std::string system_error_text(int code) { return system_message(static_cast<DWORD>(code)); }

int64_t system_file_length(platform_file* file) {
  LARGE_INTEGER size;
  if (file->is_open && GetFileSizeEx(reinterpret_cast<HANDLE>(file->handle), &size)) return size.QuadPart;
  return win32_file_layer.length(file);  // and its I/O result
}

// Same volume and file index: the archive itself, or a hard link to it,
// which CREATE_ALWAYS would empty.
bool system_file_is_archive(const platform_file* archive_file, const char* path) {
  BY_HANDLE_FILE_INFORMATION archive = {}, there = {};
  if (!archive_file->is_open ||
      !GetFileInformationByHandle(reinterpret_cast<HANDLE>(archive_file->handle), &archive)) {
    return false;
  }
  HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool same = GetFileInformationByHandle(h, &there) && there.dwVolumeSerialNumber == archive.dwVolumeSerialNumber &&
              there.nFileIndexHigh == archive.nFileIndexHigh && there.nFileIndexLow == archive.nFileIndexLow;
  CloseHandle(h);
  return same;
}

namespace {

// CreateFileA and its kin take the ANSI code page: 932 on a Japanese system,
// where a path is the same bytes as an archive's name. False when the path
// does not come back from it as the same characters.
bool ansi_path(const std::string& utf8, std::string* path) {
  std::wstring wide, back;
  if (!wide_from(CP_UTF8, utf8, &wide)) return false;
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return narrow_from(CP_ACP, wide, path) && wide_from(CP_ACP, *path, &back) && back == wide;
}

}  // namespace

std::string system_enter_destination(const std::string& folder) {
  std::string text;
  if (ansi_path(folder, &text)) {
    byte_string with_backslash = {};
    with_trailing_backslash(text.c_str(), &with_backslash);
    text = text_c_str(&with_backslash);
    text_release(&with_backslash);
    return text;
  }
  // A folder the ANSI calls cannot name is reached as the working folder.
  std::wstring wide;
  if (!wide_from(CP_UTF8, folder, &wide) || !SetCurrentDirectoryW(wide.c_str())) return "";
  return ".\\";
}

int system_open_read(platform_file* file, const std::string& utf8_path) {
  std::wstring wide;
  if (!wide_from(CP_UTF8, utf8_path, &wide)) return ERROR_INVALID_NAME;
  // As the stub's layer opens its own file: reading, shared with readers and
  // writers.
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  file->handle = reinterpret_cast<intptr_t>(h);
  file->is_open = true;
  return 0;
}
