// Writing the payload of the block stream: entry records back to back, each
// file's coded data right behind its record, in the layout of
// archive/format.h.
//
// Names are code page 932 bytes with backslash separators, as the extractor
// takes them. The writer is no safety layer: it writes what it is given, so
// that tests can build hostile archives with it; the maker checks the names of
// the trees it packs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pack/encoder/encoder.h"

namespace quorvex::pack {

// Windows FILETIMEs: 100-nanosecond intervals since 1601-01-01 UTC.
struct file_times {
  uint64_t creation = 0;
  uint64_t last_access = 0;
  uint64_t last_write = 0;
};

class payload_writer {
 public:
  explicit payload_writer(level effort = level::normal) : effort_(effort) {}

  // A folder. `name` is its path without the final "\."; "" is the
  // destination folder itself (written as "."). A name that already ends in
  // "\." or is "." is taken as it stands.
  void add_folder(const std::string& name);
  // A file whose data is coded here, in memory.
  void add_file(const std::string& name, const file_times& times, const uint8_t* data, size_t size);
  void add_file(const std::string& name, const file_times& times, const std::vector<uint8_t>& data) {
    add_file(name, times, data.data(), data.size());
  }
  // A file whose coded data is given as it stands (hand-made streams).
  void add_coded_file(const std::string& name, const file_times& times, uint32_t expanded_size,
                      const std::vector<uint8_t>& coded);
  // A file's record alone; its coded data follows it.
  void add_file_record(const std::string& name, const file_times& times, uint32_t expanded_size);

  // The pieces, for fixtures that need a record exactly so.
  // The name in its shorter form (see name_record).
  void add_name(const std::string& name);
  // The name in the prefix form with this count byte, whatever it takes.
  void add_prefix_name(uint8_t count, const std::string& rest);
  void add_file_fields(const file_times& times, uint32_t expanded_size);
  void add_bytes(const std::vector<uint8_t>& bytes);

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // The bytes so far; the writer goes on from none.
  std::vector<uint8_t> take() {
    std::vector<uint8_t> taken;
    taken.swap(bytes_);
    return taken;
  }
  // The name of the last record, as the extractor will have resolved it.
  const std::string& previous_name() const { return previous_; }

 private:
  level effort_;
  std::vector<uint8_t> bytes_;
  std::string previous_;
};

// The bytes of a name record after `previous`: the prefix form wherever it is
// shorter than the plain form, else the plain form. A name that begins with
// 0x2A has no plain form: it takes the prefix form, which needs an empty or
// one-byte previous name that it begins with, or at least two bytes in common
// with the previous name. Throws internal_fault for such a name that cannot
// be written, and for a name holding a zero byte. ('*' cannot occur in
// a Windows file name, so real trees never need it.)
std::vector<uint8_t> name_record(const std::string& previous, const std::string& name);

// True when the extractor takes a record of this name for a folder.
bool names_folder(const std::string& name);

}  // namespace quorvex::pack
