// Folder texts, folder states, directory parts and folder chains, over a file
// system that records what it is asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "extract/extract.h"
#include "platform/posix/posix_files.h"
#include "support/cp932.h"
#include "support/scripted_front.h"
#include "support/temp_dir.h"

namespace {

// A file system in memory: every lookup and creation is recorded.
struct recorded_disk {
  // Kinds that lookups report; a path missing from this map reads as path_absent.
  std::map<std::string, path_kind> entries;
  // Each path passed to find_path, in call order, so the tests can check which prefixes were asked
  // about and in what order.
  std::vector<std::string> lookups;
  // Each path passed to create_folder, refused ones included, in call order.
  std::vector<std::string> creations;
  std::vector<std::string> refused;  // creations that fail
} disk;

// Records the path before answering, so a lookup counts even when it finds nothing.
path_kind recorded_find(const char* path) {
  disk.lookups.push_back(path);
  auto it = disk.entries.find(path);
  return it == disk.entries.end() ? path_absent : it->second;
}

// Every attempt is recorded first. A refused path returns false and stays out of the map; an
// accepted one becomes a folder that later lookups see.
bool recorded_create(const char* path) {
  disk.creations.push_back(path);
  for (const std::string& r : disk.refused) {
    if (r == path) return false;
  }
  disk.entries[path] = path_folder;
  return true;
}

// Starts from the POSIX layer and swaps only lookup and folder creation, so every other file
// operation still reaches the real file system.
file_layer make_recorded_layer() {
  file_layer layer = posix_file_layer;
  layer.find_path = recorded_find;
  layer.create_folder = recorded_create;
  return layer;
}
const file_layer recorded_layer = make_recorded_layer();

class Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    // disk is global, so it is reset here; otherwise entries and records would carry over from one
    // test to the next.
    disk = recorded_disk{};
    // The scripted front works through the recording layer for the length of each test.
    use_scripted_front(&recorded_layer);
  }
  // Frees whatever text the test left in out, even after a failed expectation.
  void TearDown() override { text_release(&out); }
  byte_string out = {};
};

const std::string hyo = cp932("表");  // 0x95 0x5C: its trail byte is a backslash

struct text_case {
  std::string in, expected;
};

// Empty text becomes ".\\" and a bare drive gets its backslash. The 0x5C trail byte of hyo is not
// taken as an ending backslash, so "C:\\" plus hyo still gets one appended, while a real trailing
// backslash is not doubled.
TEST_F(Paths, WithTrailingBackslashMakesAFolderText) {
  const text_case cases[] = {
      {"", ".\\"},
      {"C:", "C:\\"},
      {"C:\\temp\\", "C:\\temp\\"},
      {"C:\\temp", "C:\\temp\\"},
      {"C:\\" + hyo, "C:\\" + hyo + "\\"},
      {hyo + "\\", hyo + "\\"},
      {"\\", "\\"},
  };
  for (const text_case& c : cases) {
    with_trailing_backslash(c.in.c_str(), &out);
    EXPECT_EQ(text_c_str(&out), c.expected) << utf8(c.in);
  }
  // Building a folder text is pure text work; no lookup reaches the file system.
  EXPECT_TRUE(disk.lookups.empty());
}

// A 0x5C trail byte inside a double-byte character is not a separator: hyo+hyo has no directory
// part, and in "a\\" + hyo + "\\b" the cut falls after the real backslash that follows hyo.
TEST_F(Paths, DirectoryPartStopsAfterTheLastBackslashCharacter) {
  const text_case cases[] = {
      {"C:\\d\\a\\b.txt", "C:\\d\\a\\"},
      {"b.txt", ""},
      {"C:\\d\\" + hyo + ".txt", "C:\\d\\"},
      {hyo + hyo, ""},
      {"a\\" + hyo + "\\b", "a\\" + hyo + "\\"},
      {"a\\", "a\\"},
  };
  for (const text_case& c : cases) {
    directory_part(c.in.c_str(), &out);
    EXPECT_EQ(text_c_str(&out), c.expected) << utf8(c.in);
  }
}

TEST_F(Paths, ADriveRootIsAFolderWithoutAskingTheFileSystem) {
  // A letter, a colon and anything after it count as a root, so "z:x" passes too, and lower case
  // works as well as upper.
  for (const char* root : {"C:\\", "c:\\", "Q:\\", "z:x"}) {
    EXPECT_EQ(folder_state(root), folder_ok) << root;
  }
  EXPECT_TRUE(disk.lookups.empty());
}

