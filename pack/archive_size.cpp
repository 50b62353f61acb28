#include "pack/archive_size.h"

#include <string>

#include "pack/refusal.h"

namespace quorvex::pack {

uint64_t archive_file_size(const header_fields& header, uint64_t payload_size) {
  uint64_t header_size = 4 + header.comment.size() + 1 + header.launch_target.size() + 1 + 1 +
                         (header.protection_byte ? 2 : 0);
  uint64_t blocks = (payload_size + block_data_size - 1) / block_data_size;
  return stub_size + header_size + payload_size + 2 * blocks;
}

void check_archive_file_size(const header_fields& header, uint64_t payload_size) {
  uint64_t size = archive_file_size(header, payload_size);
  if (size >= file_size_limit) {
    throw refusal("the self-extracting file would have " + std::to_string(size) +
                  " bytes; it must stay below 2^31 (2147483648)");
  }
}

}  // namespace quorvex::pack
