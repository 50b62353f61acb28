// Code page 932 <-> UTF-8 for the host tools: exact or not at all.
#include <gtest/gtest.h>

#include "host/cp932_text.h"
#include "support/cp932.h"

namespace {

// The first conversion must also match the support helper ::cp932, which the other tests use to
// build their code page 932 inputs; the second must restore the original UTF-8 exactly.
TEST(Cp932Text, JapaneseTextRoundTrips) {
  const std::string utf8 = "表計算メモ ｶﾀｶﾅ ①";
  std::string cp932, back;
  ASSERT_TRUE(utf8_to_cp932(utf8, &cp932));
  EXPECT_EQ(cp932, ::cp932(utf8));
  ASSERT_TRUE(cp932_to_utf8(cp932, &back));
  EXPECT_EQ(back, utf8);
}

// Each case is tried only in the direction its is_utf8 flag picks. The code page 932 cases go
// through both cp932_to_utf8 and cp932_path_to_utf8, so the path conversion must refuse exactly
// what the plain one refuses.
TEST(Cp932Text, TextsWithoutAnExactFormFail) {
  const struct {
    const char* what;
    std::string text;
    bool is_utf8;  // else code page 932, for both of its conversions
  } cases[] = {
      {"a letter code page 932 lacks (no best fit to 'e')", "caf\xC3\xA9", true},
      {"an emoji", "\xF0\x9F\x98\x80", true},
      {"bytes that are not UTF-8", "a\xFF", true},
      {"a lead byte before a byte no character has", "bad\x81\x20name", false},
      {"a lead byte at the end", "end\x95", false},
  };
  for (const auto& c : cases) {
    std::string out;
    if (c.is_utf8) {
      EXPECT_FALSE(utf8_to_cp932(c.text, &out)) << c.what;
    } else {
      EXPECT_FALSE(cp932_to_utf8(c.text, &out)) << c.what;
      EXPECT_FALSE(cp932_path_to_utf8(c.text, &out)) << c.what;
    }
  }
}

// Only a backslash that stands as a character of its own becomes '/'. A backslash byte inside a
// double-byte character must stay part of that character, so the second path still converts whole.
TEST(Cp932Text, PathSeparatorsAreBackslashCharactersNotTrailBytes) {
  std::string out;
  ASSERT_TRUE(cp932_path_to_utf8(cp932("dir\\表\\a.txt"), &out));
  EXPECT_EQ(out, "dir/表/a.txt");
  ASSERT_TRUE(cp932_path_to_utf8(cp932("表\\ソ"), &out));
  EXPECT_EQ(out, "表/ソ");
  // The plain conversion leaves the separators alone.
  ASSERT_TRUE(cp932_to_utf8(cp932("表\\ソ"), &out));
  EXPECT_EQ(out, "表\\ソ");
}

}  // namespace
