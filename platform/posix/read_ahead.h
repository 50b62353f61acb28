// The read-ahead buffer of the POSIX file layer. The file opened for reading
// last is read through it: the archive comes in blocks of 4098 bytes, and a
// system call per block costs more than copying it. Its descriptor stands
// ahead of the position handed out by the bytes held.
#pragma once
#include <stdint.h>
#include <sys/types.h>

// From now on `fd`, a file just opened for reading, is read through the
// buffer; the file it served before gets back the position of the bytes not
// handed out.
void read_ahead_take(int fd);
bool read_ahead_serves(int fd);
// The buffer serves no file any more, if it served `fd`.
void read_ahead_drop(int fd);
// The served file was moved to `position` (negative: a failed seek, after
// which its position is unknown and the buffer lets it go).
void read_ahead_moved_to(off_t position);
// Up to `count` bytes of the served file, `fd`, from the buffer, which one
// read(2) fills when it is empty: how many (0 at the end), or -1 with errno
// set, after which the buffer lets the file go.
ssize_t read_ahead_read(int fd, void* to, int32_t count);
