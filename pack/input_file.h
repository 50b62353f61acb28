// Reading a file that goes into the self-extracting file: an input or the stub.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/host_system.h"

namespace quorvex::pack {

// The whole of the file. Throws refusal when it cannot be read, or when it
// has grown to 2^31 bytes (the extractor compares sizes as signed 32-bit
// numbers).
std::vector<uint8_t> read_input_file(const std::string& path);

// An input file open for reading, closed when the object goes away.
class input_file {
 public:
  // Throws refusal when the file cannot be opened.
  explicit input_file(const std::string& path);
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;

  const host::input& file() const { return file_; }

 private:
  host::input file_;
};

}  // namespace quorvex::pack
