// quorvex convert: each format it writes, read back by the system's own
// tools, gives the packed tree with its times; a protected archive needs its
// password; a name extract would refuse ends the run with nothing made; and
// a converted archive packs again into the bytes it came from.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/archive_fixture.h"
#include "support/cli_run.h"
#include "support/environment.h"
#include "support/extraction_fixture.h"
#include "support/sample_tree.h"
#include "support/temp_dir.h"

#ifdef QUORVEX_CLI

namespace {

namespace fs = std::filesystem;

// Each test gets its own temp_dir, so packed.exe, out/ and unpacked/ never carry over from another
// test.
class Convert : public ::testing::Test {
 protected:
  // out/ is made before any convert runs, so the refusal tests can call fs::is_empty on it, which
  // would throw on a missing folder, to show a failed run wrote nothing.
  Convert() { fs::create_directories(dir / "out"); }

  // The sample tree packed into packed.exe with the options given.
  void pack_tree(std::vector<std::string> options = {}) {
    // Whole seconds: a zip keeps no finer time.
    make_tree(dir / "tree", 0);
    std::vector<std::string> arguments = {"pack", "-o", packed()};
    // Extra options such as a password or time source go between the output name and the -C folder
    // argument.
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"-C", (dir / "tree").string(), "."});
    cli_result r = run_cli(arguments);
    // An ASSERT inside a void helper only returns from pack_tree; the calling test then goes on
    // with no archive and fails at its own first check.
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  std::string packed() const { return (dir / "packed.exe").string(); }
  std::string out(const std::string& name) const { return (dir / "out" / name).string(); }

  environment_variable unset{"SOURCE_DATE_EPOCH", nullptr};  // the caller's must not leak in
  temp_dir dir;
};

// Every file's bytes and last-write time to the second, and every folder.
void expect_same_tree(const fs::path& expected_root, const fs::path& actual_root, const std::string& what) {
  // Each name maps to an optional that is empty for a folder, so comparing has_value catches a
  // folder on one side and a file on the other.
  auto expected = contents_of(expected_root), actual = contents_of(actual_root);
  // Equal sizes together with each expected name being found once mean both trees hold exactly the
  // same names.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (const auto& [name, state] : expected) {
    ASSERT_EQ(actual.count(name), 1u) << what << ": " << name;
    ASSERT_EQ(actual[name].has_value(), state.has_value()) << what << ": " << name;
    if (!state) continue;
    EXPECT_TRUE(actual[name]->bytes == state->bytes) << what << ": " << name;
    // Only the seconds are compared; the nanosecond part is not checked.
    EXPECT_EQ(actual[name]->last_write.tv_sec, state->last_write.tv_sec) << what << ": " << name;
  }
}

// Each format is written into out/ and unpacked by an outside tool into its own folder under
// unpacked/, so one format's files cannot satisfy another's check.
TEST_F(Convert, EachFormatReadBackGivesTheTreeWithItsTimes) {
  pack_tree();
  struct {
    const char* name;
    const char* unpacked_by;  // run in the folder to unpack into, with the archive's path after it
  } const formats[] = {
      {"x.zip", "unzip -q"},
      {"x.tar", "bsdtar -xf"},
      {"x.tar.gz", "tar -xzf"},
      {"x.tar.xz", "tar -xJf"},
      {"x.tar.zst", "tar --zstd -xf"},
      {"x.7z", "7z x -bd -bso0"},
  };
  for (const auto& format : formats) {
    cli_result r = run_cli({"convert", packed(), out(format.name)});
    ASSERT_EQ(r.exit_code, 0) << format.name << "\n" << r.err;
    const fs::path unpacked = dir / "unpacked" / format.name;
    fs::create_directories(unpacked);
    // The tool runs under a UTF-8 locale, and its stderr is folded into out so a failed ASSERT
    // prints what the tool said.
    shell_result unpack = run_shell("cd " + shell_quoted(unpacked.string()) + " && LC_ALL=C.UTF-8 " + format.unpacked_by + " " +
                                    shell_quoted(out(format.name)) + " 2>&1");
    ASSERT_EQ(unpack.status, 0) << format.name << "\n" << unpack.out;
    expect_same_tree(dir / "tree", unpacked, format.name);
  }
}

