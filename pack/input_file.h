// Reading a file that goes into the self-extracting file: an input or the stub.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host_system.h"

namespace quorvex::pack {

// The refusal's text for a file or folder that cannot be read.
std::string cannot_read(const std::string& path, const std::string& error);

// An input file open for reading, closed when the object goes away.
class input_file {
 public:
  // Throws refusal when the file cannot be opened.
  explicit input_file(const std::string& path);
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;

  const host::input& file() const { return file_; }
  // The file from its start, up to `most` bytes (fewer at its end). Throws
  // refusal when it cannot be read.
  std::vector<uint8_t> read_up_to(size_t most) const;

 private:
  std::string path_;
  host::input file_;
};

}  // namespace quorvex::pack
