// The tool's file layer on Linux: the POSIX layer, confined to the
// destination, and the texts of its I/O results.
#include "host/extract_files.h"

#include <string.h>

#include "host/cp932_text.h"
#include "host/translation.h"
#include "platform/cp932_step.h"
#include "platform/posix/posix_files.h"

const file_layer& system_file_layer() { return posix_file_layer; }

std::string system_error_text(int code) {
  const std::string kept = tr("only a file or a symbolic link is replaced, and this is left as it is");
  switch (code) {
    case refused_folder:
      return tr("a folder stands there; {0}", {kept});
    case refused_fifo:
      return tr("a FIFO (named pipe) stands there; {0}", {kept});
    case refused_socket:
      return tr("a socket stands there; {0}", {kept});
    case refused_device:
      return tr("a device stands there; {0}", {kept});
    case refused_file_being_read:
      return tr("it is the archive being read, and it is left as it is");
    default:
      return strerror(code);
  }
}

int64_t system_file_length(platform_file* file) { return posix_file_layer.length(file); }

bool system_file_is_archive(const platform_file*, const char* path) { return posix_files_is_being_read(path); }

namespace {

// The POSIX layer takes code page 932 paths with backslashes and makes them
// UTF-8 with slashes again: a folder whose path comes back as the same text
// is named by its own characters.
bool cp932_folder_text(const std::string& utf8, std::string* text) {
  std::string back;
  if (utf8.find('\\') != std::string::npos || !utf8_to_cp932(utf8, text) || !cp932_to_utf8(*text, &back) ||
      back != utf8) {
    return false;
  }
  for (char& c : *text) {
    if (c == '/') c = '\\';
  }
  return true;
}

// Any other folder gets a stand-in of the same length as its UTF-8 path, so
// that the full-path limit counts it in UTF-8 bytes: '/' becomes the
// separator, every other byte that is not plain ASCII (or is a backslash)
// becomes '?'.
std::string stand_in_text(const std::string& utf8) {
  std::string text;
  for (char c : utf8) {
    unsigned char byte = static_cast<unsigned char>(c);
    text += c == '/' ? '\\' : (byte >= 0x80 || c == '\\') ? '?' : c;
  }
  return text;
}

}  // namespace

std::string system_enter_destination(const std::string& folder) {
  std::string text;
  if (!cp932_folder_text(folder, &text)) text = stand_in_text(folder);
  // Stepped by characters: the trail byte of 表 is the byte of a backslash.
  const char* last = text.c_str();
  for (const char* p = text.c_str(); *p; p = cp932_char_next(p)) last = p;
  if (*last != '\\') text += '\\';
  if (!posix_files_confine_to(text.c_str(), folder.c_str())) return "";
  return text;
}

int system_open_read(platform_file* file, const std::string& utf8_path) {
  posix_files_open_host_file(file, utf8_path.c_str());
  return posix_file_layer.io_result();
}
