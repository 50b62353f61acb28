// The signature check of archive/signature.h: the program's own PE header,
// read through the file layer, against the bytes after total_size.
#include "archive/signature.h"

#include "archive/archive.h"
#include "platform/failure_exits.h"

namespace {

// Where the PE header begins is written at this offset of the DOS header.
constexpr int32_t pe_offset_field = 0x3C;
constexpr uint32_t pe_mark = 0x00004550;  // "PE\0\0"
// From the mark: the COFF header, then the optional header.
constexpr int32_t optional_header = 4 + 20;
constexpr int32_t optional_header_size_field = 4 + 16;
// The optional header of a 32-bit program (the stub) and of a 64-bit one
// (its twin): its magic, and where its data directories begin, right after
// their count. A directory is 8 bytes; the security directory's are a file
// offset and a size.
constexpr uint16_t pe32_magic = 0x10B, pe32_plus_magic = 0x20B;
constexpr int32_t pe32_directories = 96, pe32_plus_directories = 112;
constexpr uint32_t security_directory = 4;
constexpr int32_t directories_read = 5 * 8;
// The bytes read from the mark on: enough for either optional header.
constexpr int32_t header_read = optional_header + pe32_plus_directories + directories_read;
constexpr uint32_t table_alignment = 8;

uint32_t u16_at(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t u32_at(const uint8_t* p) { return u16_at(p) | u16_at(p + 2) << 16; }

void read_at(archive_reader* reader, int32_t offset, void* buffer, int32_t count) {
  platform_files->seek(&reader->archive_file, offset);
  platform_files->read_exact(&reader->archive_file, buffer, count);
  if (platform_files->io_result() != 0) report_read_failure();
}

}  // namespace

bool only_signature_follows(archive_reader* reader, int64_t file_length) {
  const int32_t total_size = reader->total_size;
  // total_size must lie behind the program image (not negative either), so
  // that everything below is positive and nothing can overflow.
  if (total_size <= stub_size) return false;
  uint8_t field[4];
  read_at(reader, pe_offset_field, field, sizeof field);
  uint32_t pe_header = u32_at(field);
  if (pe_header > static_cast<uint32_t>(stub_size - header_read)) return false;
  uint8_t header[header_read];
  read_at(reader, static_cast<int32_t>(pe_header), header, header_read);
  if (u32_at(header) != pe_mark) return false;

  uint32_t magic = u16_at(header + optional_header);
  int32_t directories = magic == pe32_magic ? pe32_directories : magic == pe32_plus_magic ? pe32_plus_directories : 0;
  if (directories == 0) return false;
  // The directory must be one the header has, inside the optional header.
  if (u32_at(header + optional_header + directories - 4) <= security_directory) return false;
  if (u16_at(header + optional_header_size_field) < static_cast<uint32_t>(directories + directories_read)) return false;
  const uint8_t* security = header + optional_header + directories + 8 * security_directory;
  uint32_t table = u32_at(security);
  uint32_t table_size = u32_at(security + 4);

  uint32_t recorded_end = static_cast<uint32_t>(total_size);
  if (table != ((recorded_end + table_alignment - 1) & ~(table_alignment - 1))) return false;
  // In 64 bits: a file of 4 GiB or more is never taken for a shorter one.
  if (table >= file_length || table_size != file_length - table) return false;
  uint8_t padding[table_alignment] = {};
  read_at(reader, total_size, padding, static_cast<int32_t>(table - recorded_end));
  if (u32_at(padding) | u32_at(padding + 4)) return false;
  // The header goes on right behind total_size.
  platform_files->seek(&reader->archive_file, stub_size + total_size_bytes);
  if (platform_files->io_result() != 0) report_read_failure();
  return true;
}
