// quorvex extract writes nothing outside the destination, whatever stands in
// an entry's place: a hard link to a file elsewhere is replaced, never written
// through; a FIFO, a socket, a device or a folder is refused and left as it
// is; the archive being read is never a target. And the size rule sees the
// whole length of a file of 4 GiB or more.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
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

// Reads the whole file through read_file and turns its bytes into a string, so an expectation can
// compare the contents with a literal such as "ORIGINAL".
std::string text_of(const fs::path& file) {
  std::vector<uint8_t> bytes = read_file(file);
  return std::string(bytes.begin(), bytes.end());
}

// Uses lstat, not stat, so a symbolic link, FIFO or socket at the path is described itself rather
// than followed. A failing call records a test failure and returns the zeroed struct.
struct stat status_of(const fs::path& path) {
  struct stat st = {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

class CliStaysInDestination : public ::testing::Test {
 protected:
  // Each test gets an empty out folder and, beside it, outside/victim.txt holding "ORIGINAL". That
  // file is what the hard links placed in out point to.
  void SetUp() override {
    fs::create_directories(out());
    write_file(outside() / "victim.txt", std::string("ORIGINAL"));
  }
  // h.txt ("aaaaa"), then docs/more.txt ("A").
  std::string archive(const std::string& first_name = "h.txt", const fs::path& file = {}) {
    // The backslash in "docs\\more.txt" is the separator used inside the archive, and the entry
    // lands in out/docs/more.txt. With no file given, the archive is written to dir/a.exe. The
    // path comes back as a string, ready for the command line.
    payload_writer writer;
    writer.add_coded_file(first_name, {}, 5, coded_five_a().coded);
    writer.add_coded_file("docs\\more.txt", {}, 1, coded_one_a().coded);
    // An empty path means the default. TheArchiveBeingReadIsNeverATarget passes out/a.exe to put
    // the archive inside its own destination.
    fs::path to = file.empty() ? dir / "a.exe" : file;
    write_file(to, archive_file_bytes({}, writer.take()));
    return to.string();
  }
  fs::path out() const { return dir / "out"; }
  fs::path outside() const { return dir / "outside"; }

