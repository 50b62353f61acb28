// The file layer on Linux: code page 932 paths, the character step, I/O
// results, file times.
#include <errno.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/posix/posix_files.h"
#include "support/archive_fixture.h"
#include "support/cp932.h"
#include "support/temp_dir.h"

namespace {

// Every test calls the POSIX layer through its table of operations, the same table the other code
// receives.
const file_layer& fl = posix_file_layer;

// Lead bytes 0x81 to 0x9F and 0xE0 to 0xFC take two bytes. Bytes 0x80, 0xA0, 0xA1 to 0xDF and 0xFD
// to 0xFF take one.
TEST(Cp932CharacterStep, MovesAsCharNextADoesOnCodePage932) {
  struct {
    std::string text;
    int step;
  } cases[] = {
      {"a", 1},         {"\\", 1},        {"\x95\x5C", 2},  // 表: its trail byte is no separator
      {"\x81\x40", 2},  {"\x9F\xFC", 2},  {"\xE0\x40", 2},  {"\xFC\x40", 2},
      {"\x80", 1},      {"\xA0", 1},      {"\xA1", 1},      {"\xDF", 1},  // half-width katakana
      {"\xFD", 1},      {"\xFF", 1},      {"\x95", 1},      // a lead byte before the terminating zero
      {"", 0},          // the terminating zero: no move
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    // The step is the distance from the start to the pointer returned; a lead byte just before the
    // terminating zero moves one byte, never past the terminator.
    EXPECT_EQ(cp932_char_next(c.text.c_str()) - c.text.c_str(), c.step);
  }
}

// In code page 932, 表 is 0x95 0x5C and ソ is 0x83 0x5C. Their trail byte equals the backslash, so
// only a character-by-character walk keeps them intact.
TEST(PosixPaths, BackslashesBecomeSlashesOnlyWhereTheyAreCharacters) {
  byte_string out = {};
  ASSERT_TRUE(utf8_path_from_archive(cp932("dir\\表\\a.txt").c_str(), &out));
  EXPECT_EQ(std::string(text_c_str(&out)), "dir/表/a.txt");
  ASSERT_TRUE(utf8_path_from_archive(cp932("表\\ソ").c_str(), &out));
  EXPECT_EQ(std::string(text_c_str(&out)), "表/ソ");
  // A lead byte followed by a byte that no code page 932 character has.
  EXPECT_FALSE(utf8_path_from_archive("bad\x81\x20name", &out));
  // `out` is reused by every call above and released once here.
  text_release(&out);
}

// What iconv itself makes of `text`.
std::string iconv_of(const char* from, const char* to, const std::string& text) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // Sixteen bytes hold any single character the tests convert. An iconv result of 0 means the
  // whole input was converted with no irreversible substitutions.
  char out[16] = {};
  char* in_ptr = const_cast<char*>(text.data());
  char* out_ptr = out;
  size_t in_left = text.size(), out_left = sizeof out;
  EXPECT_EQ(iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left), 0u);
  iconv_close(cd);
  return std::string(out, out_ptr);
}

// Plain ASCII texts and paths skip iconv; each of their characters must come
// out as iconv makes it (0x5C and 0x7E too, which some Shift_JIS tables map
// to the yen sign and the overline), both ways.
TEST(PosixPaths, AsciiPathsComeOutAsIconvMakesThem) {
  // Both buffers are reused across all 127 characters and released after the loop.
  byte_string fast = {}, converted = {};
  // Zero is left out because it would end the C strings.
  for (int c = 1; c < 0x80; ++c) {
    SCOPED_TRACE(c);
    const std::string name(1, static_cast<char>(c));
    const std::string utf8 = iconv_of("CP932", "UTF-8", name);
    // For backslash the input is three backslashes around an x, so every one becomes a slash:
    // "//x/". For every other byte only the middle separator changes.
    ASSERT_TRUE(utf8_path_from_archive((name + "\\x" + name).c_str(), &fast));
    EXPECT_EQ(std::string(text_c_str(&fast)), c == '\\' ? "//x/" : utf8 + "/x" + utf8);
    ASSERT_TRUE(utf8_from_cp932(name.c_str(), 1, &converted));
    EXPECT_EQ(std::string(text_c_str(&converted)), utf8);
    ASSERT_TRUE(cp932_from_utf8(name.c_str(), 1, &converted));
    EXPECT_EQ(std::string(text_c_str(&converted)), iconv_of("UTF-8", "CP932", name));
  }
  text_release(&fast);
  text_release(&converted);
}

