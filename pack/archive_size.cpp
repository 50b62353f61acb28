/*
 * Works out how long the self-extracting file will be and refuses any size that reaches the limit.
 * check_archive_file_size passes archive_file_size's total to check_size_limit, under the name of
 * the whole file.
 */
#include "pack/archive_size.h"

#include <string>

#include "host/translation.h"
#include "pack/maker_errors.h"

namespace quorvex::pack {

uint64_t archive_file_size(const header_fields& header, uint64_t payload_size) {
  // The header's length depends on the lengths of the comment and the launch target, and on
  // whether the protection byte is nonzero.
  return static_cast<uint64_t>(stub_size +
                               header_size(static_cast<int64_t>(header.comment.size()),
                                           static_cast<int64_t>(header.launch_target.size()), header.protection_byte != 0) +
                               block_stream_size(static_cast<int64_t>(payload_size)));
}

void check_size_limit(const std::string& what, uint64_t size) {
  const uint64_t limit = static_cast<uint64_t>(size_limit);
  // A size equal to the limit is refused too, so the largest size accepted is the limit minus one.
  if (size >= limit) {
    throw refusal(tr("{0} reaches {1} bytes; sizes must stay below 2^31 ({2}), as the extractor reads them as signed "
                     "32-bit numbers",
                     {what, std::to_string(size), std::to_string(limit)}));
  }
}

void check_archive_file_size(const header_fields& header, uint64_t payload_size) {
  check_size_limit(tr("the self-extracting file"), archive_file_size(header, payload_size));
}

}  // namespace quorvex::pack
