/*
 * Writes the output through a host::staged_file, reporting every host failure as a refusal that
 * names the final path and the host's error. write() appends at a running offset, write_at()
 * overwrites at any offset, and commit() finishes the file.
 */
#include "pack/staged_output.h"

#include "host/translation.h"
#include "pack/maker_errors.h"

namespace quorvex::pack {

namespace {

std::string cannot_write(const std::string& path, const std::string& error) {
  return tr("cannot write '{0}': {1}", {path, error});
}

}  // namespace

staged_output::staged_output(const std::string& final_path) : final_path_(final_path) {
  host::file_status status;
  std::string error;
  // A failed status query does not stop creation; only an existing folder at the path is refused.
  if (host::status_of(final_path, &status, &error) && status.kind == host::file_kind::folder) {
    throw refusal(tr("cannot write '{0}': it is a folder", {final_path}));
  }
  if (!file_.create(final_path, &error)) throw refusal(cannot_write(final_path, error));
}

void staged_output::write(const std::vector<uint8_t>& bytes) {
  write_at(written_, bytes);
  // Advanced only after write_at succeeds, since a failure throws first.
  written_ += bytes.size();
}

void staged_output::write_at(uint64_t offset, const std::vector<uint8_t>& bytes) {
  std::string error;
  if (!file_.write_at(offset, bytes.data(), bytes.size(), &error)) throw refusal(cannot_write(final_path_, error));
}

void staged_output::commit() {
  std::string error;
  if (!file_.commit(&error)) throw refusal(cannot_write(final_path_, error));
}

}  // namespace quorvex::pack
