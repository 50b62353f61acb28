/*
 * Opens an input file, refusing with a translated message when it cannot be opened or read, and
 * reads its first bytes in fixed chunks.
 */
#include "pack/input_file.h"

#include "host/translation.h"
#include "pack/archive_size.h"
#include "pack/maker_errors.h"
#include <algorithm>

namespace quorvex::pack {

std::string cannot_read(const std::string& path, const std::string& error) {
  return tr("cannot read '{0}': {1}", {path, error});
}

input_file::input_file(const std::string& path) : path_(path) {
  std::string error;
  if (!file_.open(path, &error)) throw refusal(cannot_read(path, error));
}

std::vector<uint8_t> input_file::read_up_to(size_t most) const {
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  while (bytes.size() < most) {
    size_t got = 0;
    std::string error;
    if (!file_.read_at(bytes.size(), chunk, std::min(sizeof chunk, most - bytes.size()), &got, &error)) {
      throw refusal(cannot_read(path_, error));
    }
    // A read of nothing means the end of the file, so the result may be shorter than `most`.
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return bytes;
}

}  // namespace quorvex::pack
