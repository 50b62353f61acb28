// What the maker tells while it works. It prints nothing itself: the tool
// shows these on the terminal (the verbose lines, the warnings, the progress
// bar), a test records them. Every event has a default that ignores it.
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
  // `entry` goes in next: a folder's record, or a file to read and code.
  virtual void entry_starts(const tree_entry&) {}
  // The file that started last is in: `bytes` read and coded.
  virtual void file_packed(uint64_t /*bytes*/) {}
  // Every entry is in; the output is written next.
  virtual void entries_packed() {}
};

}  // namespace quorvex::pack
