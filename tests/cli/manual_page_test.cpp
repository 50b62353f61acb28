// The manual page, doc/quorvex.1, and its Japanese translation,
// doc/ja/quorvex.1: man shows them without a warning, each command's part
// names exactly the options that `quorvex COMMAND --help` names, and `cmake
// --install` puts them where man looks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli/progress_bar.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace {

const std::string page = QUORVEX_SOURCE_DIR "/doc/quorvex.1";

// What a shell command prints on stdout.
std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  int status = pclose(pipe);
  if (status != 0) out += "\n(exit status " + std::to_string(status) + ")";
  return out;
}

const std::string render = "LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man -l " + page;

TEST(CliManualPage, ManShowsItWithoutAWarning) {
  EXPECT_EQ(output_of(render + " 2>&1 >/dev/null"), "");
  EXPECT_EQ(output_of("groff -man -ww -z " + page + " 2>&1"), "");
  const std::string shown = output_of(render + " 2>/dev/null");
  for (const char* part : {"QUORVEX(1)", "SYNOPSIS", "PATTERNS", "EXIT STATUS", "SECURITY", "quorvex extract"}) {
    EXPECT_NE(shown.find(part), std::string::npos) << part << "\n" << shown;
  }
}

// The options a --help names: the words in front of each option's text,
// "  -p, --password PW  the ..." giving -p and --password.
std::set<std::string> options_in_help(const std::string& help) {
  static const std::regex option_line(R"(^ +(-[-A-Za-z]*(, -[-A-Za-z]*)*))");
  static const std::regex option_word("-[-A-Za-z]+");
  std::set<std::string> options;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    std::smatch found;
    if (!std::regex_search(line, found, option_line)) continue;
    const std::string words = found[1];
    for (std::sregex_iterator w(words.begin(), words.end(), option_word), end; w != end; ++w) options.insert(w->str());
  }
  return options;
}

// The options a part of the page names in the tags of its .TP paragraphs,
// roff's "\-" read as "-".
std::set<std::string> options_in_page(const std::string& part) {
  static const std::regex option_word(R"((^|[\s"])(-[-A-Za-z]+))");
  std::set<std::string> options;
  std::istringstream lines(std::regex_replace(part, std::regex(R"(\\-)"), "-"));
  bool tag = false;
  for (std::string line; std::getline(lines, line); tag = line == ".TP") {
    if (!tag) continue;
    for (std::sregex_iterator w(line.begin(), line.end(), option_word), end; w != end; ++w) options.insert((*w)[2]);
  }
  return options;
}

// From the command's .SS heading to the next heading; "" for the part on
// quorvex without a command.
std::string part_of(const std::string& source, const std::string& command) {
  const std::string heading = ".SS \"quorvex" + (command.empty() ? "" : " " + command) + "\"\n";
  size_t start = source.find(heading);
  if (start == std::string::npos) return "";
  size_t end = source.find("\n.S", start + heading.size());
  return source.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(CliManualPage, EachCommandsPartNamesTheOptionsOfItsHelp) {
  std::ifstream in(page);
  std::stringstream source;
  source << in.rdbuf();
  ASSERT_FALSE(source.str().empty()) << page;
  for (const std::string command : {"", "list", "test", "extract", "pack", "convert"}) {
    cli_result help = run_cli(command.empty() ? std::vector<std::string>{"--help"}
                                              : std::vector<std::string>{command, "--help"});
    ASSERT_EQ(help.exit_code, 0) << command;
    std::set<std::string> in_help = options_in_help(help.out);
    EXPECT_TRUE(in_help.count("--help")) << command << "\n" << help.out;
    EXPECT_EQ(options_in_page(part_of(source.str(), command)), in_help) << command;
  }
}

std::string text_of(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The Japanese page as the build makes it: with the break points groff
// needs between Japanese characters.
const std::string japanese_page = QUORVEX_BUILD_DIR "/man/ja/quorvex.1";

TEST(CliManualPage, JapanesePageShowsWithoutAWarning) {
  const std::string render_ja = "LC_ALL=ja_JP.UTF-8 MANWIDTH=80 MANPAGER=cat man --warnings -E UTF-8 -l " + japanese_page;
  EXPECT_EQ(output_of(render_ja + " 2>&1 >/dev/null"), "");
  EXPECT_EQ(output_of("preconv " + japanese_page + " | groff -man -ww -z -Tutf8 2>&1"), "");
  const std::string shown = output_of(render_ja + " 2>/dev/null");
  for (const char* part : {"QUORVEX(1)", "書式", "パターン", "終了ステータス", "セキュリティ", "quorvex extract"}) {
    EXPECT_NE(shown.find(part), std::string::npos) << part << "\n" << shown;
  }
  // Every line fits: groff found a place to break each one.
  std::istringstream lines(shown);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(text_columns(line), 80u) << line;
}

TEST(CliManualPage, JapanesePageNamesTheOptionsOfTheEnglishOne) {
  const std::string english = text_of(page), japanese = text_of(QUORVEX_SOURCE_DIR "/doc/ja/quorvex.1");
  ASSERT_FALSE(japanese.empty());
  for (const std::string command : {"", "list", "test", "extract", "pack", "convert"}) {
    EXPECT_FALSE(options_in_page(part_of(english, command)).empty()) << command;
    EXPECT_EQ(options_in_page(part_of(japanese, command)), options_in_page(part_of(english, command))) << command;
  }
}

TEST(CliManualPage, CmakeInstallPutsItWhereManLooks) {
  temp_dir prefix;
  std::string log = output_of(std::string("\"") + QUORVEX_CMAKE_COMMAND + "\" --install \"" + QUORVEX_BUILD_DIR +
                              "\" --prefix \"" + prefix.path().string() + "\" 2>&1");
  const std::filesystem::path man = prefix / "share" / "man";
  EXPECT_TRUE(std::filesystem::exists(man / "man1" / "quorvex.1.gz")) << log;
  EXPECT_TRUE(std::filesystem::exists(man / "ja" / "man1" / "quorvex.1.gz")) << log;
  const std::string show = "MANPATH=\"" + man.string() + "\" MANWIDTH=80 MANPAGER=cat man ";
  EXPECT_NE(output_of("LC_ALL=C.UTF-8 " + show + "quorvex 2>&1").find("SYNOPSIS"), std::string::npos);
  EXPECT_NE(output_of("LC_ALL=C.UTF-8 " + show + "-L ja quorvex 2>&1").find("書式"), std::string::npos);
  EXPECT_NE(output_of("LC_ALL=ja_JP.UTF-8 " + show + "quorvex 2>&1").find("書式"), std::string::npos);
}

}  // namespace
