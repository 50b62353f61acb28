// Signed program files: what Authenticode signing appends after total_size
// leaves the archive as it was made; anything else after it keeps the size
// rule and its messages.
#include <gtest/gtest.h>

#include <functional>

#include "archive/archive.h"
#include "support/archive_fixture.h"
#include "support/cp932.h"
#include "support/scripted_front.h"
#include "support/signing.h"
#include "support/temp_dir.h"

using quorvex::pack::header_fields;

namespace {

// The archive each test opens, as the stub keeps its own.
archive_reader reader;

// The three ends open_file tells apart. The archive opened with no message, or exactly one message
// said the file is larger or smaller than the length it records.
enum class outcome { opened, larger, smaller };

// Turns the outcome into a word, so a failed EXPECT_EQ shows "larger" against "opened" and not two
// enum values.
const char* name_of(outcome o) { return o == outcome::opened ? "opened" : o == outcome::larger ? "larger" : "smaller"; }

// A file packed on a PE image whose length leaves `residue` mod 8; the
// comment's length sets it.
std::vector<uint8_t> packed_file(uint16_t magic, size_t residue, std::string* comment,
                                 const std::vector<uint8_t>& payload = {1, 2, 3}) {
  // Lengthens the comment one '+' at a time, up to eight times, and returns the first packed file
  // whose length leaves the asked residue mod 8.
  for (size_t n = 0; n < 8; ++n) {
    header_fields header;
    header.comment = "comment" + std::string(n, '+');
    std::vector<uint8_t> file = quorvex::pack::make_archive_file(pe_stub_image(magic), header, payload);
    *comment = header.comment;
    if (file.size() % 8 == residue) return file;
  }
  // Only reached when none of the eight comment lengths gave the residue. The case is marked
  // failed and an empty file goes back.
  ADD_FAILURE() << "no comment length gives residue " << residue;
  return {};
}

// What one open showed. The comment stays empty unless the header reader ran, and the table test
// checks that for every case that does not open.
struct opening {
  outcome result;
  std::string comment;  // what the header reader showed
};

// Writes the bytes to a fresh temp file and opens it under run_until_exit. An exit code of -1 is
// the open returning without the stub exiting, which must show no message. Any other end must be
// exit code 0 with exactly one message.
opening open_file(const std::vector<uint8_t>& bytes) {
  use_scripted_front();
  temp_dir dir;
  write_file(dir / "signed.exe", bytes);
  std::string path = logic_path(dir / "signed.exe");
  int exit_code = run_until_exit([&] { EXPECT_FALSE(open_archive(&reader, path.c_str())); });
  // Closes the archive file after every case, whatever the outcome, because the same global reader
  // is opened again by the next case.
  platform_files->close(&reader.archive_file);
  platform_files->io_result();
  // Starts as opened with the comment the scripted front saw, and is changed below only when a
  // message came.
  opening o{outcome::opened, scripted.comment};
  if (exit_code == -1) {
    EXPECT_TRUE(scripted.messages.empty());
    return o;
  }
  EXPECT_EQ(exit_code, 0);
  if (scripted.messages.size() != 1) {
    ADD_FAILURE() << scripted.messages.size() << " messages";
    return o;
  }
  // Any id other than message_smaller counts as larger here. The next line still fails the case if
  // that id was neither of the two.
  o.result = scripted.messages[0].id == message_smaller ? outcome::smaller : outcome::larger;
  EXPECT_TRUE(scripted.messages[0].id == message_smaller || scripted.messages[0].id == message_larger);
  return o;
}

// The change for cases that leave the signed file exactly as append_signature made it.
void keep(std::vector<uint8_t>&, const signed_layout&) {}

struct signing_case {
  const char* what;
  uint16_t magic;
  // E.g. residue 7 gives 1 byte of padding, 1 gives 7, and 0 gives (8 - 0) % 8 = 0.
  size_t residue;  // of the packed length, mod 8: 8 - residue bytes of padding
  std::function<void(std::vector<uint8_t>&, const signed_layout&)> change;
  outcome expected;
};

// Every case packs, signs, applies one change and opens. Only the untouched layouts open; each
// change must fall back to the plain size rule.
TEST(SignedArchive, OnlyExactlyWhatSigningAppendsIsTakenForTheRecordedLength) {
  const signing_case cases[] = {
      {"PE32, no padding needed", pe32_magic, 0, keep, outcome::opened},
      {"PE32, one zero byte of padding", pe32_magic, 7, keep, outcome::opened},
      {"PE32, seven zero bytes of padding", pe32_magic, 1, keep, outcome::opened},
      {"PE32+ (the 64-bit twin), three bytes of padding", pe32_plus_magic, 5, keep, outcome::opened},
      {"PE32+, no padding", pe32_plus_magic, 0, keep, outcome::opened},
      {"a byte after the table", pe32_magic, 3,
       [](std::vector<uint8_t>& f, const signed_layout&) { f.push_back(0); }, outcome::larger},
      {"a table that ends a byte before the file", pe32_magic, 3,
       [](std::vector<uint8_t>& f, const signed_layout& at) {
         // The security directory entry holds the table's file offset at +0 and its size at +4, as
         // in the PE format. One byte less leaves the file's last byte outside the table.
         put_u32(f, at.security_entry + 4, get_u32(f, at.security_entry + 4) - 1);
       },
       outcome::larger},
      {"a table said to run a byte past the file", pe32_magic, 3,
       [](std::vector<uint8_t>& f, const signed_layout& at) {
         // A size one byte larger makes the table end one byte past the file.
         put_u32(f, at.security_entry + 4, get_u32(f, at.security_entry + 4) + 1);
       },
       outcome::larger},
      {"a nonzero padding byte", pe32_magic, 3,
       [](std::vector<uint8_t>& f, const signed_layout& at) { f[at.table - 1] = 0x01; }, outcome::larger},
      {"the table right at total_size, not on the 8-byte boundary", pe32_magic, 3,
       [](std::vector<uint8_t>& f, const signed_layout& at) {
         // Drops the padding so the table starts at total_size itself. With residue 3 that offset
         // is not a multiple of 8, and the entry is pointed at it.
         f.erase(f.begin() + static_cast<long>(at.total_size), f.begin() + static_cast<long>(at.table));
         put_u32(f, at.security_entry, static_cast<uint32_t>(at.total_size));
       },
       outcome::larger},
      {"eight more zero bytes before the table", pe32_magic, 0,
       [](std::vector<uint8_t>& f, const signed_layout& at) {
         // Eight zeros make the padding longer than alignment needs. The offset follows the table,
         // so only the padding length is wrong.
         f.insert(f.begin() + static_cast<long>(at.table), 8, 0);
         put_u32(f, at.security_entry, static_cast<uint32_t>(at.table + 8));
       },
       outcome::larger},
      {"a directory that points into the archive", pe32_magic, 0,
       [](std::vector<uint8_t>& f, const signed_layout& at) {
         // With residue 0 there is no padding, so table - 8 lies in the archive's last eight
         // bytes. The size grows by 8 so the table still ends at the file's end.
         put_u32(f, at.security_entry, static_cast<uint32_t>(at.table - 8));
         put_u32(f, at.security_entry + 4, static_cast<uint32_t>(f.size() - at.table + 8));
       },
       outcome::larger},
      {"only padding, an empty table", pe32_magic, 3,
       [](std::vector<uint8_t>& f, const signed_layout& at) {
         // Cuts the file where the table began and records a size of 0, so only the padding
         // follows total_size.
         f.resize(at.table);
         put_u32(f, at.security_entry + 4, 0);
       },
       outcome::larger},
      {"a header with four directories, none for security", pe32_magic, 3,
       [](std::vector<uint8_t>& f, const signed_layout& at) { put_u32(f, at.directory_count, 4); }, outcome::larger},
      {"an optional header too short to hold the directory", pe32_magic, 3,
       [](std::vector<uint8_t>& f, const signed_layout& at) { put_u16(f, at.optional_size, 96 + 4 * 8); },
       outcome::larger},
      {"an optional header of another kind", pe32_magic, 3,
       [](std::vector<uint8_t>& f, const signed_layout& at) { put_u16(f, at.magic, 0x107); }, outcome::larger},
      {"a PE32 header read as PE32+ finds no directory there", pe32_magic, 3,
       [](std::vector<uint8_t>& f, const signed_layout& at) { put_u16(f, at.magic, pe32_plus_magic); },
       outcome::larger},
      {"no PE mark", pe32_magic, 3, [](std::vector<uint8_t>& f, const signed_layout&) { f[0x80] = 'N'; },
       outcome::larger},
      {"a PE header that would run past the program image", pe32_magic, 3,
       [](std::vector<uint8_t>& f, const signed_layout&) { put_u32(f, 0x3C, 25600 - 175); }, outcome::larger},
      {"a PE header offset far beyond the file", pe32_magic, 3,
       [](std::vector<uint8_t>& f, const signed_layout&) { put_u32(f, 0x3C, 0xFFFFFFF0u); }, outcome::larger},
      {"a recorded size of 2 GiB or more", pe32_magic, 0,
       [](std::vector<uint8_t>& f, const signed_layout&) { put_u32(f, 25600, 0x80000000u); }, outcome::larger},
      {"a recorded size within the program image", pe32_magic, 0,
       [](std::vector<uint8_t>& f, const signed_layout&) { put_u32(f, 25600, 25600); }, outcome::larger},
      {"a recorded size beyond the signed file", pe32_magic, 0,
       [](std::vector<uint8_t>& f, const signed_layout&) {
         // One past the file's length is a recorded size the file cannot reach, the one case that
         // reports smaller.
         put_u32(f, 25600, static_cast<uint32_t>(f.size() + 1));
       },
       outcome::smaller},
  };
  for (const signing_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string comment;
    std::vector<uint8_t> file = packed_file(c.magic, c.residue, &comment);
    signed_layout at = append_signature(file);
    // The padding append_signature put between total_size and the table must match the residue
    // before the change is applied.
    ASSERT_EQ(at.table - at.total_size, (8 - c.residue) % 8);
    c.change(file, at);
    opening o = open_file(file);
    EXPECT_EQ(name_of(o.result), std::string(name_of(c.expected)));
    // The header is read from right after total_size, or not at all.
    EXPECT_EQ(o.comment, c.expected == outcome::opened ? comment : "");
  }
}

// The certificate table is never read as a block: the stream ends with the
// archive's last byte, and a byte more is the usual read failure.
TEST(SignedArchive, TheBlockStreamEndsAtTheRecordedLengthNotAtTheTable) {
  // One byte, then sizes on and just past multiples of 4096, so the stream's end is tried at and
  // beyond those boundaries.
  for (size_t size : {1u, 4096u, 4097u, 8193u}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> payload(size);
    // Fills the payload with a pattern that varies with the index, so a shifted or repeated byte
    // changes what is compared.
    for (size_t i = 0; i < size; ++i) payload[i] = static_cast<uint8_t>(i * 13 + i / 256);
    std::vector<uint8_t> file = quorvex::pack::make_archive_file(pe_stub_image(), header_fields{}, payload);
    append_signature(file);
    use_scripted_front();
    temp_dir dir;
    write_file(dir / "signed.exe", file);
    std::string path = logic_path(dir / "signed.exe");
    // The open must return without the stub exiting. check_password must then pass for this
    // archive, which is packed with default header fields.
    ASSERT_EQ(run_until_exit([&] { open_archive(&reader, path.c_str()); }), -1);
    ASSERT_TRUE(check_password(&reader));

    std::vector<uint8_t> got;
    // Reads until the payload's length or until end_of_archive is set. Stopping at the flag shows
    // whether it came early.
    int exit_code = run_until_exit([&] {
      while (got.size() < size) {
        got.push_back(read_archive_byte(&reader));
        if (reader.end_of_archive) break;
      }
    });
    EXPECT_EQ(exit_code, -1);
    EXPECT_EQ(got, payload) << "the end comes with the last byte, not before";
    EXPECT_EQ(reader.end_of_archive, 1);
    // One more byte past the end makes the stub exit with code 1, and the last message is the read
    // failure.
    EXPECT_EQ(run_until_exit([] { read_archive_byte(&reader); }), 1);
    EXPECT_EQ(scripted.messages.back().id, message_read_failure);
    // Closes the file before the next size reuses the global reader.
    platform_files->close(&reader.archive_file);
    platform_files->io_result();
  }
}

}  // namespace
