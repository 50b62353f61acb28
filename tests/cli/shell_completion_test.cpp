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

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct shell {
  const char* name;
  std::string command;  // completes the line given after it
};

// The built tool comes first in PATH: the entry names of an archive are
// what `quorvex list --json` says.
std::set<std::string> completions(const shell& s, const std::string& line, const fs::path& folder) {
  const std::string path = fs::path(QUORVEX_CLI).parent_path().string();
  std::string command = "cd " + quoted(folder.string()) + " && PATH=" + quoted(path) + ":\"$PATH\" " + s.command +
                        " " + quoted(line) + " 2>/dev/null";
  std::set<std::string> offered;
  shell_result completed = run_shell(command);
  if (completed.status != 0) offered.insert("(the shell failed)");
  std::istringstream lines(completed.out);
  for (std::string word; std::getline(lines, word);) offered.insert(word);
  return offered;
}

void PrintTo(const shell& s, std::ostream* out) { *out << s.name; }

const shell shells[] = {
    {"bash", "bash " QUORVEX_SOURCE_DIR "/tests/support/complete-in-bash " QUORVEX_SOURCE_DIR "/completion/quorvex.bash"},
    {"zsh", "timeout 60 zsh " QUORVEX_SOURCE_DIR "/tests/support/complete-in-zsh " QUORVEX_SOURCE_DIR "/completion"},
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
  };
  for (const auto& c : cases) EXPECT_EQ(completions(GetParam(), c.line, folder.path()), c.expected) << c.line;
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
