// Which entries the PATTERNs and --exclude patterns of list, test and extract
// take, by the names the tool shows (UTF-8, '/' between folders).
#include <gtest/gtest.h>

#include "cli/entry_patterns.h"

namespace {

struct match_case {
  const char* pattern;
  const char* name;
  bool takes;
};

void expect_cases(bool (*takes)(const std::string&, const std::string&), const std::vector<match_case>& cases) {
  for (const match_case& c : cases) {
    EXPECT_EQ(takes(c.pattern, c.name), c.takes) << c.pattern << " against " << c.name;
  }
}

TEST(CliEntryPatterns, WildcardsStayInsideOneFolderAndAFolderTakesWhatIsBelowIt) {
  expect_cases(pattern_takes, {
      {"docs", "docs", true},
      {"docs", "docs/sub/a.txt", true},
      {"docs/", "docs/a.txt", true},
      {"docs", "docsx/a.txt", false},
      {"docs/a.txt", "docs", false},
      {"*.txt", "a.txt", true},
      {"*.txt", "docs/a.txt", false},
      {"*", "docs/a.txt", true},
      {"d*/a.*", "docs/a.txt", true},
      {"docs/*", "docs", false},
      {"*a*b", "xaxxb", true},
      {"*a*b", "xaxxbc", false},
      {"a*", "a", true},
      {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},
      {"a?b", "a/b", false},
      {"[a-c]*", "b.txt", true},
      {"[a-c]*", "d.txt", false},
      {"[!a-c]*", "d.txt", true},
      {"[^a-c]*", "b.txt", false},
      {"[]]x", "]x", true},
      {"[", "[", true},
      {"a[b", "a[b", true},
      {"docs\\a.txt", "docs/a.txt", true},
      {"docs//a.txt", "docs/a.txt", true},
      {"", "docs", false},
      // Characters, not bytes: 表 is three bytes of UTF-8 (two of code page 932).
      {"?", "表", true},
      {"??", "表", false},
      {"[表x]/c.txt", "表/c.txt", true},
      {"[!表]/c.txt", "表/c.txt", false},
      {"表/*.txt", "表/表.txt", true},
      {"*表", "データ表", true},
      // A byte that starts no character matches only itself.
      {"a\xff", "a\xff", true},
      {"a?", "a\xff", true},
      {"a\xfe", "a\xff", false},
  });
}

TEST(CliEntryPatterns, AnExclusionTakesANameOrAnyTailAfterASlash) {
  expect_cases(exclusion_takes, {
      {"*.md", "docs/sub/b.md", true},
      {"sub", "docs/sub/b.md", true},
      {"docs/sub", "x/docs/sub", true},
      {"ocs", "docs", false},
      {"sub/*.md", "docs/sub/b.txt", false},
  });
}

TEST(CliEntryPatterns, TheSelectionTakesWhatAPatternMatchesLessTheExclusionsAndNamesTheUnmatched) {
  entry_selection chosen({"docs", "none", "*.md"}, {"*.md"});
  EXPECT_TRUE(chosen.chooses("docs/a.txt"));
  EXPECT_FALSE(chosen.chooses("docs/b.md")) << "an exclusion wins";
  EXPECT_FALSE(chosen.chooses("top.txt"));
  EXPECT_FALSE(chosen.chooses("c.md"));
  // "*.md" matched, though only what was left out.
  EXPECT_EQ(chosen.unmatched(), std::vector<std::string>{"none"});

  entry_selection everything({}, {"*.md"});
  EXPECT_TRUE(everything.chooses("top.txt"));
  EXPECT_FALSE(everything.chooses("docs/b.md"));
  EXPECT_TRUE(everything.unmatched().empty());
}

}  // namespace
