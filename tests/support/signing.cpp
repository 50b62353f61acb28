/*
 * Builds a minimal PE image to serve as a stub, appends a certificate table and points the
 * security directory at it, and signs files with openssl and osslsigncode through the shell.
 * pe_stub_image writes only the headers the layout needs into a patterned buffer. append_signature
 * reports where it put each field in a signed_layout. The u16 and u32 helpers are little-endian
 * and use at(), so out-of-range offsets throw.
 */
#include "support/signing.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

constexpr size_t image_size = 25600;
constexpr size_t pe_header = 0x80;
// The optional header follows the 4-byte signature and the 20-byte file header.
constexpr size_t optional_header = pe_header + 24;

// Data directories start 96 bytes into a PE32 optional header and 112 into PE32+, whose earlier
// fields are wider.
size_t directories_of(uint16_t magic) { return optional_header + (magic == pe32_plus_magic ? 112 : 96); }

std::string quoted(const std::filesystem::path& path) {
  std::string out = "'";
  // Single-quotes for the shell; an inner quote closes, is escaped and reopens, so a'b becomes
  // 'a'\''b'.
  for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command; "" when it succeeded, else its output.
std::string run(const std::string& command, const std::filesystem::path& log) {
  int status = std::system((command + " >" + quoted(log) + " 2>&1").c_str());
  if (status == 0) return "";
  std::ifstream in(log);
  return command + ":\n" + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

uint32_t get_u32(const std::vector<uint8_t>& bytes, size_t at) {
  // The top byte is widened first, since a byte of 0x80 or more shifted by 24 as an int would
  // overflow.
  return bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16 | static_cast<uint32_t>(bytes.at(at + 3)) << 24;
}

void put_u32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

void put_u16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
  bytes.at(at) = static_cast<uint8_t>(value);
  bytes.at(at + 1) = static_cast<uint8_t>(value >> 8);
}

std::vector<uint8_t> pe_stub_image(uint16_t magic) {
  std::vector<uint8_t> image(image_size);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
  image[0] = 'M';
  image[1] = 'Z';
  put_u32(image, 0x3C, pe_header);
  const size_t directories = directories_of(magic);
  // The directories plus 16 entries of 8 bytes: 224 bytes for PE32, 240 for PE32+.
  const size_t optional_size = directories - optional_header + 16 * 8;
  // Header bytes start zeroed so only the fields written below are nonzero; the rest keep the
  // pattern.
  std::fill(image.begin() + pe_header, image.begin() + static_cast<long>(optional_header + optional_size), 0);
  put_u32(image, pe_header, 0x00004550);                                  // "PE\0\0"
  put_u16(image, pe_header + 4, magic == pe32_plus_magic ? 0x8664 : 0x14C);  // machine
  put_u16(image, pe_header + 20, static_cast<uint16_t>(optional_size));
  put_u16(image, pe_header + 22, 0x0102);  // executable, 32-bit words
  put_u16(image, optional_header, magic);
  put_u32(image, optional_header + 60, 0x200);  // size of the headers
  put_u32(image, directories - 4, 16);
  return image;
}

signed_layout append_signature(std::vector<uint8_t>& file, uint32_t table_size) {
  signed_layout at;
  at.magic = optional_header;
  const uint16_t magic = static_cast<uint16_t>(file.at(at.magic) | file.at(at.magic + 1) << 8);
  at.total_size = file.size();
  // The table starts at the next multiple of 8: a 25601-byte file is padded to 25608.
  at.table = (file.size() + 7) / 8 * 8;
  // The fifth directory entry, the certificate table.
  at.security_entry = directories_of(magic) + 4 * 8;
  at.directory_count = directories_of(magic) - 4;
  at.optional_size = pe_header + 20;
  file.resize(at.table, 0);
  // A WIN_CERTIFICATE: its length, revision 2.0, PKCS#7 signed data, then
  // bytes that stand for the signature.
  std::vector<uint8_t> table(table_size, 0xA5);
  // Below 8 bytes there is no room for the header, and the table is filler only.
  if (table_size >= 8) {
    put_u32(table, 0, table_size);
    put_u16(table, 4, 0x0200);
    put_u16(table, 6, 0x0002);
  }
  file.insert(file.end(), table.begin(), table.end());
  put_u32(file, at.security_entry, static_cast<uint32_t>(at.table));
  put_u32(file, at.security_entry + 4, table_size);
  return at;
}

std::string sign_with_osslsigncode(const std::filesystem::path& in, const std::filesystem::path& out,
                                   const std::filesystem::path& work) {
  const std::filesystem::path key = work / "key.pem", cert = work / "cert.pem", log = work / "signing.log";
  std::string failed;
  // The key and certificate are made once per work folder and reused while cert.pem exists.
  if (!std::filesystem::exists(cert)) {
    failed = run("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + quoted(key) + " -out " + quoted(cert) +
                     " -days 30 -subj /CN=test",
                 log);
    if (!failed.empty()) return failed;
  }
  return run("osslsigncode sign -certs " + quoted(cert) + " -key " + quoted(key) + " -n demo -in " + quoted(in) +
                 " -out " + quoted(out),
             log);
}
