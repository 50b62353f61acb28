// The output file, written under a temporary name next to its place and
// renamed into place only when complete: a refusal, a failure or an
// interrupt leaves no output behind.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pack/tree_walk.h"

namespace quorvex::pack {

class staged_output {
 public:
  // Creates the temporary file; throws refusal when it cannot. It goes away
  // with the object unless committed.
  explicit staged_output(const std::string& final_path);
  staged_output(const staged_output&) = delete;
  staged_output& operator=(const staged_output&) = delete;

  file_identity identity() const { return file_.identity(); }
  // Appends `bytes`.
  void write(const std::vector<uint8_t>& bytes);
  // Writes `bytes` over what stands at `offset` (for a header whose fields
  // are known at the end).
  void write_at(uint64_t offset, const std::vector<uint8_t>& bytes);
  // Flushes the file to disk and renames it into place.
  void commit();

 private:
  std::string final_path_;
  host::staged_file file_;
  uint64_t written_ = 0;  // where write() appends
};

}  // namespace quorvex::pack
