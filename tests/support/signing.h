// Program files as Authenticode signing leaves them: made by hand for the
// edge cases, and signed for real with osslsigncode.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

constexpr uint16_t pe32_magic = 0x10B;       // the stub
constexpr uint16_t pe32_plus_magic = 0x20B;  // its 64-bit twin

// A stand-in program image of 25600 bytes with a PE header that signing
// tools accept: `magic`, 16 data directories, no sections.
std::vector<uint8_t> pe_stub_image(uint16_t magic = pe32_magic);

// Where the fields that signing touches lie in such a file.
struct signed_layout {
  size_t total_size;       // the file as packed
  size_t table;            // the certificate table: after the zero padding
  size_t security_entry;   // the directory entry: the table's offset, then its size
  size_t directory_count;  // NumberOfRvaAndSizes
  size_t optional_size;    // SizeOfOptionalHeader
  size_t magic;            // the optional header's magic
};

// Does what signing does to `file` (made from pe_stub_image): zero bytes up
// to a multiple of 8, a certificate table of `table_size` bytes, and the
// security directory pointing at the table.
signed_layout append_signature(std::vector<uint8_t>& file, uint32_t table_size = 1480);

uint32_t get_u32(const std::vector<uint8_t>& bytes, size_t at);
void put_u32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
void put_u16(std::vector<uint8_t>& bytes, size_t at, uint16_t value);

// Signs `in` into `out` with osslsigncode and a certificate that openssl
// makes in `work`. Returns "" on success, else what the tools said.
std::string sign_with_osslsigncode(const std::filesystem::path& in, const std::filesystem::path& out,
                                   const std::filesystem::path& work);
