// The tool in the user's language: under a Japanese locale its usage errors,
// refusals and questions are Japanese, the answers of both languages work,
// and every exit code is the one the English run ends with; po/ja.po has a
// translation for every English text of the sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/archive_fixture.h"
#include "support/cli_run.h"
#include "support/environment.h"
#include "support/extraction_fixture.h"
#include "support/temp_dir.h"

namespace {

using quorvex::pack::payload_writer;

// LANG=ja_JP.UTF-8 as a Japanese user's shell has it, for the runs of the
// object's life.
struct japanese_locale {
  // LC_ALL and LANGUAGE are given nullptr next to LANG because, in the usual gettext lookup,
  // either one set in the caller's environment outranks LANG and would hide the Japanese catalog.
  environment_variable all_{"LC_ALL", nullptr};
  environment_variable language_{"LANGUAGE", nullptr};
  environment_variable lang_{"LANG", "ja_JP.UTF-8"};
};

// The cast to unsigned char matters: where char is signed, a byte of a UTF-8 Japanese character
// reads as negative and would never compare >= 0x80.
bool has_non_ascii(const std::string& text) {
  for (char c : text) {
    // One high-bit byte is enough, so any UTF-8 encoded Japanese character in the text makes the
    // result true.
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

class CliLanguage : public ::testing::Test {
 protected:
  // one.txt has size 1 and two.txt has size 5. The verdict in HelpAndVerdictAreJapaneseToo counts
  // exactly these: 2 files and 1 + 5 = 6 bytes.
  std::string write_archive() {
    payload_writer writer;
    writer.add_coded_file("one.txt", {}, 1, coded_one_a().coded);
    writer.add_coded_file("two.txt", {}, 5, coded_five_a().coded);
    write_file(dir / "archive.exe", archive_file_bytes({}, writer.take()));
    return (dir / "archive.exe").string();
  }
  std::string out() const { return (dir / "out").string(); }
  temp_dir dir;
};

struct language_case {
  std::vector<std::string> arguments;
  std::string japanese_part;  // shown on stderr under the Japanese locale
};

TEST_F(CliLanguage, JapaneseLocaleSpeaksJapaneseWithTheSameExitCodes) {
  // plain.txt does two jobs: it is the file that list finds is not an archive, and the -d
  // destination that is not a folder. in/a.txt gives pack a real input, so in its case only the
  // bad --launch is refused.
  write_file(dir / "plain.txt", std::string("not an archive"));
  write_file(dir / "in/a.txt", std::string("a"));
  const std::string archive = write_archive();
  const language_case cases[] = {
      {{"extract"}, "ARCHIVE が指定されていません"},
      {{"extract", archive, "--overwrite", "often"}, "--overwrite に指定できるのは ask、always、never です"},
      {{"frobnicate"}, "不明なコマンドです: frobnicate"},
      {{"pack", "-o", (dir / "out.exe").string()}, "アーカイブに入れるファイルかフォルダを 1 つ以上指定してください"},
      {{"list", (dir / "plain.txt").string()}, "Quorvex のファイルではないようです"},
      {{"pack", "-o", (dir / "out.exe").string(), "--launch", "b.txt", (dir / "in").string()},
       "--launch 'b.txt' はアーカイブにありません"},
      {{"extract", archive, "-d", (dir / "plain.txt").string()}, "フォルダではありません"},
  };
  for (const language_case& c : cases) {
    // The run outside japanese_locale is the reference, and the Japanese run must end with its
    // exit code.
    cli_result english = run_cli(c.arguments, dir.path());
    cli_result translated;
    {
      // The locale lives only in this block, so the next case's reference run is back under the
      // caller's environment.
      japanese_locale locale;
      translated = run_cli(c.arguments, dir.path());
    }
    EXPECT_NE(english.exit_code, 0) << c.japanese_part;
    EXPECT_EQ(translated.exit_code, english.exit_code) << english.err << translated.err;
    // Checks that the message text came from the translation and not from English text that
    // already held non-ASCII bytes.
    EXPECT_FALSE(has_non_ascii(english.err)) << english.err;
    EXPECT_NE(translated.err.find(c.japanese_part), std::string::npos) << translated.err;
  }
  // Both pack cases are refused, so neither may leave out.exe behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "out.exe"));
}

TEST_F(CliLanguage, HelpAndVerdictAreJapaneseToo) {
  const std::string archive = write_archive();
  japanese_locale locale;
  cli_result help = run_cli({"extract", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("使い方: quorvex extract ARCHIVE"), std::string::npos) << help.out;
  cli_result tested = run_cli({"test", archive});
  EXPECT_EQ(tested.exit_code, 0) << tested.err;
  // The whole of stdout must be this one line, with nothing else printed around the verdict.
  EXPECT_EQ(tested.out, archive + ": 正常です: ファイル 2 個、フォルダ 0 個、6 バイト\n");
}

struct answer_case {
  bool japanese;  // else the tests' English
  std::string question;
  // Typed at the terminal once the question has appeared.
  std::string keys;
  int exit_code;
  // An empty string means "absent": tree_of's operator[] yields "" for a missing name, so a cancel
  // at the first question leaves two.txt unwritten.
  std::string one, two;  // the files afterwards
};

// The letters work in both languages, the words in their own.
TEST_F(CliLanguage, TheOverwriteQuestionIsAskedAndAnsweredInEitherLanguage) {
  const std::string japanese_question =
      "one.txt はすでに存在します。上書きしますか? [y]はい [n]いいえ [a]すべて上書き [N]すべてスキップ [c]キャンセル: ";
  const std::string english_question = "one.txt already exists. Overwrite it? [y]es, [n]o, [a]ll, [N]one, [c]ancel: ";
  const answer_case cases[] = {
      {true, japanese_question, "はい\n", 0, "A", "aaaaa"},
      {true, japanese_question, "いいえ\n", 0, "old", "aaaaa"},
      {true, japanese_question, "y\n", 0, "A", "aaaaa"},
      {true, japanese_question, "yes\n", 0, "A", "aaaaa"},
      {true, japanese_question, "N\n", 0, "old", "aaaaa"},
      {true, japanese_question, "キャンセル\n", 7, "old", ""},
      {true, japanese_question, "c\n", 7, "old", ""},
      {false, english_question, "yes\n", 0, "A", "aaaaa"},
      {false, english_question, "no\n", 0, "old", "aaaaa"},
      {false, english_question, "cancel\n", 7, "old", ""},
  };
  const std::string archive = write_archive();
  for (const answer_case& c : cases) {
    // Each case starts from an out folder holding only one.txt with "old", so the question comes
    // at the first entry.
    std::filesystem::remove_all(dir / "out");
    write_file(dir / "out" / "one.txt", std::string("old"));
    // std::optional lets the locale exist only in the Japanese cases, while its lifetime still
    // ends with each iteration.
    std::optional<japanese_locale> locale;
    if (c.japanese) locale.emplace();
    cli_result r = run_cli_on_terminal({"extract", archive, "-d", out()}, {{c.question, c.keys}});
    // Exit code 7 is what cancelling ends with, in either language.
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
    auto files = tree_of(dir / "out");
    EXPECT_EQ(files["one.txt"], c.one) << c.keys;
    EXPECT_EQ(files["two.txt"], c.two) << c.keys;
  }
}

TEST(CliTranslations, EveryEnglishTextHasAJapaneseTranslation) {
  // 2>&1 folds the script's and msgfmt's messages into out, where the checks below look for them.
  shell_result check = run_shell("bash '" QUORVEX_SOURCE_DIR "/scripts/update-po' --check 2>&1");
  const std::string& out = check.out;
  EXPECT_EQ(check.status, 0) << out;
  // msgfmt --statistics names only the translated ones.
  EXPECT_NE(out.find("ja: "), std::string::npos) << out;
  // Either word in the statistics would mean some English text has no usable Japanese one.
  EXPECT_EQ(out.find("untranslated"), std::string::npos) << out;
  EXPECT_EQ(out.find("fuzzy"), std::string::npos) << out;
}

}  // namespace
