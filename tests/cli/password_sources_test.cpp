// Where pack, list, test and extract take the password from: -p (pack:
// --password), then --password-file, then QUORVEX_PASSWORD, then the
// terminal; the file gives its first line without its line end.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "support/archive_fixture.h"
#include "support/cli_run.h"
#include "support/environment.h"
#include "support/extraction_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using quorvex::pack::header_fields;
using quorvex::pack::payload_writer;

// Each test gets its own temporary folder, and QUORVEX_PASSWORD stays unset while the fixture
// lives, so only what a case sets can reach a run.
class CliPasswordSources : public ::testing::Test {
 protected:
  // A protected archive whose password is `password` (code page 932 bytes).
  std::string protected_archive(const std::string& password = "secret") {
    // One file, a.txt, holding the coded form from coded_one_a. A protection byte of 1 and the
    // header password make the archive protected.
    payload_writer writer;
    writer.add_coded_file("a.txt", {}, 1, coded_one_a().coded);
    header_fields header;
    header.protection_byte = 1;
    header.password = password;
    write_file(dir / "archive.exe", archive_file_bytes(header, writer.take()));
    return (dir / "archive.exe").string();
  }
  // Every call rewrites the same file, so each loop case sees only its own content.
  std::string password_file(const std::string& content) {
    write_file(dir / "password", content);
    return (dir / "password").string();
  }

  temp_dir dir;
  // Set to null here, so a value in the caller's environment cannot decide any case.
  environment_variable unset_{"QUORVEX_PASSWORD", nullptr};  // the caller's must not reach the runs
};

// One row gives which sources are present and how test must end: an exit code and a phrase found
// in stdout or stderr.
struct source_case {
  const char* what;
  std::optional<std::string> option;  // -p
  std::optional<std::string> file;    // the password file's content
  // Null and "" differ. Null leaves the variable unset, while "" sets it empty, which the cases
  // expect to count as no password.
  const char* variable;               // QUORVEX_PASSWORD; null: unset
  int exit_code;
  std::string says;
};

// An earlier source that is given but wrong still fails with exit 3; the later, right one is never
// tried. From the file, only the first line counts, ending at LF or CR LF. A leading UTF-8 byte
// order mark is dropped, but a trailing space is kept, so it makes the password wrong. A zero byte
// in that line gives exit 2.
TEST_F(CliPasswordSources, TheFirstSourceGivenWinsAndTheFileGivesItsFirstLine) {
  const source_case cases[] = {
      {"-p", "secret", std::nullopt, nullptr, 0, "sound"},
      {"a file ending in LF", std::nullopt, "secret\nnext line\n", nullptr, 0, "sound"},
      {"a file ending in CR LF", std::nullopt, "secret\r\nnext line\r\n", nullptr, 0, "sound"},
      {"a file without a line end", std::nullopt, "secret", nullptr, 0, "sound"},
      {"a file with a UTF-8 byte order mark", std::nullopt, "\xEF\xBB\xBFsecret\n", nullptr, 0, "sound"},
      {"a file whose line has a trailing space", std::nullopt, "secret \n", nullptr, 3, "wrong password"},
      {"QUORVEX_PASSWORD", std::nullopt, std::nullopt, "secret", 0, "sound"},
      {"an empty QUORVEX_PASSWORD is none", std::nullopt, std::nullopt, "", 3, "the archive is protected"},
      {"-p before the file", "secret", "wrong\n", nullptr, 0, "sound"},
      {"-p before the file, wrong", "wrong", "secret\n", nullptr, 3, "wrong password"},
      {"the file before QUORVEX_PASSWORD", std::nullopt, "secret\n", "wrong", 0, "sound"},
      {"the file before QUORVEX_PASSWORD, wrong", std::nullopt, "wrong\n", "secret", 3, "wrong password"},
      {"-p before QUORVEX_PASSWORD", "wrong", std::nullopt, "secret", 3, "wrong password"},
      {"a zero byte in the first line", std::nullopt, std::string("sec\0ret\n", 8), nullptr, 2, "holds a zero byte"},
  };
  // A single archive serves every case; only the arguments and the variable change.
  const std::string archive = protected_archive();
  for (const source_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Lives only for this loop pass, so each case starts from its own setting.
    environment_variable variable("QUORVEX_PASSWORD", c.variable);
    std::vector<std::string> arguments = {"test", archive};
    if (c.option) arguments.insert(arguments.end(), {"-p", *c.option});
    if (c.file) arguments.insert(arguments.end(), {"--password-file", password_file(*c.file)});
    cli_result r = run_cli(arguments);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    // Both streams are searched together, since the phrase may come on either.
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
  }
}

