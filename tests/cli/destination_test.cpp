// Where quorvex extract writes, and which files it reads: a destination or
// an archive path is the user's own path on the system and needs no code
// page 932 form; only the entries' names come from the archive. And a file
// that is no Quorvex file at all is called so.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/format.h"
#include "support/archive_fixture.h"
#include "support/cli_run.h"
#include "support/cp932.h"
#include "support/extraction_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using quorvex::pack::payload_writer;
using tree = std::map<std::string, std::string>;

// A folder, a file in it, and a file in a folder with a Japanese name (made
// for it: it has no entry of its own).
std::vector<uint8_t> sample_payload() {
  payload_writer writer;
  writer.add_folder("docs");
  writer.add_coded_file("docs\\a.txt", {}, 1, coded_one_a().coded);
  writer.add_coded_file(cp932("表\\five"), {}, 5, coded_five_a().coded);
  return writer.take();
}

const tree sample_tree = {{"docs/", ""}, {"docs/a.txt", "A"}, {"表/", ""}, {"表/five", "aaaaa"}};

class CliDestination : public ::testing::Test {
 protected:
  void SetUp() override { write_file(archive(), archive_file_bytes({}, sample_payload())); }
  fs::path archive() const { return dir / "archive.exe"; }
  temp_dir dir;
};

TEST_F(CliDestination, AnyFolderTheSystemCanOpenIsADestination) {
  // é and the emoji have no code page 932 form; nor has the Hangul syllable.
  for (const std::string name : {"josé", "emoji-😀", "한"}) {
    for (bool relative : {false, true}) {
      for (bool exists : {false, true}) {
        SCOPED_TRACE(name + (relative ? ", relative" : ", absolute") + (exists ? ", existing" : ", new"));
        const fs::path folder = dir / "under" / name / "x";
        fs::remove_all(dir / "under");
        if (exists) fs::create_directories(folder);
        std::string typed = relative ? "under/" + name + "/x" : folder.string();
        cli_result r = run_cli({"extract", archive().string(), "-d", typed}, dir.path());
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(tree_of(folder), sample_tree);
      }
    }
  }
}

TEST_F(CliDestination, MessagesNameTheDestinationAsTyped) {
  const fs::path folder = dir / "josé";
  write_file(folder / "docs" / "a.txt", std::string("old"));
  cli_result r = run_cli({"extract", archive().string(), "-d", folder.string()});
  EXPECT_EQ(r.exit_code, 5) << r.err;
  EXPECT_NE(r.err.find((folder / "docs" / "a.txt").string() + " already exists"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(folder / "docs" / "a.txt"), std::vector<uint8_t>({'o', 'l', 'd'}));
}

// The full-path limit of 259 bytes counts a destination without a code page
// 932 form by its UTF-8 bytes, and its separator.
TEST_F(CliDestination, TheLongPathLimitCountsSuchADestinationInUtf8Bytes) {
  const fs::path folder = dir / "josé";
  const size_t room = longest_full_path - (folder.string().size() + 1);  // name bytes that fit
  for (size_t length : {room, room + 1}) {
    SCOPED_TRACE(length);
    payload_writer writer;
    writer.add_coded_file(std::string(length, 'n'), {}, 1, coded_one_a().coded);
    write_file(dir / "long.exe", archive_file_bytes({}, writer.take()));
    fs::remove_all(folder);
    cli_result r = run_cli({"extract", (dir / "long.exe").string(), "-d", folder.string()});
    if (length == room) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(tree_of(folder), (tree{{std::string(length, 'n'), "A"}}));
    } else {
      EXPECT_EQ(r.exit_code, 5) << r.err;
      EXPECT_NE(r.err.find((folder / std::string(room, 'n')).string() + "...: the path is longer than 259 bytes"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(tree_of(folder), tree{});
    }
  }
}

TEST_F(CliDestination, ALinkAboveTheDestinationIsTheUsersALinkBelowItIsRefused) {
  fs::create_directories(dir / "réel");
  fs::create_directory_symlink(dir / "réel", dir / "lien");
  cli_result above = run_cli({"extract", archive().string(), "-d", (dir / "lien" / "été").string()});
  EXPECT_EQ(above.exit_code, 0) << above.err;
  EXPECT_EQ(tree_of(dir / "réel" / "été"), sample_tree);

  const fs::path folder = dir / "été";
  fs::create_directories(folder);
  fs::create_directories(dir / "outside");
  fs::create_directory_symlink(dir / "outside", folder / "docs");
  cli_result below = run_cli({"extract", archive().string(), "-d", folder.string()});
  EXPECT_EQ(below.exit_code, 6) << below.err;
  EXPECT_NE(below.err.find((folder / "docs").string() + " is a symbolic link"), std::string::npos) << below.err;
  EXPECT_EQ(tree_of(dir / "outside"), tree{});
}

TEST_F(CliDestination, AnArchiveIsReadFromAnyPath) {
  const fs::path moved = dir / "café" / "😀.exe";
  fs::create_directories(moved.parent_path());
  fs::rename(archive(), moved);
  cli_result listed = run_cli({"list", moved.string()});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_NE(listed.out.find("表/five"), std::string::npos) << listed.out;
  cli_result tested = run_cli({"test", moved.string()});
  EXPECT_EQ(tested.exit_code, 0) << tested.err;
  EXPECT_NE(tested.out.find(moved.string() + ": sound: 2 files, 1 folders, 6 bytes"), std::string::npos)
      << tested.out;
}

TEST_F(CliDestination, AFileThatIsNoQuorvexFileIsCalledSo) {
  std::vector<uint8_t> elf(30000, 0x11);
  elf[0] = 0x7F, elf[1] = 'E', elf[2] = 'L', elf[3] = 'F';
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // A program image followed by four bytes that cannot be an archive's length.
  std::vector<uint8_t> no_length = fake_stub_image();
  no_length.insert(no_length.end(), {0x10, 0, 0, 0, 'x', 'y'});
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int exit_code;
    const char* why;
  } cases[] = {
      {"an ELF program", elf, 4, "it is not a Windows program"},
      {"a PNG picture", png, 2, "it is not a Windows program"},
      {"an empty file", {}, 2, "it is empty"},
      {"a recorded length shorter than the program", no_length, 4,
       "the length recorded after its first 25600 bytes (16) cannot be an archive's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir / "file", c.bytes);
    for (const char* command : {"list", "test", "extract"}) {
      std::vector<std::string> arguments = {command, (dir / "file").string()};
      if (std::string(command) == "extract") arguments.insert(arguments.end(), {"-d", (dir / "out").string()});
      cli_result r = run_cli(arguments);
      EXPECT_EQ(r.exit_code, c.exit_code) << command << ": " << r.err;
      EXPECT_NE(r.err.find((dir / "file").string() + ": does not look like a Quorvex file: " + c.why +
                           " (a Quorvex file is a Windows program of 25600 bytes with an archive after it)"),
                std::string::npos)
          << command << ": " << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

}  // namespace
