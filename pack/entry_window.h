// The bytes of an entry as the parses see them. An entry given in memory is
// seen whole; one read from a file is read as the parses come to it, through
// a window that holds the reach of a match behind the parse and what it looks
// at ahead, so that memory stays bounded whatever the size of the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host_system.h"

namespace quorvex::pack {

// Positions `first` to `end` of an entry of `size` bytes, at `bytes`.
struct entry_view {
  const uint8_t* bytes = nullptr;
  uint64_t first = 0;
  uint64_t end = 0;
  uint64_t size = 0;

  const uint8_t* at(uint64_t pos) const { return bytes + (pos - first); }
};

class entry_window {
 public:
  // `capacity`: the most bytes held of an entry read from a file; a file
  // that fits is read once, whatever the passes over it.
  explicit entry_window(size_t capacity) : capacity_(capacity) {}
  entry_window(const entry_window&) = delete;
  entry_window& operator=(const entry_window&) = delete;

  // An entry in memory, seen whole.
  void open(const uint8_t* data, size_t size);
  // An entry of `size` bytes from the open `file`, named `path` in
  // messages. Throws refusal when the file no longer has that size.
  void open(const host::input& file, const std::string& path, uint64_t size);

  // Makes positions from a match's reach before `pos` up to `ahead` bytes
  // after it visible (as many as the entry has); the view may move. Throws
  // refusal when the file ends early.
  void reach(uint64_t pos, size_t ahead);
  // For another pass from the start.
  void rewind();

  const entry_view& view() const { return view_; }
  // The most positions a pass can take at once with reach(pos, stride() +
  // parse_lookahead): all of an entry in memory, else what the capacity
  // leaves beside a match's reach back and the lookahead.
  size_t stride() const;

 private:
  void read_into(uint8_t* out, uint64_t from, size_t count);

  size_t capacity_;
  entry_view view_;
  std::vector<uint8_t> buffer_;
  const host::input* file_ = nullptr;  // none: the entry is in memory
  std::string path_;
};

}  // namespace quorvex::pack
