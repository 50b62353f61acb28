// The bytes of an entry as the parses see them: a view of some of its
// positions, which a parse moves on as it goes. An entry in memory is seen
// whole; the maker reads one from a file through a window that holds the
// reach of a match behind the parse and what it looks at ahead
// (pack/entry_window.h), so that memory stays bounded whatever the size.
#pragma once
#include <algorithm>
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

// One segment of an entry, seen as an entry of its own: from as far before
// the segment as a match reaches (positions that the finders enter and the
// parses never take) to the segment's end, where every match stops.
class segment_source final : public entry_source {
 public:
  segment_source(entry_source& entry, uint64_t start, uint64_t end)
      : entry_(entry), start_(start), base_(start - std::min<uint64_t>(start, farthest_match_distance)), end_(end) {
    view_ = {entry.view().bytes, 0, 0, end - base_};
  }
  // Where the segment's own bytes begin in this view.
  size_t first() const { return static_cast<size_t>(start_ - base_); }
  void reach(uint64_t pos, size_t ahead) override {
    uint64_t at = base_ + pos;
    entry_.reach(at, static_cast<size_t>(std::min<uint64_t>(ahead, end_ - std::min(at, end_))));
    const entry_view& whole = entry_.view();
    uint64_t first = std::max(whole.first, base_);
    view_.bytes = whole.at(first);
    view_.first = first - base_;
    view_.end = std::min(whole.end, end_) - base_;
  }
  void rewind() override {}
  size_t stride() const override { return entry_.stride(); }

 private:
  entry_source& entry_;
  uint64_t start_;
  uint64_t base_;
  uint64_t end_;
};

}  // namespace quorvex::pack
