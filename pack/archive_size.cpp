#include "pack/archive_size.h"

#include <string>

#include "pack/refusal.h"
#include "host/translation.h"

namespace quorvex::pack {

uint64_t archive_file_size(const header_fields& header, uint64_t payload_size) {
  return static_cast<uint64_t>(stub_size +
                               header_size(static_cast<int64_t>(header.comment.size()),
                                           static_cast<int64_t>(header.launch_target.size()), header.protection_byte != 0) +
                               block_stream_size(static_cast<int64_t>(payload_size)));
}

void check_archive_file_size(const header_fields& header, uint64_t payload_size) {
  uint64_t size = archive_file_size(header, payload_size);
  if (size >= static_cast<uint64_t>(size_limit)) {
    throw refusal(tr("the self-extracting file would have {0} bytes; it must stay below 2^31 (2147483648)",
                     {std::to_string(size)}));
  }
}

}  // namespace quorvex::pack
