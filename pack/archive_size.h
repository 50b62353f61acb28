// How long the self-extracting file will be, and the limit on it: the
// extractor compares sizes and positions as signed 32-bit numbers.
#pragma once
#include <cstdint>

#include "archive/format.h"
#include "pack/container.h"

namespace quorvex::pack {

// The length of the whole file for a header and a payload of this many
// bytes: stub, header, and 2 CRC bytes for every block of up to 4096.
uint64_t archive_file_size(const header_fields& header, uint64_t payload_size);

// Throws refusal when that length reaches 2^31 bytes.
void check_archive_file_size(const header_fields& header, uint64_t payload_size);

}  // namespace quorvex::pack
