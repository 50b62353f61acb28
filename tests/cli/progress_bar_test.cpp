/*
 * Tests progress_line, which builds one status line from bytes done, bytes total, a rate, a name
 * and a terminal width. The line holds a bar, a percentage, the amounts, the rate and the name,
 * and the name is cut at its front to fit the width.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/progress_bar.h"

namespace {

// Columns of a text whose non-ASCII characters are all double width, as in
// the names below.
size_t columns(const std::string& text) {
  // ASCII bytes count 1 column, UTF-8 lead bytes (0xC0 and up) count 2, and continuation bytes
  // count 0. So a three-byte character such as 表 counts 2.
  size_t total = 0;
  for (unsigned char c : text) {
    if (c < 0x80) {
      total += 1;
    } else if (c >= 0xC0) {
      total += 2;
    }
  }
  return total;
}

TEST(ProgressBar, LineShowsShareAmountsRateAndName) {
  // 512 KiB of 2 MiB is 25%, which fills 2 of the 10 bar cells.
  std::string line = progress_line(512 * 1024, 2 * 1024 * 1024, 1.5 * 1024 * 1024, "docs/表.txt", 100);
  EXPECT_EQ(line.rfind("[##--------]  25% ", 0), 0u) << line;
  EXPECT_NE(line.find("512.0 KiB / 2.0 MiB"), std::string::npos) << line;
  EXPECT_NE(line.find("1.5 MiB/s"), std::string::npos) << line;
  EXPECT_EQ(line.substr(line.size() - std::string("docs/表.txt").size()), "docs/表.txt") << line;
}

TEST(ProgressBar, LongNamesAreCutAtTheFrontToFitTheWidth) {
  const std::string name = "フォルダ/とても長い名前のファイルです.txt";
  for (size_t width : {30u, 40u, 60u, 70u}) {
    std::string line = progress_line(1, 3, 0, name, width);
    EXPECT_LE(columns(line), width) << line;
    EXPECT_GE(columns(line), width - 1) << line;  // a double-width character may not fit the last column
    EXPECT_NE(line.find("..."), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 4), ".txt") << line;
  }
}

TEST(ProgressBar, NarrowTerminalsKeepTheShareAndSomeOfTheName) {
  // At width 24 the bar goes, but the percentage and the name's end remain.
  std::string line = progress_line(3, 4, 1, "name.txt", 24);
  EXPECT_EQ(line.rfind(" 75% ", 0), 0u) << line;
  EXPECT_EQ(line.substr(line.size() - 8), "name.txt") << line;
}

TEST(ProgressBar, EmptyTotalsShowAsComplete) {
  // An empty total counts as done.
  EXPECT_NE(progress_line(0, 0, 0, "empty", 80).find("100%"), std::string::npos);
}

}  // namespace