// A missing path and a folder both count as unreadable. Either gives exit 2 with a message that
// names the path.
TEST_F(CliPasswordSources, APasswordFileThatCannotBeReadIsAUsageError) {
  const std::string archive = protected_archive();
  fs::create_directories(dir / "folder");
  for (const fs::path& file : {dir / "missing", dir / "folder"}) {
    cli_result r = run_cli({"test", archive, "--password-file", file.string()});
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_NE(r.err.find("cannot read the password file " + file.string()), std::string::npos) << r.err;
  }
}

// The archive keeps its password as code page 932 bytes, while the file, the variable and the pipe
// give the same two characters as UTF-8. Each run succeeding shows that the two forms match.
TEST_F(CliPasswordSources, ListAndExtractTakeTheFileAndTheVariableTooAndAPipeWillDo) {
  const std::string japanese = "\x94\xE9\x96\xA7";  // 秘密 in code page 932
  const std::string archive = protected_archive(japanese);
  const std::string file = password_file("秘密\n");
  cli_result listed = run_cli({"list", archive, "--password-file", file});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_NE(listed.out.find("a.txt"), std::string::npos) << listed.out;
  {
    environment_variable variable("QUORVEX_PASSWORD", "秘密");
    cli_result extracted = run_cli({"extract", archive, "-d", (dir / "out").string()});
    EXPECT_EQ(extracted.exit_code, 0) << extracted.err;
    EXPECT_EQ(tree_of(dir / "out"), (std::map<std::string, std::string>{{"a.txt", "A"}}));
  }
  // What a script does with --password-file <(...): stdin stands in for it.
  cli_result piped = run_cli({"test", archive, "--password-file", "/dev/stdin"}, {}, "秘密\n");
  EXPECT_EQ(piped.exit_code, 0) << piped.err;
}

// For pack, the source that wins becomes the archive's password. A list run with that password and
// a check of its Protected line confirm it.
TEST_F(CliPasswordSources, PackProtectsWithTheFirstSourceGiven) {
  write_file(dir / "in" / "a.txt", std::string("alpha"));
  const struct {
    const char* what;
    std::optional<std::string> option;  // --password
    std::optional<std::string> file;
    const char* variable;
    std::optional<std::string> protected_with;  // none: not protected
  } cases[] = {
      {"none", std::nullopt, std::nullopt, nullptr, std::nullopt},
      {"--password", "one", std::nullopt, nullptr, "one"},
      {"--password-file", std::nullopt, "two\r\nthree\r\n", nullptr, "two"},
      {"QUORVEX_PASSWORD", std::nullopt, std::nullopt, "four", "four"},
      {"--password before the file", "one", "two\n", "four", "one"},
      {"the file before QUORVEX_PASSWORD", std::nullopt, "two\n", "four", "two"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string output = (dir / "packed.exe").string();
    std::vector<std::string> arguments = {"pack", "-o", output, "-C", (dir / "in").string(), "a.txt"};
    if (c.option) arguments.insert(arguments.end(), {"--password", *c.option});
    if (c.file) arguments.insert(arguments.end(), {"--password-file", password_file(*c.file)});
    {
      environment_variable variable("QUORVEX_PASSWORD", c.variable);
      cli_result packed = run_cli(arguments);
      ASSERT_EQ(packed.exit_code, 0) << packed.err;
    }
    // An unprotected archive is listed with the dummy "unused", and that list run must still
    // succeed.
    cli_result listed = run_cli({"list", output, "-p", c.protected_with.value_or("unused")});
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_NE(listed.out.find(c.protected_with ? "Protected: yes" : "Protected: no"), std::string::npos) << listed.out;
  }
  // For pack, an unreadable password file gives exit 1 rather than test's 2, and no output file is
  // left behind.
  cli_result missing = run_cli({"pack", "-o", (dir / "never.exe").string(), "--password-file",
                                (dir / "missing").string(), "-C", (dir / "in").string(), "a.txt"});
  EXPECT_EQ(missing.exit_code, 1) << missing.err;
  EXPECT_NE(missing.err.find("cannot read the password file"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(dir / "never.exe"));
}

}  // namespace
