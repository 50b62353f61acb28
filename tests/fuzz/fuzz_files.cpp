/*
 * Serves one fuzz input as a file held in memory and sends every other call to the POSIX layer,
 * through a file_layer table whose functions each check first whether the file is the one in
 * memory. open_read hands out that file only under fuzz_archive_name, and reads then assemble its
 * bytes from the served image, archive and tail. fuzz_files_serve must run before each input,
 * since it resets the position, write budget, byte count and pending error that all these
 * functions share. Errors of the file in memory and of the budget wait in memory_error until
 * io_result reports them. Creating a file or folder and deleting a file all pass check_inside
 * before the real call.
 */
#include "fuzz_files.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/posix/posix_files.h"

const char fuzz_archive_name[] = "<archive in memory>";

namespace {

// Marks the file in memory; in_memory also needs is_open, so once that file is closed its calls go
// to the real layer.
constexpr intptr_t memory_handle = -2;
constexpr int32_t image_size = 25600;

const file_layer& real = posix_file_layer;

served_file served;
int64_t position;
const char* destination_folder;
size_t destination_length;
int64_t budget_left;
int64_t written;
int memory_error;

bool in_memory(const platform_file* file) { return file->is_open && file->handle == memory_handle; }

// Byte `offset` of the whole file: the image, the archive, the tail.
uint8_t byte_at(int64_t offset) {
  // Without an image the bytes follow the pattern offset * 7 + 3 (offset 1 gives 10); the tail is
  // not bounds-checked here, so callers keep offset below file_length.
  if (offset < image_size) return served.image ? served.image[offset] : static_cast<uint8_t>(offset * 7 + 3);
  offset -= image_size;
  if (offset < static_cast<int64_t>(served.archive_size)) return served.archive[offset];
  return served.tail[offset - static_cast<int64_t>(served.archive_size)];
}

int64_t file_length() {
  return image_size + static_cast<int64_t>(served.archive_size) + static_cast<int64_t>(served.tail_size);
}

int32_t copy_out(void* buffer, int32_t count) {
  int64_t left = file_length() - position;
  // Clamps to the bytes left: with file_length 30000, position 29990 and count 32, n is 10; a
  // position at or past the end gives 0.
  int32_t n = left < 0 ? 0 : (left < count ? static_cast<int32_t>(left) : count);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  for (int32_t i = 0; i < n; ++i) out[i] = byte_at(position + i);
  position += n;
  return n;
}

// The run may change the disk only strictly below the destination folder and
// never through a ".." component. Anything else is the bug this target hunts
// for: stop at once, before the call is made.
void check_inside(const char* cp932_path, const char* what) {
  byte_string native = {};
  // A path that does not convert is let through here, since nothing is made for it.
  if (!utf8_path_from_archive(cp932_path, &native)) {
    text_release(&native);
    return;  // the POSIX layer refuses it too; nothing reaches the disk
  }
  const char* p = text_c_str(&native);
  // The path must start with the destination and continue with '/', so the destination itself or a
  // sibling such as "destination2" aborts.
  bool inside = strncmp(p, destination_folder, destination_length) == 0 && p[destination_length] == '/';
  // Each step covers one component with its leading '/'; only a component that is exactly ".."
  // fails, so "/..x" still counts as inside.
  for (const char* c = p + destination_length; inside && *c;) {
    const char* end = strchr(c + 1, '/');
    if (!end) end = c + strlen(c);
    if (end - c == 3 && memcmp(c, "/..", 3) == 0) inside = false;
    c = end;
  }
  if (!inside) {
    fprintf(stderr, "fuzz: %s outside the destination folder: %s\n", what, p);
    abort();
  }
  text_release(&native);
}

void open_read(platform_file* file, const char* path) {
  if (strcmp(path, fuzz_archive_name) != 0) return real.open_read(file, path);
  file->handle = memory_handle;
  file->is_open = true;
  position = 0;
}

void create_write(platform_file* file, const char* path) {
  check_inside(path, "file created");
  real.create_write(file, path);
}

int64_t length(platform_file* file) {
  if (!in_memory(file)) return real.length(file);
  return file_length();
}

void seek(platform_file* file, int32_t offset) {
  if (!in_memory(file)) return real.seek(file, offset);
  // The position is not bounded; reads from past the end return 0 bytes.
  position = offset;
}

void read_exact(platform_file* file, void* buffer, int32_t count) {
  if (!in_memory(file)) return real.read_exact(file, buffer, count);
  // A short exact read is reported as EIO at the next io_result.
  if (copy_out(buffer, count) < count) memory_error = EIO;
}

int32_t read_counted(platform_file* file, void* buffer, int32_t count) {
  if (!in_memory(file)) return real.read_counted(file, buffer, count);
  return copy_out(buffer, count);
}

// A disk of `budget_left` free bytes: what fits is written, then ENOSPC.
void write_exact(platform_file* file, const void* buffer, int32_t count) {
  // Applies to every output file, not only the file in memory: with 100 bytes of budget left, a
  // write of 300 passes 100 bytes, leaves 0 and sets ENOSPC.
  if (count > budget_left) {
    real.write_exact(file, buffer, static_cast<int32_t>(budget_left));
    written += budget_left;
    budget_left = 0;
    memory_error = ENOSPC;
    return;
  }
  real.write_exact(file, buffer, count);
  budget_left -= count;
  written += count;
}

void close_file(platform_file* file) {
  if (!in_memory(file)) return real.close(file);
  file->is_open = false;
}

void remove_file(const char* path) {
  check_inside(path, "file deleted");
  real.remove(path);
}

int io_result() {
  int code = real.io_result();
  // A pending memory error wins over the real result and is cleared, so each is reported exactly
  // once.
  if (memory_error) code = memory_error;
  memory_error = 0;
  return code;
}

bool create_folder(const char* path) {
  check_inside(path, "folder created");
  return real.create_folder(path);
}

}  // namespace

// Positional, so the order must match the fields of file_layer; find_path, set_times and char_next
// go straight to the POSIX layer without the destination check.
const file_layer fuzz_file_layer = {
    open_read,  create_write, length,         seek,          read_exact,     read_counted,
    write_exact, close_file,     remove_file,   io_result,      posix_file_layer.find_path,
    create_folder, posix_file_layer.set_times, posix_file_layer.char_next,
};

// Resets all the shared state, so nothing from the previous input carries over.
void fuzz_files_serve(const served_file& file, const char* destination, int64_t write_budget) {
  served = file;
  position = 0;
  destination_folder = destination;
  destination_length = strlen(destination);
  budget_left = write_budget;
  written = 0;
  memory_error = 0;
}

int64_t fuzz_files_written() { return written; }
