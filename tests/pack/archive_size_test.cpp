/*
 * Checks that archive_file_size predicts the exact length of the file make_archive_file writes,
 * and that check_archive_file_size throws refusal once that predicted length reaches 2^31. Both
 * tests run over a default header and one with every optional field set, so any field that
 * lengthens the file must be counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/archive_size.h"
#include "pack/maker_errors.h"
#include "support/pack_fixtures.h"

namespace {

using namespace quorvex::pack;

std::vector<header_fields> headers() {
  header_fields plain;
  header_fields full;
  full.comment = "comment\r\nlines";
  full.launch_target = "dir\\readme.txt";
  full.protection_byte = 1;
  full.password = "pw";
  return {plain, full};
}

TEST(PackArchiveSize, IsTheLengthOfTheFileTheContainerWrites) {
  const std::vector<uint8_t> stub(stub_size, 0x4D);
  for (const header_fields& header : headers()) {
    // The sizes sit one below, at and one above multiples of 4096, so any rounding in the layout
    // would show as a mismatch.
    for (size_t payload_size : {1u, 4095u, 4096u, 4097u, 8192u, 8193u, 10000u}) {
      std::vector<uint8_t> payload(payload_size, 0x61);
      EXPECT_EQ(archive_file_size(header, payload_size), make_archive_file(stub, header, payload).size())
          << payload_size;
    }
  }
}

TEST(PackArchiveSize, FilesOf2To31BytesOrMoreAreRefused) {
  const uint64_t limit = uint64_t{1} << 31;
  for (const header_fields& header : headers()) {
    // The largest payload whose file stays below the limit.
    uint64_t low = 0, high = limit;
    // The search keeps the file size for low under the limit and for high at or above it. It stops
    // when they are one apart, so low is the largest payload accepted. This relies on the size
    // never shrinking as the payload grows.
    while (high - low > 1) {
      uint64_t middle = (low + high) / 2;
      (archive_file_size(header, middle) < limit ? low : high) = middle;
    }
    EXPECT_NO_THROW(check_archive_file_size(header, low));
    EXPECT_THROW(check_archive_file_size(header, low + 1), refusal);
    // Ties the refusal to the size reaching the limit rather than to some other bound.
    EXPECT_GE(archive_file_size(header, low + 1), limit);
  }
}

}  // namespace
