// An entry read from a file as the parses come to it, through a window that
// holds the reach of a match behind the parse and what it looks at ahead, so
// that memory stays bounded whatever the size of the file. A file that fits
// is read once, whatever the passes over it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host_system.h"
#include "pack/encoder/encoder.h"

namespace quorvex::pack {

class entry_window final : public entry_source {
 public:
  // `capacity`: the most bytes held of an entry (entry_encoder::window_capacity).
  explicit entry_window(size_t capacity) : capacity_(capacity) {}

  // An entry of `size` bytes from the open `file`, named `path` in
  // messages. Throws refusal when the file no longer has that size.
  void open(const host::input& file, const std::string& path, uint64_t size);
  // An entry of `size` bytes at `offset` of a file of the maker's own (the
  // entry store), which changes under no one's hands.
  void open_part(const host::input& file, const std::string& name, uint64_t offset, uint64_t size);

  // Throws refusal when the file ends early, internal_fault for a reach
  // beyond the capacity.
  void reach(uint64_t pos, size_t ahead) override;
  void rewind() override;
  // What the capacity leaves beside a match's reach back and the lookahead.
  size_t stride() const override;

 private:
  void read_into(uint8_t* out, uint64_t from, size_t count);

  size_t capacity_;
  std::vector<uint8_t> buffer_;
  const host::input* file_ = nullptr;
  uint64_t offset_ = 0;  // of the entry's first byte in the file
  std::string path_;
};

}  // namespace quorvex::pack
