// How long the self-extracting file will be, and the one limit on sizes: the
// extractor compares sizes and positions as signed 32-bit numbers, so the
// whole file, and with it every file it holds, stays below 2^31 bytes
// (size_limit, archive/format.h).
#pragma once
#include <cstdint>
#include <string>

#include "archive/format.h"
#include "pack/container.h"

namespace quorvex::pack {

// The length of the whole file for a header and a payload of this many
// bytes: stub, header, and 2 CRC bytes for every block of up to 4096.
uint64_t archive_file_size(const header_fields& header, uint64_t payload_size);

// Throws refusal when `size` bytes reach the limit: `what` is "the
// self-extracting file" or a file's path, in quotes.
void check_size_limit(const std::string& what, uint64_t size);

// Throws refusal when the file's length reaches the limit.
void check_archive_file_size(const header_fields& header, uint64_t payload_size);

}  // namespace quorvex::pack