TEST(PosixPaths, NameThatDoesNotConvertIsAClearErrorNotAMangledFile) {
  temp_dir dir;
  // Only the last component is bad; the folder part converts.
  std::string bad = logic_path(dir.path()) + "\\bad\x81\x20name";
  platform_file file = {};
  fl.create_write(&file, bad.c_str());
  EXPECT_FALSE(file.is_open);
  EXPECT_EQ(fl.io_result(), EILSEQ);
  // A name that cannot be converted is reported as absent, not as an error.
  EXPECT_EQ(fl.find_path(bad.c_str()), path_absent);
  EXPECT_FALSE(fl.create_folder(bad.c_str()));
  EXPECT_EQ(fl.io_result(), EILSEQ);
  // Neither failed call left anything under a partly converted name.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// For a 10-byte file: an exact read of 4 gives "0123", and a counted read of 16 returns the 6
// bytes left without error, then 0.
TEST(PosixFiles, ExactAndCountedReadsAndTheIoResult) {
  temp_dir dir;
  write_file(dir / "f", std::string("0123456789"));
  std::string path = logic_path(dir / "f");
  platform_file file = {};
  fl.open_read(&file, path.c_str());
  ASSERT_EQ(fl.io_result(), 0);
  EXPECT_EQ(fl.length(&file), 10);
  char buffer[16] = "xxxxxxxxxxxxxxx";
  fl.read_exact(&file, buffer, 4);
  EXPECT_EQ(fl.io_result(), 0);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(fl.read_counted(&file, buffer, 16), 6);
  EXPECT_EQ(fl.io_result(), 0) << "a short counted read is no error";
  EXPECT_EQ(fl.read_counted(&file, buffer, 16), 0);
  fl.seek(&file, 8);
  // From offset 8 only 2 of the 4 bytes exist, so the exact read fails.
  fl.read_exact(&file, buffer, 4);
  EXPECT_NE(fl.io_result(), 0) << "a short exact read is an error";
  // Reading the result clears it, so each check in these tests reads it exactly once.
  EXPECT_EQ(fl.io_result(), 0) << "fetching the result resets it";
  fl.seek(&file, 100);
  EXPECT_EQ(fl.io_result(), 0) << "seeking beyond the end is no error";
  fl.close(&file);
  EXPECT_EQ(fl.io_result(), 0);
  // The second close has no open file to act on.
  fl.close(&file);
  EXPECT_NE(fl.io_result(), 0) << "closing a file that is not open fails";
}

// A counted read of 0 at the end is not remembered: bytes appended later by another writer are
// read on the next call.
TEST(PosixFiles, AFileThatGrewAfterItsEndWasReadReadsOnIntoTheNewBytes) {
  temp_dir dir;
  write_file(dir / "f", std::string("0123"));
  std::string path = logic_path(dir / "f");
  platform_file file = {};
  fl.open_read(&file, path.c_str());
  char buffer[8];
  EXPECT_EQ(fl.read_counted(&file, buffer, 8), 4);
  EXPECT_EQ(fl.read_counted(&file, buffer, 8), 0);
  std::ofstream(dir / "f", std::ios::app) << "45";
  EXPECT_EQ(fl.read_counted(&file, buffer, 8), 2);
  EXPECT_EQ(std::string(buffer, 2), "45");
  EXPECT_EQ(fl.read_counted(&file, buffer, 8), 0);
  fl.close(&file);
  EXPECT_EQ(fl.io_result(), 0);
}

// Reads run ahead of what was asked; whatever the order of reads, seeks and
// openings, each read hands out the bytes at the file's own position.
TEST(PosixFiles, ReadsGiveTheBytesAtThePositionAcrossSeeksAndOtherFiles) {
  // Offsets traced: first reads 0 to 4098, then 4098 to 74098, then 74098 to 78196, then 78196 to
  // 82294. second is seeked to 199990 and gets only its last 10 bytes, then nothing.
  temp_dir dir;
  std::string first_bytes, second_bytes;
  for (int i = 0; i < 200000; ++i) {
    // The two files follow different byte patterns, so bytes served from the wrong file or offset
    // would not compare equal.
    first_bytes += static_cast<char>(i * 7 + i / 251);
    second_bytes += static_cast<char>(i * 13 + 5);
  }
  write_file(dir / "first", first_bytes);
  write_file(dir / "second", second_bytes);
  std::string first_path = logic_path(dir / "first");
  std::string second_path = logic_path(dir / "second");
  platform_file first = {}, second = {};
  // Large enough for the biggest read below, 70000 bytes.
  std::vector<char> buffer(70000);
  auto read_from = [&](platform_file* file, int32_t count) {
    int32_t got = fl.read_counted(file, buffer.data(), count);
    // A negative count is treated as no bytes.
    return std::string(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
  };
  fl.open_read(&first, first_path.c_str());
  EXPECT_EQ(read_from(&first, 4098), first_bytes.substr(0, 4098));
  EXPECT_EQ(read_from(&first, 70000), first_bytes.substr(4098, 70000));
  // Another file opened for reading takes the read-ahead over.
  fl.open_read(&second, second_path.c_str());
  EXPECT_EQ(read_from(&second, 10), second_bytes.substr(0, 10));
  EXPECT_EQ(read_from(&first, 4098), first_bytes.substr(74098, 4098));
  EXPECT_EQ(read_from(&second, 4098), second_bytes.substr(10, 4098));
  fl.seek(&second, 199990);
  EXPECT_EQ(read_from(&second, 4098), second_bytes.substr(199990));
  EXPECT_EQ(read_from(&second, 4098), "");
  fl.seek(&second, 3);
  EXPECT_EQ(read_from(&second, 5), second_bytes.substr(3, 5));
  fl.close(&second);
  // After second is closed, first still continues exactly where it stopped.
  EXPECT_EQ(read_from(&first, 4098), first_bytes.substr(78196, 4098));
  fl.close(&first);
  EXPECT_EQ(fl.io_result(), 0);
}

TEST(PosixFiles, CreateEmptiesAnExistingFileAndFindTellsFilesFromFolders) {
  temp_dir dir;
  write_file(dir / "f", std::string("old content"));
  std::filesystem::create_directory(dir / "d");
  std::string base = logic_path(dir.path());
  // Logic paths use backslashes; the layer turns them into slashes before asking the file system.
  EXPECT_EQ(fl.find_path((base + "\\f").c_str()), path_file);
  EXPECT_EQ(fl.find_path((base + "\\d").c_str()), path_folder);
  EXPECT_EQ(fl.find_path((base + "\\none").c_str()), path_absent);
  platform_file file = {};
  fl.create_write(&file, (base + "\\f").c_str());
  fl.write_exact(&file, "new", 3);
  fl.close(&file);
  EXPECT_EQ(fl.io_result(), 0);
  // Creating over "old content" truncated it, so only the 3 new bytes remain.
  EXPECT_EQ(read_file(dir / "f"), (std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_TRUE(fl.create_folder((base + "\\d2").c_str()));
  EXPECT_EQ(fl.io_result(), 0);
  EXPECT_FALSE(fl.create_folder((base + "\\d2").c_str()));
  // The second creation finds the folder already there.
  EXPECT_EQ(fl.io_result(), EEXIST) << "a folder not made leaves its I/O result like every call";
  fl.remove((base + "\\f").c_str());
  EXPECT_EQ(fl.io_result(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "f"));
}

TEST(PosixFiles, FileTimesSetLastAccessAndLastWrite) {
  temp_dir dir;
  std::string path = logic_path(dir / "t");
  platform_file file = {};
  fl.create_write(&file, path.c_str());
  // 2001-09-09 01:46:40 UTC (Unix 1000000000) and one second later, plus 0.5 s.
  uint64_t write_ticks = 116444736000000000ULL + 1000000000ULL * 10000000ULL + 5000000ULL;
  uint64_t access_ticks = write_ticks + 10000000ULL;
  // A creation time is passed as well, but stat reports no creation time to compare it with.
  file_time creation = {1, 0};
  // Each time is split into a low half and a high half, in the field order file_time uses.
  file_time access = {static_cast<uint32_t>(access_ticks), static_cast<uint32_t>(access_ticks >> 32)};
  file_time write = {static_cast<uint32_t>(write_ticks), static_cast<uint32_t>(write_ticks >> 32)};
  EXPECT_TRUE(fl.set_times(&file, &creation, &access, &write));
  fl.close(&file);
  struct stat st;
  ASSERT_EQ(stat((dir / "t").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  // 5000000 ticks * 100 ns = 500000000 ns.
  EXPECT_EQ(st.st_mtim.tv_nsec, 500000000);
  EXPECT_EQ(st.st_atim.tv_sec, 1000000001);
}

}  // namespace
