// The portable tool on a terminal: the password typed without echo, the
// overwrite question, the progress line, and Ctrl-C as Cancel.
#include <gtest/gtest.h>

#include "support/archive_fixture.h"
#include "support/cli_run.h"
#include "support/extraction_fixture.h"
#include "support/temp_dir.h"

namespace {

using quorvex::pack::header_fields;
using quorvex::pack::payload_writer;

class CliTerminal : public ::testing::Test {
 protected:
  // Writes the payload under the given header to dir/archive.exe and returns its path for the
  // command line. Each call replaces the previous archive.
  std::string write_archive(const std::vector<uint8_t>& payload, const header_fields& header = {}) {
    write_file(dir / "archive.exe", archive_file_bytes(header, payload));
    return (dir / "archive.exe").string();
  }
  std::string out() const { return (dir / "out").string(); }
  temp_dir dir;
};

// one.txt expands to "A" and two.txt to "aaaaa", as the overwrite tests' expectations show.
std::vector<uint8_t> two_files() {
  payload_writer writer;
  writer.add_coded_file("one.txt", {}, 1, coded_one_a().coded);
  writer.add_coded_file("two.txt", {}, 5, coded_five_a().coded);
  return writer.take();
}

// The tests type right-one at the prompt to open an archive with this header.
header_fields protected_header() {
  header_fields header;
  header.protection_byte = 1;
  header.password = "right-one";
  return header;
}

TEST_F(CliTerminal, ThePasswordIsTypedWithoutEchoAndMayBeTypedAgain) {
  std::string archive = write_archive(two_files(), protected_header());
  // The script pairs each expected text with the keys typed after it: a wrong password, the "wrong
  // password" message with nothing to type, then the right password at the repeated prompt.
  cli_result r = run_cli_on_terminal({"test", archive}, {{"Password for " + archive + ": ", "wrong-one\n"},
                                                         {"wrong password", ""},
                                                         {"Password for " + archive + ": ", "right-one\n"}});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("sound"), std::string::npos) << r.out;
  // Neither password appears in the captured terminal output, which shows the typing was not
  // echoed.
  EXPECT_EQ(r.out.find("wrong-one"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("right-one"), std::string::npos) << r.out;
}

TEST_F(CliTerminal, NoPasswordEndsWithCode3AndCtrlCAtThePromptWithCode7) {
  std::string archive = write_archive(two_files(), protected_header());
  // \x04 is Ctrl-D, end of input on a terminal: no password is given and the run ends with 3. \x03
  // is Ctrl-C and ends it with 7.
  EXPECT_EQ(run_cli_on_terminal({"test", archive}, {{"Password for", "\x04"}}).exit_code, 3);
  EXPECT_EQ(run_cli_on_terminal({"test", archive}, {{"Password for", "\x03"}}).exit_code, 7);
  // After the third wrong password the tool stops asking and ends with 3.
  cli_result thrice = run_cli_on_terminal(
      {"test", archive}, {{"Password for", "a\n"}, {"Password for", "b\n"}, {"Password for", "c\n"}});
  EXPECT_EQ(thrice.exit_code, 3) << thrice.out;
}

// The full question with its five answers, matched exactly as the cue for the keys.
std::string question(const std::string& name) {
  return name + " already exists. Overwrite it? [y]es, [n]o, [a]ll, [N]one, [c]ancel: ";
}

// Each search restarts one past the previous find, so overlapping matches count too: "aa" in "aaa"
// counts 2.
size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

struct answer_case {
  std::string keys;
  int exit_code;
  std::string one, two;  // the files afterwards
};

TEST_F(CliTerminal, TheOverwriteQuestionTakesYesNoCancelAndCtrlC) {
  // y writes "A" into one.txt. n keeps "old" and still writes two.txt. c and Ctrl-C both end with
  // 7 before two.txt is written; tree_of then lacks it, and files["two.txt"] yields the empty
  // string.
  const answer_case cases[] = {
      {"y\n", 0, "A", "aaaaa"},
      {"n\n", 0, "old", "aaaaa"},
      {"c\n", 7, "old", ""},
      {"\x03", 7, "old", ""},
  };
  std::string archive = write_archive(two_files());
  for (const answer_case& c : cases) {
    std::filesystem::remove_all(dir / "out");
    write_file(dir / "out" / "one.txt", std::string("old"));
    // The answer is typed only when the question about one.txt appears.
    cli_result r = run_cli_on_terminal({"extract", archive, "-d", out()}, {{question("one.txt"), c.keys}});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
    auto files = tree_of(dir / "out");
    EXPECT_EQ(files["one.txt"], c.one) << c.keys;
    EXPECT_EQ(files["two.txt"], c.two) << c.keys;
  }
}

// Three files exist; a fourth is new. One answer decides them all.
TEST_F(CliTerminal, AllAndNoneAnswerTheQuestionForEveryLaterFileToo) {
  // a means yes and N means no for this and every later existing file, so the question appears
  // once. new.txt has nothing in its way and is written either way.
  const answer_case cases[] = {
      {"a\n", 0, "A", "aaaaa"},
      {"N\n", 0, "old", "old"},
  };
  payload_writer writer;
  writer.add_coded_file("one.txt", {}, 1, coded_one_a().coded);
  writer.add_coded_file("two.txt", {}, 5, coded_five_a().coded);
  // The backslash separator puts this entry at sub/three.txt.
  writer.add_coded_file("sub\\three.txt", {}, 1, coded_one_a().coded);
  writer.add_coded_file("new.txt", {}, 1, coded_one_a().coded);
  std::string archive = write_archive(writer.take());
  for (const answer_case& c : cases) {
    std::filesystem::remove_all(dir / "out");
    for (const char* name : {"one.txt", "two.txt", "sub/three.txt"}) write_file(dir / "out" / name, std::string("old"));
    cli_result r = run_cli_on_terminal({"extract", archive, "-d", out()}, {{question("one.txt"), c.keys}});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
    EXPECT_EQ(count_of(r.out, "already exists"), 1u) << r.out;
    auto files = tree_of(dir / "out");
    EXPECT_EQ(files["one.txt"], c.one) << c.keys;
    EXPECT_EQ(files["two.txt"], c.two) << c.keys;
    // sub/three.txt shares one.txt's expectation: both come from coded_one_a, so they are "A"
    // after a and "old" after N.
    EXPECT_EQ(files["sub/three.txt"], c.one) << c.keys;
    EXPECT_EQ(files["new.txt"], "A") << c.keys;
  }
}

// Data that decodes slowly enough for a Ctrl-C to land inside it.
std::vector<uint8_t> noisy_bytes(size_t size) {
  // A linear congruential generator with a fixed seed, so the data is the same on every run. Each
  // byte is the state's top eight bits.
  std::vector<uint8_t> data(size);
  uint32_t state = 12345;
  for (uint8_t& byte : data) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return data;
}

TEST_F(CliTerminal, CtrlCWhileAFileIsWrittenDeletesItAndKeepsTheFilesBefore) {
  payload_writer writer(quorvex::pack::level::fast);
  writer.add_coded_file("first.txt", {}, 1, coded_one_a().coded);
  // 24 << 20 is 24 MiB, coded by the writer at the fast level, unlike the pre-coded entries around
  // it.
  writer.add_file("big.bin", {}, noisy_bytes(24 << 20));
  writer.add_coded_file("last.txt", {}, 1, coded_one_a().coded);
  std::string archive = write_archive(writer.take());

  // The progress line names the file and the bytes written so far.
  cli_result r = run_cli_on_terminal({"extract", archive, "-d", out()}, {{"written  big.bin", "\x03"}});
  EXPECT_EQ(r.exit_code, 7) << r.out;
  EXPECT_NE(r.out.find("%"), std::string::npos);
  // Only first.txt remains: the partly written big.bin is gone and last.txt was never written.
  EXPECT_EQ(tree_of(dir / "out"), (std::map<std::string, std::string>{{"first.txt", "A"}}));
}

// On a terminal the progress line is drawn at least once; -q leaves the
// terminal blank.
TEST_F(CliTerminal, QuietLeavesTheTerminalBlank) {
  std::string archive = write_archive(two_files());
  // Without -q, a terminal run draws the progress line, which contains "written  " with two
  // spaces.
  cli_result shown = run_cli_on_terminal({"extract", archive, "-d", out()}, {});
  EXPECT_EQ(shown.exit_code, 0) << shown.out;
  EXPECT_NE(shown.out.find("written  "), std::string::npos) << shown.out;
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"test", "-q", archive}, {"extract", "-q", archive, "-d", out() + "2"}}) {
    cli_result quiet = run_cli_on_terminal(arguments, {});
    EXPECT_EQ(quiet.exit_code, 0) << quiet.out;
    // The captured terminal output must be wholly empty.
    EXPECT_EQ(quiet.out, "") << arguments[0];
  }
}

}  // namespace
