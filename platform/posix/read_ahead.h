// The read-ahead buffer of the POSIX file layer. The file opened for reading
// last is read through it: the archive comes in blocks of 4098 bytes, and a
// system call per block costs more than copying it. Its descriptor stands
// ahead of its position by the bytes held, so the position is kept here; with
// the length at opening it answers the end-of-file test, which comes once per
// block, without a system call.
#pragma once
#include <stdint.h>
#include <sys/types.h>

// From now on `fd`, a file just opened for reading and `length` bytes long,
// is read through the buffer; the file it served before gets back the
// position of the bytes not handed out.
void read_ahead_take(int fd, off_t length);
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
// The served file's position, and whether it lies short of the length at
// opening (at or past it the file itself must be asked, in case it grew).
off_t read_ahead_position();
bool read_ahead_short_of_length();
