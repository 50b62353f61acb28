// The maker: files and folders in, a complete self-extracting file out (the
// stub, exactly 25600 bytes, followed by the archive).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pack/encoder/encoder.h"
#include "pack/maker_observer.h"
#include "pack/tree_walk.h"

namespace quorvex::pack {

struct maker_options {
  std::string output;
  std::vector<pack_input> inputs;
  std::string stub;                          // "": the built stub (see find_stub)
  std::string comment;                       // UTF-8
  std::string launch;                        // UTF-8, '/' or '\' between folders; "": none
  std::optional<std::string> password;       // UTF-8
  std::optional<int> protection_byte;        // 1 to 255; 1 when not given
  level effort = level::normal;
  std::optional<uint64_t> fixed_time;        // FILETIME of every entry's three times
  std::vector<std::string> excludes;
  int jobs = 1;                              // threads that code files at once; 0: none, the
                                             // maker's own codes each file (coding_pool)
};

struct maker_result {
  size_t folders = 0;
  size_t files = 0;
  uint64_t bytes_in = 0;
  uint64_t bytes_out = 0;
};

// Makes options.output, telling `observer` how it goes. Throws refusal for
// everything that would not make an archive that extracts as packed, and
// internal_fault for a broken rule of the maker's own (pack/maker_errors.h);
// either leaves no output file. The output is the same whatever
// options.jobs is.
maker_result make_self_extractor(const maker_options& options, maker_observer& observer);

}  // namespace quorvex::pack