TEST_F(Convert, MinusWritesATarToStandardOutput) {
  pack_tree();
  // With "-" as the output name, the tar goes to standard output; r.out is saved to stream.tar so
  // tar can read it as a file.
  cli_result r = run_cli({"convert", packed(), "-"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  write_file(dir / "stream.tar", r.out);
  const fs::path unpacked = dir / "unpacked";
  fs::create_directories(unpacked);
  shell_result unpack = run_shell("tar -xf " + shell_quoted((dir / "stream.tar").string()) + " -C " + shell_quoted(unpacked.string()) + " 2>&1");
  ASSERT_EQ(unpack.status, 0) << unpack.out;
  expect_same_tree(dir / "tree", unpacked, "stdout");
}

TEST_F(Convert, TheFormatComesFromTheNameOrFromFormat) {
  pack_tree();
  // --format wins over the .bin name, and unzip -tq then checks the result as a zip.
  ASSERT_EQ(run_cli({"convert", "--format", "zip", packed(), out("archive.bin")}).exit_code, 0);
  EXPECT_EQ(run_shell("unzip -tq " + shell_quoted(out("archive.bin")) + " >/dev/null 2>&1").status, 0);
  // A .rar name matches no format, so the run exits with 2, hints at --format and creates no file.
  cli_result unknown = run_cli({"convert", packed(), out("archive.rar")});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_NE(unknown.err.find("give --format"), std::string::npos) << unknown.err;
  EXPECT_FALSE(fs::exists(out("archive.rar")));
}

TEST_F(Convert, AProtectedArchiveNeedsItsPassword) {
  pack_tree({"--password", "秘密"});
  cli_result without = run_cli({"convert", packed(), out("x.tar")});
  // Exit code 3 covers both a missing password and a wrong one.
  EXPECT_EQ(without.exit_code, 3) << without.err;
  cli_result wrong = run_cli({"convert", packed(), out("x.tar"), "-p", "other"});
  EXPECT_EQ(wrong.exit_code, 3) << wrong.err;
  EXPECT_TRUE(fs::is_empty(dir / "out"));
  // The password reaches the third run only through QUORVEX_PASSWORD, not through -p.
  environment_variable password("QUORVEX_PASSWORD", "秘密");
  cli_result right = run_cli({"convert", packed(), out("x.tar")});
  ASSERT_EQ(right.exit_code, 0) << right.err;
  const fs::path unpacked = dir / "unpacked";
  fs::create_directories(unpacked);
  ASSERT_EQ(run_shell("tar -xf " + shell_quoted(out("x.tar")) + " -C " + shell_quoted(unpacked.string())).status, 0);
  expect_same_tree(dir / "tree", unpacked, "protected");
}

// Each case puts a harmless first.txt before the hostile name, so an empty out/ shows that no
// output file is started before every name has been checked.
TEST_F(Convert, ANameExtractWouldRefuseEndsTheRunWithNothingMade) {
  struct {
    const char* name;
    int exit_code;
  } const cases[] = {
      {"..\\evil.txt", 6},
      {"docs\\CON", 6},
      {"a\x01" "b", 6},
      {"\\root.txt", 6},
  };
  for (const auto& c : cases) {
    quorvex::pack::payload_writer w;
    w.add_coded_file("first.txt", {}, 1, coded_one_a().coded);
    w.add_coded_file(c.name, {}, 1, coded_one_a().coded);
    // hostile.exe is rewritten for each case, so every run sees only its own bad name.
    write_file(dir / "hostile.exe", archive_file_bytes({}, w.take()));
    cli_result r = run_cli({"convert", (dir / "hostile.exe").string(), out("x.zip")});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find("refusing the entry"), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_TRUE(fs::is_empty(dir / "out")) << c.name;
  }
}

TEST_F(Convert, ARoundTripThroughEachFormatGivesTheFirstArchivesBytes) {
  // The fixed time source gives the first pack and each repack the same recorded times, which the
  // byte comparison needs.
  pack_tree({"--time-source", "fixed=2024-05-01T12:00:00Z"});
  const std::vector<uint8_t> first = read_file(packed());
  for (const char* name : {"x.zip", "x.tar", "x.tar.gz", "x.tar.xz", "x.tar.zst", "x.7z"}) {
    ASSERT_EQ(run_cli({"convert", packed(), out(name)}).exit_code, 0) << name;
    const std::string again = (dir / "again.exe").string();
    // The converted archive, given with a leading @, is the input of a fresh pack into again.exe.
    cli_result r = run_cli({"pack", "-o", again, "--time-source", "fixed=2024-05-01T12:00:00Z", "@" + out(name)});
    ASSERT_EQ(r.exit_code, 0) << name << "\n" << r.err;
    EXPECT_TRUE(read_file(again) == first) << name;
  }
}

// The lines of `list --json` without their creation times.
std::string without_creation(std::string listed) {
  const std::string field = "\"creation\":";
  // Each "creation": field is cut up to and including the next comma, e.g.
  // {"n":"a","creation":5,"size":1} becomes {"n":"a","size":1}; the loop repeats until no such
  // field is left.
  for (size_t at; (at = listed.find(field)) != std::string::npos;) {
    size_t end = listed.find(',', at);
    listed.erase(at, end - at + 1);
  }
  return listed;
}

// A tar keeps the last-write and access times to the 100 ns the archive
// holds; it has no creation time, which the last write then stands for.
TEST_F(Convert, ATarKeepsTheLastWriteAndAccessTimes) {
  pack_tree();
  ASSERT_EQ(run_cli({"convert", packed(), out("own.tar")}).exit_code, 0);
  const std::string again = (dir / "again.exe").string();
  ASSERT_EQ(run_cli({"pack", "-o", again, "@" + out("own.tar")}).exit_code, 0);
  std::string first_list = without_creation(run_cli({"list", "--json", packed()}).out);
  std::string again_list = without_creation(run_cli({"list", "--json", again}).out);
  // This check makes sure the equality below also covers access times rather than passing on
  // output that has none.
  EXPECT_NE(first_list.find("\"access\":"), std::string::npos) << first_list;
  EXPECT_EQ(again_list, first_list);
}

}  // namespace

#endif
