// The file layer the tool extracts through in the page: the archive is a
// dropped file, read piece by piece; what is extracted goes to the worker's
// file table (host/web/page_files.h), one download per file. Paths come as
// the logic holds them (code page 932, backslashes) and reach the table as
// UTF-8 with slashes.
#include "host/extract_files.h"

#include <cstring>
#include <string>

#include "host/cp932_text.h"
#include "host/translation.h"
#include "host/web/page_files.h"
#include "platform/cp932_step.h"

namespace {

// The failure codes of this layer: 0 means no failure, io_result hands them out, and
// system_error_text turns them into texts.
enum page_result : int { result_none = 0, result_missing = 1, result_read = 2, result_write = 3, result_in_the_way = 4 };

// One result shared by every file: a failure stays until io_result reads it and clears it, and a
// later failure overwrites it.
int last_result;

// What the layer knows of an open file: which of the table's files it is,
// read or made, and where reading goes on.
struct open_file {
  bool output;
  int32_t id;
  double size;
  double position;
};
constexpr int most_open = 8;
// claim treats a slot whose id is 0 as free; close frees a slot by clearing it.
open_file opened[most_open];

// The handle is an index into `opened`; the result is null unless the file is open and the index
// lies within the eight slots.
open_file* file_of(platform_file* file) {
  intptr_t index = file->handle;
  return file->is_open && index >= 0 && index < most_open ? &opened[index] : nullptr;
}

// Takes the first free slot. When all eight are taken, the file stays closed and the failure is
// reported as a read result.
bool claim(platform_file* file, const open_file& what) {
  for (int i = 0; i < most_open; ++i) {
    if (opened[i].id == 0) {
      opened[i] = what;
      file->handle = i;
      file->is_open = true;
      return true;
    }
  }
  last_result = result_read;
  return false;
}

// Turns the logic's code page 932 path with backslashes into UTF-8 with slashes; when it cannot be
// converted, its bytes are passed on unchanged.
std::string table_path(const char* path) {
  std::string utf8;
  if (!cp932_path_to_utf8(path, &utf8)) utf8 = path;
  return utf8;
}

void open_by_table_path(platform_file* file, const std::string& path) {
  file->is_open = false;
  page_status status = {};
  // Only kind 1 (a file) opens: a folder (kind 2) or a missing path reports "missing".
  if (!page_status_of(path.c_str(), &status) || status.kind != 1) {
    last_result = result_missing;
    return;
  }
  claim(file, {false, status.id, status.size, 0});
}

void open_read(platform_file* file, const char* path) { open_by_table_path(file, table_path(path)); }

void create_write(platform_file* file, const char* path) {
  file->is_open = false;
  int32_t output = page_output_create(table_path(path).c_str());
  if (!output) {
    last_result = result_in_the_way;
    return;
  }
  claim(file, {true, output, 0, 0});
}

int64_t length(platform_file* file) {
  open_file* f = file_of(file);
  return f ? static_cast<int64_t>(f->size) : 0;
}

void seek(platform_file* file, int32_t offset) {
  if (open_file* f = file_of(file)) f->position = offset;
}

int32_t read_counted(platform_file* file, void* buffer, int32_t count) {
  open_file* f = file_of(file);
  // A file made for writing, or one that is not open, is read as a failure (-1).
  int32_t got = f && !f->output ? page_read(f->id, f->position, buffer, count) : -1;
  if (got < 0) {
    last_result = result_read;
    return -1;
  }
  f->position += got;
  return got;
}

void read_exact(platform_file* file, void* buffer, int32_t count) {
  // read_counted has already recorded a failed read; a short read is recorded here only when no
  // other result is waiting.
  if (read_counted(file, buffer, count) != count && last_result == 0) last_result = result_read;
}

void write_exact(platform_file* file, const void* buffer, int32_t count) {
  open_file* f = file_of(file);
  if (!f || !f->output || !page_output_write(f->id, f->position, buffer, count)) {
    last_result = result_write;
    return;
  }
  f->position += count;
}

void close(platform_file* file) {
  open_file* f = file_of(file);
  if (!f) {
    last_result = result_read;
    return;
  }
  if (f->output) page_output_close(f->id, 1);
  *f = {};
  file->is_open = false;
}

void remove(const char* path) {
  if (!page_output_remove(table_path(path).c_str())) last_result = result_missing;
}

int io_result() {
  int result = last_result;
  last_result = 0;
  return result;
}

path_kind find_path(const char* path) {
  page_status status = {};
  if (!page_status_of(table_path(path).c_str(), &status)) return path_absent;
  // Every kind other than 2 (folder) counts as a file.
  return status.kind == 2 ? path_folder : path_file;
}

bool create_folder(const char* path) {
  if (page_make_folder(table_path(path).c_str())) return true;
  last_result = result_in_the_way;
  return false;
}

bool set_times(platform_file* file, const file_time* creation, const file_time* last_access,
               const file_time* last_write) {
  open_file* f = file_of(file);
  if (!f || !f->output) {
    last_result = result_write;
    return false;
  }
  page_output_times(f->id, creation->high, creation->low, last_access->high, last_access->low, last_write->high,
                    last_write->low);
  return true;
}

const file_layer page_file_layer = {
    open_read, create_write, length, seek, read_exact, read_counted, write_exact, close, remove, io_result,
    find_path, create_folder, set_times, cp932_char_next,
};

}  // namespace

const file_layer& system_file_layer() { return page_file_layer; }

// The folder in code page 932 with backslashes and a trailing backslash; empty when any character
// has no code page 932 form. Stepping by characters keeps a trail byte that equals a backslash
// from being taken for the end, so "a/b" gives "a\b\".
std::string system_enter_destination(const std::string& folder) {
  std::string text;
  if (!utf8_to_cp932(folder, &text)) return "";
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  const char* last = text.c_str();
  for (const char* p = text.c_str(); *p; p = cp932_char_next(p)) last = p;
  if (*last != '\\') text += '\\';
  return text;
}

int system_open_read(platform_file* file, const std::string& utf8_path) {
  open_by_table_path(file, utf8_path);
  return io_result();
}

std::string system_error_text(int code) {
  switch (code) {
    case result_missing:
      return tr("no such file");
    case result_in_the_way:
      return tr("a folder or a file stands there");
    case result_write:
      return tr("the page cannot keep it");
    default:
      return tr("it cannot be read");
  }
}

int64_t system_file_length(platform_file* file) { return length(file); }

// True only when `path` names a file whose table id is that of the archive and the archive was
// opened for reading.
bool system_file_is_archive(const platform_file* archive, const char* path) {
  page_status status = {};
  const open_file* f = file_of(const_cast<platform_file*>(archive));
  return f && page_status_of(table_path(path).c_str(), &status) && status.kind == 1 && status.id == f->id && !f->output;
}