// Only the trailing backslash is dropped before the lookup. "1:\\" is not a drive root because its
// first byte is not a letter, so it is looked up as "1:".
TEST_F(Paths, FolderStateLooksUpTheTextWithoutItsBackslash) {
  disk.entries["C:\\a file"] = path_file;
  disk.entries["C:\\a folder"] = path_folder;
  disk.entries["1:"] = path_folder;
  struct {
    const char* text;
    folder_state_value expected;
    const char* looked_up;
  } cases[] = {
      {"1:\\", folder_ok, "1:"},
      {"C:\\a file\\", folder_is_file, "C:\\a file"},
      {"C:\\a folder\\", folder_ok, "C:\\a folder"},
      {"C:\\nothing\\", folder_missing, "C:\\nothing"},
      {"C:\\a\\", folder_missing, "C:\\a"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so each case expects exactly one lookup.
    disk.lookups.clear();
    EXPECT_EQ(folder_state(c.text), c.expected) << c.text;
    EXPECT_EQ(disk.lookups, std::vector<std::string>{c.looked_up}) << c.text;
  }
}

// lookups and creations are the expected records, in order; failing_prefix is the expected out
// text, empty when the whole chain exists or was made.
struct chain_case {
  const char* what;
  std::string folder_text;
  std::map<std::string, path_kind> existing;
  std::vector<std::string> refused;  // creations that fail
  std::vector<std::string> lookups, creations;
  std::string failing_prefix;
};

// Each prefix that ends just before a backslash is looked up and created when absent. For
// "C:\\a\\b\\", "C:" is skipped because it ends in a colon, then "C:\\a" is done, then "C:\\a\\b".
// The empty prefix before a leading backslash is skipped. A file or a refused creation ends the
// chain, and out gets that prefix.
TEST_F(Paths, MakeFolderChainMakesEachMissingPrefixFromTheOutsideIn) {
  // Several cases split at real backslashes only, so they depend on hyo's second byte being 0x5C.
  ASSERT_EQ(hyo, std::string("\x95\x5C")) << "the cases below rely on the trail byte 0x5C";
  const chain_case cases[] = {
      {"a drive root", "C:\\", {}, {}, {}, {}, ""},
      {"a double-byte character", "C:\\" + hyo + "\\", {}, {}, {"C:\\" + hyo}, {"C:\\" + hyo}, ""},
      {"two levels", "C:\\a\\b\\", {}, {}, {"C:\\a", "C:\\a\\b"}, {"C:\\a", "C:\\a\\b"}, ""},
      {"a leading backslash", "\\a\\", {}, {}, {"\\a"}, {"\\a"}, ""},
      {"an empty component", "a\\\\b\\", {}, {}, {"a", "a\\", "a\\\\b"}, {"a", "a\\", "a\\\\b"}, ""},
      {"a colon before a backslash, wherever it stands", "x\\y:\\z\\", {}, {}, {"x", "x\\y:\\z"},
       {"x", "x\\y:\\z"}, ""},
      {"the last component without a backslash after it is left alone", "C:\\a\\b", {}, {}, {"C:\\a"},
       {"C:\\a"}, ""},
      {"an existing folder is left alone", "C:\\a\\b\\", {{"C:\\a", path_folder}}, {}, {"C:\\a", "C:\\a\\b"},
       {"C:\\a\\b"}, ""},
      {"a file in the middle stops the chain", "C:\\a\\b\\c\\d\\",
       {{"C:\\a", path_folder}, {"C:\\a\\b", path_file}}, {}, {"C:\\a", "C:\\a\\b"}, {}, "C:\\a\\b"},
      {"a prefix that cannot be made is reported, the earlier ones stay", "C:\\a\\b\\c\\", {}, {"C:\\a\\b"},
       {"C:\\a", "C:\\a\\b"}, {"C:\\a", "C:\\a\\b"}, "C:\\a\\b"},
      {"two leading backslashes fail at the lone backslash", "\\\\server\\share\\", {}, {"\\"}, {"\\"},
       {"\\"}, "\\"},
  };
  for (const chain_case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh disk for each case; otherwise folders made by earlier cases would already exist.
    disk = recorded_disk{};
    disk.entries = c.existing;
    disk.refused = c.refused;
    // On success out is left empty, and the last component without a backslash after it is never
    // touched.
    make_folder_chain(c.folder_text.c_str(), &out);
    EXPECT_EQ(disk.lookups, c.lookups) << utf8(c.folder_text);
    EXPECT_EQ(disk.creations, c.creations) << utf8(c.folder_text);
    EXPECT_EQ(text_c_str(&out), c.failing_prefix) << utf8(c.folder_text);
  }
}

// The same walk on the real disk through the default layer: a name whose trail byte is 0x5C must
// come out as one folder named 表, not be split at that byte.
TEST(PathsOnDisk, MakeFolderChainCreatesAFolderWhoseNameEndsInA0x5cByte) {
  use_scripted_front();
  temp_dir dir;
  byte_string root = {}, failing = {};
  // The temporary path is turned into CP932 bytes and its slashes into backslashes, because
  // make_folder_chain splits backslash-separated text.
  ASSERT_TRUE(cp932_from_utf8(dir.path().c_str(), &root));
  std::string folder_text = text_c_str(&root);
  for (char& c : folder_text) {
    if (c == '/') c = '\\';
  }
  folder_text += "\\" + hyo + "\\" + hyo + "\\";
  make_folder_chain(folder_text.c_str(), &failing);
  EXPECT_EQ(text_c_str(&failing), std::string());
  // Two nested 表 folders show that neither 0x5C trail byte was taken as a separator.
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "表" / "表"));
  text_release(&root);
  text_release(&failing);
}

}  // namespace
