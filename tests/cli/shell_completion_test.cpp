// The completions for bash and zsh (completion/): each shell loads its
// script and is asked to complete a line as after a Tab at its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct shell {
  const char* name;
  std::string command;  // completes the line given after it
  // What it offers for pack's "@a" where a.exe is: bash the whole word;
  // zsh the file, the '@' staying on the line as a prefix of the offers.
  const char* offered_after_at;
};

// The built tool comes first in PATH: the entry names of an archive are
// what `quorvex list --json` says.
std::set<std::string> completions(const shell& s, const std::string& line, const fs::path& folder) {
  const std::string path = fs::path(QUORVEX_CLI).parent_path().string();
  std::string command = "cd " + shell_quoted(folder.string()) + " && PATH=" + shell_quoted(path) + ":\"$PATH\" " + s.command +
                        " " + shell_quoted(line) + " 2>/dev/null";
  std::set<std::string> offered;
  shell_result completed = run_shell(command);
  if (completed.status != 0) offered.insert("(the shell failed)");
  std::istringstream lines(completed.out);
  for (std::string word; std::getline(lines, word);) offered.insert(word);
  return offered;
}

void PrintTo(const shell& s, std::ostream* out) { *out << s.name; }

const shell shells[] = {
    {"bash", "bash " QUORVEX_SOURCE_DIR "/tests/support/complete-in-bash " QUORVEX_SOURCE_DIR "/completion/quorvex.bash",
     "@a.exe"},
    {"zsh", "timeout 60 zsh " QUORVEX_SOURCE_DIR "/tests/support/complete-in-zsh " QUORVEX_SOURCE_DIR "/completion",
     "a.exe"},
};

class ShellCompletion : public ::testing::TestWithParam<shell> {};

TEST_P(ShellCompletion, OffersCommandsOptionsAndTheirValues) {
  temp_dir folder;
  write_file(folder / "a.exe", std::string("not looked at"));
  const struct {
    std::string line;
    std::set<std::string> expected;
  } cases[] = {
      {"quorvex ex", {"extract"}},
      {"quorvex pack --le", {"--level"}},
      {"quorvex pack --level ", {"fast", "normal", "max"}},
      {"quorvex pack --level=m", {"max"}},
      {"quorvex extract a.exe --overwrite ", {"ask", "always", "never"}},
      {"quorvex list --j", {"--json"}},
      {"quorvex extract --v", {"--verbose"}},
      {"quorvex pack --time-source ", {"mtime", "fixed="}},
      {"quorvex test a", {"a.exe"}},
      {"quorvex con", {"convert"}},
      {"quorvex convert a.exe out.zip --format ", {"zip", "tar", "tar.gz", "tar.xz", "tar.zst", "7z"}},
      {"quorvex convert --p", {"--password", "--password-file"}},
  };
  for (const auto& c : cases) EXPECT_EQ(completions(GetParam(), c.line, folder.path()), c.expected) << c.line;
}

TEST_P(ShellCompletion, OffersFilesAfterTheAtOfAnArchiveInput) {
  temp_dir folder;
  write_file(folder / "a.exe", std::string("not looked at"));
  EXPECT_EQ(completions(GetParam(), "quorvex pack -o x.exe @a", folder.path()),
            (std::set<std::string>{GetParam().offered_after_at}));
}

TEST_P(ShellCompletion, OffersEntryNamesOfTheArchiveForAPattern) {
  temp_dir folder;
  write_file(folder / "in/docs/readme.txt", std::string("read me"));
  write_file(folder / "in/data.csv", std::string("1,2"));
  ASSERT_EQ(run_cli({"pack", "-q", "-o", "sfx.exe", "-C", "in", "docs", "data.csv"}, folder.path()).exit_code, 0);
  EXPECT_EQ(completions(GetParam(), "quorvex extract sfx.exe d", folder.path()),
            (std::set<std::string>{"data.csv", "docs/", "docs/readme.txt"}));
  EXPECT_EQ(completions(GetParam(), "quorvex list -p x sfx.exe docs/r", folder.path()),
            (std::set<std::string>{"docs/readme.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellCompletion, ::testing::ValuesIn(shells),
                         [](const ::testing::TestParamInfo<shell>& info) { return std::string(info.param.name); });

}  // namespace
