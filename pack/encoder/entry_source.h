// The bytes of an entry as the parses see them: a view of some of its
// positions, which a parse moves on as it goes. An entry in memory is seen
// whole; the maker reads one from a file through a window that holds the
// reach of a match behind the parse and what it looks at ahead
// (pack/entry_window.h), so that memory stays bounded whatever the size.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pack/encoder/lz_token.h"

namespace quorvex::pack {

// Positions `first` to `end` of an entry of `size` bytes, at `bytes`.
struct entry_view {
  const uint8_t* bytes = nullptr;
  uint64_t first = 0;
  uint64_t end = 0;
  uint64_t size = 0;

  const uint8_t* at(uint64_t pos) const { return bytes + (pos - first); }
};

class entry_source {
 public:
  entry_source(const entry_source&) = delete;
  entry_source& operator=(const entry_source&) = delete;
  virtual ~entry_source() = default;

  // What the parses read; it stays where it is while its fields change.
  const entry_view& view() const { return view_; }
  // Makes positions from a match's reach before `pos` up to `ahead` bytes
  // after it visible (as many as the entry has); the view may move.
  virtual void reach(uint64_t pos, size_t ahead) = 0;
  // For another pass from the start.
  virtual void rewind() = 0;
  // The most positions a pass can take at once with reach(pos, stride() +
  // parse_lookahead).
  virtual size_t stride() const = 0;

 protected:
  entry_source() = default;
  entry_view view_;
};

// An entry in memory: every position visible from the start.
class memory_entry final : public entry_source {
 public:
  memory_entry(const uint8_t* data, size_t size) { view_ = {data, 0, size, size}; }
  void reach(uint64_t, size_t) override {}
  void rewind() override {}
  size_t stride() const override { return static_cast<size_t>(view_.size); }
};

}  // namespace quorvex::pack
