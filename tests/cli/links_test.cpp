// quorvex extract and symbolic links in the destination: a link among an
// entry's folders refuses the entry, a link in a file's place is an existing
// file that is replaced, never followed, and the destination itself may be a
// link.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/archive_fixture.h"
#include "support/cli_run.h"
#include "support/extraction_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using quorvex::pack::payload_writer;
using tree = std::map<std::string, std::string>;

class CliLinks : public ::testing::Test {
 protected:
  // Every case checks afterwards that outside/a.txt still holds "outside", so no link was followed
  // to write there.
  void SetUp() override {
    fs::create_directories(out());
    write_file(outside() / "a.txt", std::string("outside"));
  }
  // first.txt, the folder docs/ and docs/a.txt, in that order.
  std::string archive(bool with_folder_entry = true) {
    payload_writer writer;
    writer.add_coded_file("first.txt", {}, 1, coded_one_a().coded);
    // Without the folder entry, docs/ is only implied by docs\a.txt, so the refusal names the file
    // entry instead.
    if (with_folder_entry) writer.add_folder("docs");
    // The stored name uses a backslash, yet messages and trees show it as docs/a.txt.
    writer.add_coded_file("docs\\a.txt", {}, 5, coded_five_a().coded);
    write_file(dir / "archive.exe", archive_file_bytes({}, writer.take()));
    return (dir / "archive.exe").string();
  }
  fs::path out() const { return dir / "out"; }
  fs::path outside() const { return dir / "outside"; }
  tree outside_tree() const { return tree_of(outside()); }

  temp_dir dir;
};

TEST_F(CliLinks, ALinkAmongAnEntrysFoldersRefusesTheEntryAndKeepsTheEarlierOnes) {
  const struct {
    const char* what;
    bool folder_entry;
    std::function<void(const fs::path& out, const fs::path& outside)> prepare;
    // entry is the name the refusal gives; link is the reported link path, relative to dir.
    std::string entry, link;
  } cases[] = {
      {"docs a link to a folder outside", true,
       [](const fs::path& out, const fs::path& outside) { fs::create_directory_symlink(outside, out / "docs"); },
       "docs/", "out/docs"},
      {"the same without a folder entry", false,
       [](const fs::path& out, const fs::path& outside) { fs::create_directory_symlink(outside, out / "docs"); },
       "docs/a.txt", "out/docs"},
      {"a link to a folder inside the destination", true,
       [](const fs::path& out, const fs::path&) {
         fs::create_directories(out / "real");
         // A relative target resolves against out, so docs points at out/real. It stays inside the
         // destination and is still refused.
         fs::create_directory_symlink("real", out / "docs");
       },
       "docs/", "out/docs"},
      {"a dangling link", false,
       [](const fs::path& out, const fs::path& outside) { fs::create_symlink(outside / "none", out / "docs"); },
       "docs/a.txt", "out/docs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh out folder each time, since a refused run leaves first.txt and the link behind.
    fs::remove_all(out());
    fs::create_directories(out());
    c.prepare(out(), outside());
    // --overwrite always shows that the refusal is no overwrite decision: even permission to
    // replace does not let an entry pass through a linked folder.
    cli_result r = run_cli({"extract", archive(c.folder_entry), "-d", out().string(), "--overwrite", "always"});
    EXPECT_EQ(r.exit_code, 6) << r.err;
    EXPECT_NE(r.err.find("refusing the entry " + c.entry + ": " + (dir / c.link).string() + " is a symbolic link"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(outside_tree(), (tree{{"a.txt", "outside"}}));
    // first.txt comes before docs in the archive, so it is written before the refusal and must
    // stay.
    EXPECT_EQ(read_file(out() / "first.txt"), std::vector<uint8_t>{'A'}) << "the entries before it stay";
    // The refused link itself is neither removed nor replaced.
    EXPECT_TRUE(fs::is_symlink(out() / "docs"));
  }
}

TEST_F(CliLinks, ALinkInAFilesPlaceIsAnExistingFileThatIsReplacedNeverFollowed) {
  const struct {
    const char* target;  // of the link at out/docs/a.txt, in the outside folder
    std::vector<std::string> options;
    int exit_code;
    bool replaced;
    std::string says;
  } cases[] = {
      {"a.txt", {"--overwrite", "always"}, 0, true, ""},
      {"a.txt", {"--overwrite", "never"}, 0, false, ""},
      {"a.txt", {}, 5, false, "out/docs/a.txt already exists"},
      {"missing.txt", {"--overwrite", "always"}, 0, true, ""},
      {"missing.txt", {"--overwrite", "never"}, 0, false, ""},
  };
  for (const auto& c : cases) {
    // options[1] is the mode after --overwrite; the case with no options runs with the default.
    SCOPED_TRACE(std::string(c.target) + " " + (c.options.empty() ? "" : c.options[1]));
    fs::remove_all(out());
    fs::create_directories(out() / "docs");
    // With missing.txt the link dangles. It is still an existing file, replaced under always and
    // kept under never.
    fs::create_symlink(outside() / c.target, out() / "docs" / "a.txt");
    std::vector<std::string> arguments = {"extract", archive(), "-d", out().string()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    cli_result r = run_cli(arguments);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    // For the cases with an empty says, find("") returns 0, so this check passes without a
    // message.
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(outside_tree(), (tree{{"a.txt", "outside"}})) << "what the link points at stays as it is";
    // Replaced means the link is gone and a regular file stands in its place.
    EXPECT_EQ(fs::is_symlink(out() / "docs" / "a.txt"), !c.replaced);
    if (c.replaced) {
      EXPECT_EQ(tree_of(out())["docs/a.txt"], "aaaaa");
    }
  }
}

TEST_F(CliLinks, OnATerminalTheOverwriteQuestionNamesTheLinkAndYesReplacesIt) {
  fs::create_directories(out() / "docs");
  fs::create_symlink(outside() / "a.txt", out() / "docs" / "a.txt");
  // With no --overwrite option, the terminal run asks. The question names the link's own path, not
  // its target.
  cli_result r = run_cli_on_terminal({"extract", archive(), "-d", out().string()},
                                     {{"out/docs/a.txt already exists. Overwrite it?", "y\n"}});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_FALSE(fs::is_symlink(out() / "docs" / "a.txt"));
  EXPECT_EQ(tree_of(out())["docs/a.txt"], "aaaaa");
  EXPECT_EQ(outside_tree(), (tree{{"a.txt", "outside"}}));
}

TEST_F(CliLinks, TheDestinationItselfMayBeALink) {
  // The relative target "out" resolves in dir, so chosen points at dir/out, and the result is read
  // back through out().
  fs::create_directory_symlink("out", dir / "chosen");
  cli_result r = run_cli({"extract", archive(), "-d", (dir / "chosen").string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(tree_of(out()), (tree{{"first.txt", "A"}, {"docs/", ""}, {"docs/a.txt", "aaaaa"}}));
}

}  // namespace
