#include "pack/input_file.h"

#include "pack/archive_size.h"
#include "pack/refusal.h"
#include "host/translation.h"

namespace quorvex::pack {

namespace {

std::string cannot_read(const std::string& path, const std::string& error) {
  return tr("cannot read '{0}': {1}", {path, error});
}

}  // namespace

input_file::input_file(const std::string& path) {
  std::string error;
  if (!file_.open(path, &error)) throw refusal(cannot_read(path, error));
}

std::vector<uint8_t> read_input_file(const std::string& path) {
  input_file input(path);
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (;;) {
    size_t got = 0;
    std::string error;
    if (!input.file().read_at(bytes.size(), chunk, sizeof chunk, &got, &error)) throw refusal(cannot_read(path, error));
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() >= static_cast<uint64_t>(size_limit)) {
      throw refusal(tr("cannot store '{0}': it has grown to 2^31 bytes or more", {path}));
    }
  }
  return bytes;
}

}  // namespace quorvex::pack
