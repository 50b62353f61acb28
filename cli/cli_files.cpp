/*
 * Wraps the system file layer so that reads, seeks and writes also update cli_files_seen, and so
 * that the one archive name is opened by its own path. open_read resets the position and takes the
 * length of the file it opens, seek sets the position, reads advance it, and writes add to both
 * write counters. io_result folds in the archive's own open result and keeps any nonzero code as
 * last_error.
 */
#include "cli/cli_files.h"

#include "host/extract_files.h"

cli_file_counts cli_files_seen;

namespace {

const file_layer& real = system_file_layer();

// The archive, named by its own path (cli_files_archive_path); an I/O
// result of opening it that the system's layer does not hold.
std::string archive_path;
int open_result;

void open_read(platform_file* file, const char* path) {
  // Compared by address: only the array archive_name_for_the_logic itself takes this path, and any
  // other text equal to it goes to the real layer.
  if (path == archive_name_for_the_logic) {
    open_result = system_open_read(file, archive_path);
  } else {
    real.open_read(file, path);
  }
  if (!file->is_open) return;
  cli_files_seen.archive_position = 0;
  cli_files_seen.archive_length = system_file_length(file);
}

void seek(platform_file* file, int32_t offset) {
  real.seek(file, offset);
  cli_files_seen.archive_position = offset;
}

void read_exact(platform_file* file, void* buffer, int32_t count) {
  real.read_exact(file, buffer, count);
  cli_files_seen.archive_position += count;
}

int32_t read_counted(platform_file* file, void* buffer, int32_t count) {
  int32_t got = real.read_counted(file, buffer, count);
  if (got > 0) cli_files_seen.archive_position += got;
  return got;
}

void count_written(int32_t count) {
  cli_files_seen.bytes_written += count;
  cli_files_seen.entry_bytes += count;
}

void create_write(platform_file* file, const char* path) {
  cli_files_seen.entry_bytes = 0;
  real.create_write(file, path);
}

void write_exact(platform_file* file, const void* buffer, int32_t count) {
  real.write_exact(file, buffer, count);
  count_written(count);
}

int io_result() {
  int code = real.io_result();
  // The archive's open result wins over the real layer's and is then cleared, so only one
  // io_result call reports it.
  if (open_result) code = open_result;
  open_result = 0;
  if (code) cli_files_seen.last_error = code;
  return code;
}

file_layer watched_layer() {
  file_layer layer = real;
  layer.length = system_file_length;
  layer.open_read = open_read;
  layer.seek = seek;
  layer.read_exact = read_exact;
  layer.read_counted = read_counted;
  layer.create_write = create_write;
  layer.write_exact = write_exact;
  layer.io_result = io_result;
  return layer;
}

}  // namespace

const char archive_name_for_the_logic[] = "the archive";

void cli_files_archive_path(const std::string& utf8_path) { archive_path = utf8_path; }

const file_layer cli_file_layer = watched_layer();