  temp_dir dir;
};

TEST_F(CliStaysInDestination, AHardLinkToAFileOutsideIsReplacedNotWrittenThrough) {
  // Two routes to overwriting are tried: the option on the command line, and a terminal run where
  // the question about out/h.txt is answered y.
  const struct {
    const char* how;
    bool on_terminal;
  } cases[] = {{"--overwrite always", false}, {"the question answered yes", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    fs::remove_all(out());
    fs::create_directories(out());
    // After this, out/h.txt and outside/victim.txt name one inode with a link count of 2. Writing
    // through out/h.txt would change the file outside.
    fs::create_hard_link(outside() / "victim.txt", out() / "h.txt");
    cli_result r = c.on_terminal
                       ? run_cli_on_terminal({"extract", archive(), "-d", out().string()},
                                             {{"out/h.txt already exists. Overwrite it?", "y\n"}})
                       : run_cli({"extract", archive(), "-d", out().string(), "--overwrite", "always"});
    EXPECT_EQ(r.exit_code, 0) << r.err << r.out;
    EXPECT_EQ(text_of(outside() / "victim.txt"), "ORIGINAL") << "the file outside keeps its bytes";
    // A count back at 1 shows that out/h.txt no longer shares the victim's inode.
    EXPECT_EQ(status_of(outside() / "victim.txt").st_nlink, 1u) << "the link in the destination is gone";
    EXPECT_EQ(text_of(out() / "h.txt"), "aaaaa");
  }
}

// What stands in h.txt's place is made by `make`; false when this machine
// does not let the test make it (a device node needs the right to make one).
struct in_the_way {
  // Label for SCOPED_TRACE and for the note printed when the case is skipped.
  const char* what;
  // Returns false on failure, leaving errno from the failing call for the test to examine.
  std::function<bool(const fs::path&)> make;
  const char* named;  // in the message
  bool may_be_denied;  // a container may withhold the right to make a device node
};

bool make_fifo(const fs::path& at) { return mkfifo(at.c_str(), 0644) == 0; }
// Makes a character device with mode 0666. mknod needs a privilege the run may lack, which is why
// only this case is marked may_be_denied.
bool make_device(const fs::path& at) { return mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }
bool make_folder(const fs::path& at) { return fs::create_directory(at); }
bool make_socket(const fs::path& at) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::string text = at.string();
  // A socket path must fit in sun_path with room for the terminating zero, so a path of sizeof
  // sun_path characters or more is refused. The zero-initialised address supplies that terminator.
  if (fd < 0 || text.size() >= sizeof address.sun_path) return false;
  text.copy(address.sun_path, text.size());
  // Binding the socket creates its file at the path.
  bool made = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);  // the socket file stays
  return made;
}

TEST_F(CliStaysInDestination, SomethingNotAFileInAFilesPlaceIsRefusedAndLeftAsItIs) {
  const in_the_way cases[] = {
      {"a FIFO", make_fifo, "a FIFO", false},
      {"a socket", make_socket, "a socket", false},
      {"a character device", make_device, "a device", true},
      {"a folder", make_folder, "a folder", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out());
    fs::create_directories(out());
    // When making the node fails, errno decides the outcome. EPERM on a case marked may_be_denied
    // skips the case with a note on stdout; any other failure fails the test for that case.
    if (!c.make(out() / "h.txt")) {
      if (errno == EPERM && c.may_be_denied) {
        std::printf("note: %s cannot be made here; that case is left out\n", c.what);
        continue;
      }
      ADD_FAILURE() << "cannot make " << c.what << ": " << strerror(errno);
      continue;
    }
    // The inode and mode are recorded first, so the check after the run can show the thing was
    // neither replaced nor changed in type or permissions.
    struct stat before = status_of(out() / "h.txt");
    // Even with --overwrite always, the run must end with 5 and a message naming the path and the
    // kind of thing in it, e.g. "cannot write …/out/h.txt: a FIFO".
    cli_result r = run_cli({"extract", archive(), "-d", out().string(), "--overwrite", "always"});
    EXPECT_EQ(r.exit_code, 5) << r.err;
    EXPECT_NE(r.err.find("cannot write " + (out() / "h.txt").string() + ": " + c.named), std::string::npos) << r.err;
    struct stat after = status_of(out() / "h.txt");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    // docs/more.txt comes after h.txt in the archive, so its absence shows extraction did not go
    // on past the refused entry.
    EXPECT_FALSE(fs::exists(out() / "docs")) << "the run ends at the entry";
    // Answered "never", the entry is skipped as for any existing file.
    cli_result skipped = run_cli({"extract", archive(), "-d", out().string(), "--overwrite", "never"});
    EXPECT_EQ(skipped.exit_code, 0) << skipped.err;
    // The same inode still stands there and the second entry is written, so only h.txt was
    // skipped.
    EXPECT_EQ(status_of(out() / "h.txt").st_ino, before.st_ino);
    EXPECT_EQ(text_of(out() / "docs" / "more.txt"), "A");
  }
}

TEST_F(CliStaysInDestination, TheArchiveBeingReadIsNeverATarget) {
  // "asked" runs on a terminal with no scripted answers, so any question would go unanswered.
  const struct {
    const char* what;
    std::vector<std::string> options;
    bool on_terminal;
  } cases[] = {
      {"always", {"--overwrite", "always"}, false},
      {"never", {"--overwrite", "never"}, false},
      {"asked", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The archive holds an entry of its own name and is extracted into its
    // own folder.
    std::string file = archive("a.exe", out() / "a.exe");
    // The archive's bytes are saved before the run, so any write to it shows up, even one that
    // leaves its size unchanged.
    std::vector<uint8_t> before = read_file(file);
    std::vector<std::string> arguments = {"extract", file, "-d", out().string()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    cli_result r = c.on_terminal ? run_cli_on_terminal(arguments, {}) : run_cli(arguments);
    // Even with --overwrite never, which skips an existing file, the run ends with 5, because the
    // target out/a.exe is the archive itself. The message is searched in both streams.
    EXPECT_EQ(r.exit_code, 5) << r.err << r.out;
    EXPECT_NE((r.err + r.out).find((out() / "a.exe").string() + " is the archive being read"), std::string::npos)
        << r.err << r.out;
    EXPECT_EQ((r.err + r.out).find("Overwrite it?"), std::string::npos) << "nothing to ask";
    EXPECT_EQ(read_file(file), before);
    // docs/more.txt follows a.exe in the archive, so its absence shows the run stopped at that
    // entry.
    EXPECT_FALSE(fs::exists(out() / "docs"));
  }
}

// Here out/h.txt is a second name for the archive's inode, not its own path, and it is still
// refused as the archive, with exit 5.
TEST_F(CliStaysInDestination, AHardLinkToTheArchiveIsTheArchive) {
  std::string file = archive("h.txt");
  fs::create_hard_link(file, out() / "h.txt");
  std::vector<uint8_t> before = read_file(file);
  cli_result r = run_cli({"extract", file, "-d", out().string(), "--overwrite", "always"});
  EXPECT_EQ(r.exit_code, 5) << r.err;
  EXPECT_NE(r.err.find((out() / "h.txt").string() + " is the archive being read"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(file), before);
  // Two names still share the inode, so the link was neither removed nor replaced.
  EXPECT_EQ(status_of(file).st_nlink, 2u);
}

// A symbolic link to the archive is handled unlike a hard link. The link itself is replaced by a
// regular file with exit 0, and the archive it pointed to keeps its bytes.
TEST_F(CliStaysInDestination, ALinkToTheArchiveIsReplacedAndTheArchiveStays) {
  std::string file = archive("h.txt");
  fs::create_symlink(file, out() / "h.txt");
  std::vector<uint8_t> before = read_file(file);
  cli_result r = run_cli({"extract", file, "-d", out().string(), "--overwrite", "always"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(file), before);
  EXPECT_FALSE(fs::is_symlink(out() / "h.txt"));
  EXPECT_EQ(text_of(out() / "h.txt"), "aaaaa");
}

// Sparse files: the appended bytes take no room on disk.
TEST_F(CliStaysInDestination, AFileOf2GiBOrMoreWithSomethingAppendedIsLongerThanItsArchive) {
  const uint64_t gib = uint64_t{1} << 30;
  // 4 GiB and 4 GiB + 7 need more than 32 bits: cut to 32 bits they would read as 0 and 7 bytes. 2
  // GiB lies just past the range of a signed 32-bit number.
  for (uint64_t appended : {4 * gib, 2 * gib, 4 * gib + 7}) {
    SCOPED_TRACE(appended);
    std::string file = archive();
    uint64_t recorded = fs::file_size(file);
    // Growing the file pads it with zero bytes after the archive's recorded end.
    fs::resize_file(file, recorded + appended);
    // list, test and extract must each end with 4 and give both lengths. For example, with
    // recorded N and 7 appended bytes, the message reads "the file is N+7 bytes long, longer than
    // the N bytes the archive records".
    for (const char* command : {"list", "test", "extract"}) {
      SCOPED_TRACE(command);
      std::vector<std::string> arguments = {command, file};
      // Only extract takes a destination.
      if (std::string(command) == "extract") arguments.insert(arguments.end(), {"-d", out().string()});
      cli_result r = run_cli(arguments);
      EXPECT_EQ(r.exit_code, 4) << r.err;
      EXPECT_NE(r.err.find("the file is " + std::to_string(recorded + appended) + " bytes long, longer than the " +
                           std::to_string(recorded) + " bytes the archive records"),
                std::string::npos)
          << r.err;
    }
    // No command wrote anything into out.
    EXPECT_EQ(tree_of(out()), tree{});
  }
}

}  // namespace
