// What the maker tells while it works. It prints nothing itself: the tool
// shows these on the terminal (the verbose lines, the warnings, the progress
// bar), a test records them. Every event has a default that ignores it. All
// come from the thread that called the maker.
#pragma once
#include <cstdint>
#include <string>

#include "pack/stub_image.h"
#include "pack/tree_walk.h"

namespace quorvex::pack {

class maker_observer {
 public:
  virtual ~maker_observer() = default;

  // The stub that goes in front, its image read.
  virtual void stub_chosen(const stub_choice&) {}
  // Something left out, or packed so that it may not extract as hoped;
  // packing goes on.
  virtual void warning(const std::string&) {}
  // The inputs are walked: the files to read hold `total_bytes`.
  virtual void packing_starts(uint64_t /*total_bytes*/) {}
  // `entry` goes into the archive next: a folder's record, or a file's
  // record and coded data.
  virtual void entry_starts(const tree_entry&) {}
  // Of all the files, `bytes` are coded so far: they are coded several at
  // a time, ahead of the entry that goes in. Never decreases; ends at the
  // total.
  virtual void bytes_coded(uint64_t /*bytes*/) {}
  // Every entry is in; the output is finished next.
  virtual void entries_packed() {}
};

}  // namespace quorvex::pack
