#include "pack/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pack/archive_size.h"
#include "pack/refusal.h"

namespace quorvex::pack {

namespace {

int open_input(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw refusal("cannot read '" + path + "': " + std::strerror(errno));
  return fd;
}

}  // namespace

input_file::input_file(const std::string& path) : fd_(open_input(path)) {}

input_file::~input_file() { close(fd_); }

std::vector<uint8_t> read_input_file(const std::string& path) {
  int fd = open_input(path);
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int error = errno;
      close(fd);
      throw refusal("cannot read '" + path + "': " + std::strerror(error));
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() >= static_cast<uint64_t>(size_limit)) {
      close(fd);
      throw refusal("cannot store '" + path + "': it has grown to 2^31 bytes or more");
    }
  }
  close(fd);
  return bytes;
}

}  // namespace quorvex::pack
