// Names that could reach outside the destination folder, or paths too long
// for the file calls, are refused before anything is made for them.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/archive.h"
#include "extract/name_check.h"
#include "platform/posix/posix_files.h"
#include "support/cp932.h"
#include "support/extraction_fixture.h"
#include "support/name_cases.h"
#include "support/scripted_front.h"
#include "support/temp_dir.h"

namespace {

using quorvex::pack::file_times;
using quorvex::pack::payload_writer;
using tree = std::map<std::string, std::string>;

// The code page 932 bytes of 表, whose trail byte is the same byte as a backslash; name checks must
// step by character with cp932_char_next, not by byte.
const std::string hyo = cp932("表");

// Names refused wherever they stand (the maker refuses them too).
const std::vector<std::string>& hostile_names = unsafe_entry_names();

// Each name from unsafe_entry_names must fail name_is_safe; on a failure its UTF-8 form is
// printed.
TEST(UnsafeNames, EveryHostileKindIsRefused) {
  for (const std::string& name : hostile_names) {
    EXPECT_FALSE(name_is_safe(name.c_str(), cp932_char_next)) << utf8(name);
  }
}

// Starts from names_safe_everywhere and adds five names that the extractor's check accepts even
// though the maker would not write them.
TEST(UnsafeNames, NamesThatOnlyLookAlikeAreAccepted) {
  std::vector<std::string> accepted = names_safe_everywhere();
  // Accepted here, refused by the maker: a folder's final ".", and names
  // ending in dots, which Windows would strip.
  for (const std::string& name : {std::string("a\\."), std::string("."), std::string("x.."), hyo + ".",
                                  "x\\" + hyo + ".."}) {
    accepted.push_back(name);
  }
  // Every one of them must pass name_is_safe.
  for (const std::string& name : accepted) EXPECT_TRUE(name_is_safe(name.c_str(), cp932_char_next)) << utf8(name);
}

// The fields and coded data that follow a name, unless it names a folder.
void add_rest_of_record(payload_writer& w, const std::string& name) {
  // A folder record ends at its name; folder names end in "\\.", as "d\\." yields the folder "d/".
  if (quorvex::pack::names_folder(name)) return;
  // Default times and a size of 1, then coded bytes that decode to "A", the content expected in
  // the trees below.
  w.add_file_fields({}, 1);
  w.add_bytes(coded_one_a().coded);
}

// The name bytes and a 0 terminator, written by hand so that a hostile name reaches the archive
// unchanged.
std::vector<uint8_t> plain_record(const std::string& name) {
  std::vector<uint8_t> bytes(name.begin(), name.end());
  bytes.push_back(0);
  return bytes;
}

// The run ends as for a damaged archive, naming the name; nothing appears
// outside the destination, and nothing inside it for the refused entry.
void expect_refused(extraction_fixture& run, int code, const std::string& name, const tree& expected_out) {
  // Inside the loops this tells which name a failed expectation belongs to.
  SCOPED_TRACE(utf8(name));
  EXPECT_EQ(code, 1);
  ASSERT_EQ(scripted.messages.size(), 1u);
  EXPECT_EQ(scripted.messages[0].id, message_unsafe_name);
  // The text is the prefix followed by the raw code page 932 bytes of the name, not its UTF-8
  // form.
  EXPECT_EQ(scripted.messages[0].text, cp932("ファイル名が不正です:") + name);
  EXPECT_EQ(scripted.messages[0].flags, 0x10u);
  std::vector<std::string> beside;
  // Lists only what is directly under the run's root, so anything written beside the destination
  // shows up here.
  for (const auto& entry : std::filesystem::directory_iterator(run.root())) {
    beside.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no fixed order.
  std::sort(beside.begin(), beside.end());
  // When nothing was extracted, even the "out" folder must not exist.
  EXPECT_EQ(beside, expected_out.empty() ? std::vector<std::string>{"archive.exe"}
                                         : (std::vector<std::string>{"archive.exe", "out"}));
  EXPECT_EQ(tree_of(run.out()), expected_out);
}

// before.txt is extracted with content "A", then the hostile plain record ends the run, so
// after.txt never appears.
TEST(UnsafeNames, AreRefusedInThePlainFormAndTheEntriesBeforeStay) {
  for (const std::string& name : hostile_names) {
    extraction_fixture run;
    payload_writer writer;
    writer.add_coded_file("before.txt", {}, 1, coded_one_a().coded);
    writer.add_bytes(plain_record(name));
    add_rest_of_record(writer, name);
    writer.add_coded_file("after.txt", {}, 1, coded_one_a().coded);
    expect_refused(run, run.extract(writer.bytes()), name, {{"before.txt", "A"}});
  }
}

TEST(UnsafeNames, AreRefusedInThePrefixForm) {
  for (const std::string& name : hostile_names) {
    extraction_fixture run;
    payload_writer writer;
    // A count on the first record has no previous name to take from; the run stops there, so the
    // expected tree is empty.
    writer.add_prefix_name(7, name);  // the first record: nothing to take
    add_rest_of_record(writer, name);
    writer.add_coded_file("after.txt", {}, 1, coded_one_a().coded);
    expect_refused(run, run.extract(writer.bytes()), name, {});
  }
}

// previous is written first in full; count and rest form the next record's prefix name; resolved
// is the name that prefix assembles; made_before is the tree the first record leaves.
struct assembled_case {
  std::string previous;  // a sound name, written before
  uint8_t count;
  std::string rest;
  std::string resolved;
  tree made_before;
};

// In each case resolved is the first count + 2 bytes of previous followed by rest: "CONx.txt" with
// 1 keeps "CON" and adds ".txt". Each previous name is safe, and only the assembled one is
// hostile.
TEST(UnsafeNames, AreRefusedWhenThePrefixFormAssemblesThemFromASoundPreviousName) {
  const assembled_case cases[] = {
      {"..x", 0, "\\evil.txt", "..\\evil.txt", {{"..x", "A"}}},
      {"a\\..b", 2, "\\c", "a\\..\\c", {{"a/", ""}, {"a/..b", "A"}}},
      {"sub\\.", 3, ".\\x", "sub\\..\\x", {{"sub/", ""}}},
      {"sub\\.", 3, "\\x", "sub\\.\\x", {{"sub/", ""}}},
      {"CONx.txt", 1, ".txt", "CON.txt", {{"CONx.txt", "A"}}},
      {"Cx", 0, ":\\evil", "Cx:\\evil", {{"Cx", "A"}}},
      {hyo + "\\..x", 3, "\\evil", hyo + "\\..\\evil", {{"表/", ""}, {"表/..x", "A"}}},
  };
  for (const assembled_case& c : cases) {
    extraction_fixture run;
    payload_writer writer;
    writer.add_name(c.previous);
    add_rest_of_record(writer, c.previous);
    writer.add_prefix_name(c.count, c.rest);
    // Checks that the writer assembles the same name, so the table itself is verified.
    ASSERT_EQ(writer.previous_name(), c.resolved);
    // Decided on the resolved name: "sub\\.\\x" is no folder, so fields and data follow.
    add_rest_of_record(writer, c.resolved);
    expect_refused(run, run.extract(writer.bytes()), c.resolved, c.made_before);
  }
}

TEST(LongPaths, AFullPathOf259BytesIsMadeAndOneOf260IsRefusedBeforeAnythingIsMade) {
  extraction_fixture run;
  // room is the number of name bytes that, after run.out_text(), make a full path of exactly
  // longest_full_path bytes.
  const size_t room = longest_full_path - run.out_text().size();  // name bytes that fit
  ASSERT_GT(room, 120u);
  const std::string folder(100, 'd');
  // fits has exactly room bytes (100 + 1 + room - 101); too_long has one byte more.
  const std::string fits = folder + "\\" + std::string(room - folder.size() - 1, 'f');
  const std::string too_long = folder + "\\" + std::string(room - folder.size(), 'g');

  payload_writer writer;
  writer.add_coded_file(fits, {}, 1, coded_one_a().coded);
  // The same length as too_long but under a new folder "z", so the tree shows whether anything was
  // made for the refused entry.
  writer.add_coded_file("z\\" + too_long.substr(2), {}, 1, coded_one_a().coded);
  const std::string refused_path = run.out_text() + "z\\" + too_long.substr(2);
  EXPECT_EQ(run.extract(writer.bytes()), 1);
  ASSERT_EQ(scripted.messages.size(), 1u);
  EXPECT_EQ(scripted.messages[0].id, message_path_too_long);
  EXPECT_EQ(scripted.messages[0].text,
            cp932("パス名が長すぎます:") + refused_path.substr(0, longest_full_path) + "...");
  EXPECT_EQ(scripted.messages[0].flags, 0x10u);
  // The "z" folder is absent: the refusal comes before any folder of that entry is made.
  EXPECT_EQ(tree_of(run.out()), (tree{{folder + "/", ""}, {folder + "/" + fits.substr(folder.size() + 1), "A"}}));
}

TEST(LongPaths, TheMessageCutsBeforeADoubleByteCharacterThatDoesNotFit) {
  extraction_fixture run;
  const size_t room = longest_full_path - run.out_text().size();
  // The lead byte of 表 is the 259th byte of the full path, its trail byte the 260th.
  const std::string name = std::string(room - 1, 'x') + hyo + "y";
  payload_writer writer;
  writer.add_name("d\\.");
  writer.add_bytes(plain_record(name));
  writer.add_file_fields({}, 0);
  EXPECT_EQ(run.extract(writer.bytes()), 1);
  ASSERT_EQ(scripted.messages.size(), 1u);
  EXPECT_EQ(scripted.messages[0].text,
            cp932("パス名が長すぎます:") + run.out_text() + std::string(room - 1, 'x') + "...");
  // The folder entry "d\\." that comes before is still made.
  EXPECT_EQ(tree_of(run.out()), (tree{{"d/", ""}}));
}

TEST(LongPaths, AFolderEntryTooLongIsRefusedAndAHugeNameIsNotReadToItsEnd) {
  extraction_fixture run;
  payload_writer writer;
  // A folder name of 100002 bytes.
  writer.add_name(std::string(100000, 'n') + "\\.");
  EXPECT_EQ(run.extract(writer.bytes()), 1);
  ASSERT_EQ(scripted.messages.size(), 1u);
  EXPECT_EQ(scripted.messages[0].id, message_path_too_long);
  // The reader must stop once the name passes the limit instead of reading all 100000 bytes.
  EXPECT_LT(archive_payload_position(&run.reader()), 4096) << "reading stopped at the first byte too many";
  EXPECT_TRUE(tree_of(run.out()).empty());
}

TEST(LongPaths, APrefixThatAloneIsTooLongIsRefused) {
  extraction_fixture run;
  const size_t room = longest_full_path - run.out_text().size();
  payload_writer writer;
  // room bytes in all, so the folder's full path reaches exactly the limit and is made.
  const std::string previous = std::string(room - 2, 'p') + "\\.";  // a folder that just fits
  writer.add_name(previous);
  writer.add_prefix_name(255, "q");  // all of it, then one byte more
  writer.add_file_fields({}, 0);
  EXPECT_EQ(run.extract(writer.bytes()), 1);
  ASSERT_EQ(scripted.messages.size(), 1u);
  EXPECT_EQ(scripted.messages[0].id, message_path_too_long);
  // Only the earlier folder remains; nothing is made for the refused entry.
  EXPECT_EQ(tree_of(run.out()), (tree{{std::string(room - 2, 'p') + "/", ""}}));
}

}  // namespace
