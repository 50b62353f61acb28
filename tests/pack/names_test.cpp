/*
 * Checks how pack turns each path component into code page 932 bytes and refuses components that
 * would not read back as the same name. It also checks that names the extractor or Windows would
 * refuse are flagged, that entries are ordered with each folder first, that a Windows-style key
 * folds ASCII case, and that comment text gets CRLF line ends. Refusals are caught as the refusal
 * exception, and their message text is searched for the quoted path and the reason.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/archive_names.h"
#include "pack/comment_text.h"
#include "pack/maker_errors.h"
#include "support/cp932.h"
#include "support/name_cases.h"

namespace {

using namespace quorvex::pack;

class PackNames : public ::testing::Test {
 protected:
  // Returns the message of the refusal that archive_component throws for the component shown as
  // dir/component. If nothing is thrown it returns an empty string, so a missing refusal fails the
  // find checks of the caller instead of stopping the test.
  std::string refusal_text(const std::string& component) {
    try {
      archive_component(component, "dir/" + component);
    } catch (const refusal& error) {
      return error.what();
    }
    return "";
  }
};

TEST_F(PackNames, ComponentsBecomeCodePage932Bytes) {
  // Covers plain ASCII, kanji, katakana and a space; each must convert to exactly the bytes the
  // cp932 support helper gives.
  for (const std::string name : {"readme.txt", "表.txt", "ポスター", "データ 2024"}) {
    EXPECT_EQ(archive_component(name, name), cp932(name)) << name;
  }
}

TEST_F(PackNames, ComponentsThatCannotComeBackAsTheSameNameAreRefused) {
  struct {
    std::string component;
    std::string said;
  } cases[] = {
      {"smile\xF0\x9F\x98\x80.txt", "U+1F600"},
      {"caf\xC3\xA9\xCC\x81", "has no code page 932 form"},
      {"bad\xFF", "the byte 0xFF (not UTF-8)"},
      {"a\\b", "folder separator"},
      {"price\xC2\xA5", "folder separator"},  // the yen sign is 0x5C in code page 932
  };
  // Each message must quote the full shown path, dir/ plus the component as refusal_text passes
  // it, and name the reason, such as the code point, the stray byte or the separator it would turn
  // into.
  for (const auto& c : cases) {
    std::string text = refusal_text(c.component);
    EXPECT_NE(text.find("'dir/" + c.component + "'"), std::string::npos) << text;
    EXPECT_NE(text.find(c.said), std::string::npos) << text;
  }
}

TEST_F(PackNames, NamesTheExtractorOrWindowsWouldRefuseHaveAProblem) {
  // Starts from the names the extractor's rules reject, as the support helper lists them, and adds
  // Windows-only cases; a problem is any non-empty text from name_problem.
  std::vector<std::string> refused = unsafe_entry_names();
  // Beyond the extractor's rules: characters Windows forbids in names, and
  // names that end in a dot or a space, which Windows strips.
  for (const char* name : {"a?b", "a*b", "a<b", "a>b", "a|b", "a\"b", "name.", "name ", "dir.\\x", "dir \\x"}) {
    refused.push_back(name);
  }
  for (const std::string& name : refused) EXPECT_NE(name_problem(name), "") << utf8(name);
}

TEST_F(PackNames, OrdinaryNamesAndDoubleByteTrailBytesAreFine) {
  // The safe list includes double-byte characters whose trail bytes look like ASCII punctuation,
  // which must not be read as forbidden characters.
  for (const std::string& name : names_safe_everywhere()) EXPECT_EQ(name_problem(name), "") << utf8(name);
}

TEST_F(PackNames, FoldersComeRightBeforeTheirContents) {
  // Listed in the expected order: a folder's own component list precedes its contents ({a} before
  // {a, z}), and those precede a sibling name that only starts the same way ({a b}). Both
  // directions are checked, so the order is strict.
  std::vector<std::vector<std::string>> sorted = {{"a"}, {"a", "z"}, {"a b"}, {"b"}, {cp932("表")}, {cp932("表"), "x"}};
  for (size_t i = 0; i + 1 < sorted.size(); ++i) {
    EXPECT_TRUE(comes_before(sorted[i], sorted[i + 1])) << i;
    EXPECT_FALSE(comes_before(sorted[i + 1], sorted[i])) << i;
  }
}

TEST_F(PackNames, WindowsKeyFoldsAsciiLettersButNotTrailBytes) {
  EXPECT_EQ(windows_key("README.Txt"), windows_key("readme.TXT"));
  // ャ is 0x83 0x61 and ア is 0x83 0x41: their trail bytes are 'a' and 'A'.
  EXPECT_NE(windows_key(cp932("ャ")), windows_key(cp932("ア")));
}

TEST_F(PackNames, CommentLinesEndInCarriageReturnLineFeed) {
  // Lone LF, CRLF and lone CR each come out as CRLF, and the whole text comes out in code page 932
  // bytes.
  EXPECT_EQ(comment_text("一行目\n二行目\r\n三行目\rend"), cp932("一行目\r\n二行目\r\n三行目\r\nend"));
  // A leading UTF-8 byte order mark is dropped rather than converted.
  EXPECT_EQ(comment_text("\xEF\xBB\xBFwith a byte order mark"), "with a byte order mark");
  EXPECT_EQ(comment_text(""), "");
}

TEST_F(PackNames, CommentsWithoutACodePage932FormAreRefusedWithTheirLine) {
  try {
    comment_text("first\nsecond \xF0\x9F\x98\x80\n");
    FAIL() << "no refusal";
  } catch (const refusal& error) {
    std::string text = error.what();
    EXPECT_NE(text.find("U+1F600"), std::string::npos) << text;
    EXPECT_NE(text.find("line 2"), std::string::npos) << text;
  }
  // The explicit length keeps the embedded NUL byte in the string, and that text must be refused
  // too.
  EXPECT_THROW(comment_text(std::string("zero\0byte", 9)), refusal);
}

}  // namespace
