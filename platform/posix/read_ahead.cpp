#include "platform/posix/read_ahead.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr int32_t read_ahead_size = 1 << 16;

struct read_ahead_buffer {
  int fd;  // -1: no file owns the buffer
  int32_t start;  // the bytes not handed out yet: start to end
  int32_t end;
  char bytes[read_ahead_size];
};
read_ahead_buffer ahead = {-1, 0, 0, {}};

}  // namespace

void read_ahead_take(int fd) {
  // The descriptor goes back to the position of the previous owner.
  if (ahead.fd >= 0 && ahead.end > ahead.start) lseek(ahead.fd, ahead.start - ahead.end, SEEK_CUR);
  ahead.fd = fd;
  ahead.start = ahead.end = 0;
}

bool read_ahead_serves(int fd) { return ahead.fd >= 0 && fd == ahead.fd; }

void read_ahead_drop(int fd) {
  if (fd == ahead.fd) ahead.fd = -1;
}

void read_ahead_moved_to(off_t position) {
  ahead.start = ahead.end = 0;
  if (position < 0) ahead.fd = -1;
}

ssize_t read_ahead_read(int fd, void* to, int32_t count) {
  if (ahead.start == ahead.end) {
    ssize_t r;
    do {
      r = read(fd, ahead.bytes, read_ahead_size);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
      ahead.fd = -1;
      return -1;
    }
    ahead.start = 0;
    ahead.end = static_cast<int32_t>(r);
  }
  int32_t held = ahead.end - ahead.start;
  int32_t taken = held < count ? held : count;
  memcpy(to, ahead.bytes + ahead.start, static_cast<size_t>(taken));
  ahead.start += taken;
  return taken;
}
