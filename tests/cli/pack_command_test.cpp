// quorvex pack, run as users run it: round trips through quorvex extract and
// quorvex list, refusals, reproducible output, the header it writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pack/container.h"
#include "support/cp932.h"
#include "support/cli_run.h"
#include "support/environment.h"
#include "support/sample_tree.h"
#include "support/temp_dir.h"

#ifdef QUORVEX_CLI

namespace {

namespace fs = std::filesystem;

// SOURCE_DATE_EPOCH as the tool will see it, for the life of the object.
class source_date_epoch : public environment_variable {
 public:
  // PackCommand passes nullptr so that a SOURCE_DATE_EPOCH from the caller cannot reach the runs.
  explicit source_date_epoch(const char* value) : environment_variable("SOURCE_DATE_EPOCH", value) {}
};

// Permissions bind root only through another user: while this object lives,
// the tests run the tool as nobody. The real user id changes too (root stays
// the saved one, to come back): a tool whose real user is still root may not
// read its own /proc/self/environ, where a sanitizer build finds its options.
class as_nobody {
 public:
  // Only a process whose effective user is root switches; any other user is already bound by
  // permissions, and nothing changes.
  as_nobody() : was_root_(geteuid() == 0) {
    if (was_root_) {
      // Real and effective ids become nobody's. The -1 leaves the saved id at 0, which is what
      // lets the destructor switch back.
      EXPECT_EQ(setresuid(65534, 65534, -1), 0);
    }
  }
  ~as_nobody() {
    if (was_root_) {
      // Switching back works only because the saved id kept 0; if it fails, the rest of the test
      // process stays nobody.
      EXPECT_EQ(setresuid(0, 0, -1), 0);
    }
  }

 private:
  bool was_root_;
};

class PackCommand : public ::testing::Test {
 protected:
  // The output folder exists before any run, so left_in_output_folder can iterate it even after a
  // refusal.
  PackCommand() { fs::create_directories(output_folder()); }

  cli_result quorvex(const std::vector<std::string>& arguments) { return run_cli(arguments); }
  // Taken by value so that "pack -o OUT" can be put in front without touching the caller's vector.
  cli_result pack(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"pack", "-o", output()});
    return run_cli(arguments);
  }

  fs::path output_folder() const { return dir / "out"; }
  std::string output() const { return (output_folder() / "made.exe").string(); }
  // Tests expect this to be empty after a refusal or an interrupt. That shows neither the output
  // nor a temporary file was left.
  std::vector<std::string> left_in_output_folder() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& item : fs::directory_iterator(output_folder())) {
      names.push_back(item.path().filename().string());
    }
    return names;
  }

  // quorvex pack as a user whom permissions bind: nobody, when the tests run
  // as root. Nobody may pass through the temporary folder and write the
  // output. The build tree may lie in a folder only its owner can enter, so
  // nobody runs a copy of the tool from the temporary folder.
  cli_result pack_as_bound_user(std::vector<std::string> arguments) {
    const fs::path tool = dir / "tool/quorvex";
    // The chmods and the copy are done on the first call only; later calls in the same test reuse
    // the copied tool.
    if (!fs::exists(tool)) {
      EXPECT_EQ(chmod(dir.path().c_str(), 0777), 0);
      EXPECT_EQ(chmod(output_folder().c_str(), 0777), 0);
      fs::create_directories(tool.parent_path());
      fs::copy_file(QUORVEX_CLI, tool);
    }
    arguments.insert(arguments.begin(), {"pack", "-o", output()});
    // The as_nobody object ends with the return, after run_tool_copy has finished, so only the
    // tool run happens as nobody.
    as_nobody user;
    return run_tool_copy(tool, arguments);
  }

  source_date_epoch unset{nullptr};  // the caller's must not leak into the runs
  temp_dir dir;
};

TEST_F(PackCommand, ExtractRestoresEveryByteFolderAndLastWriteTime) {
  const fs::path tree = dir / "tree";
  make_tree(tree);
  struct {
    std::vector<std::string> options;
    std::vector<std::string> password;
  } runs[] = {
      {{}, {}},
      {{"--password", "秘密pass", "--level", "max"}, {"-p", "秘密pass"}},
      {{"--password", "x", "--protection-byte", "2", "--level", "fast"}, {"-p", "x"}},
  };
  for (const auto& run : runs) {
    std::vector<std::string> arguments = run.options;
    // "-C tree ." stores the tree's contents under names relative to tree, with no leading tree/.
    arguments.insert(arguments.end(), {"-C", tree.string(), "."});
    cli_result packed = pack(arguments);
    ASSERT_EQ(packed.exit_code, 0) << packed.err;

    const fs::path restored = dir / "restored";
    // Each run extracts into an empty folder, so leftovers from the previous run cannot make the
    // comparison pass.
    fs::remove_all(restored);
    std::vector<std::string> extract = {"extract", output(), "-d", restored.string()};
    extract.insert(extract.end(), run.password.begin(), run.password.end());
    cli_result extracted = quorvex(extract);
    ASSERT_EQ(extracted.exit_code, 0) << extracted.err;

    auto expected = contents_of(tree), actual = contents_of(restored);
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto& [name, state] : expected) {
      ASSERT_EQ(actual.count(name), 1u) << name;
      // contents_of maps a folder to an empty optional, so this check keeps a folder and a file of
      // the same name from passing for each other.
      ASSERT_EQ(actual[name].has_value(), state.has_value()) << name;
      if (!state) continue;
      EXPECT_EQ(actual[name]->bytes, state->bytes) << name;
      // Both seconds and nanoseconds must match, so the write time has to survive pack and extract
      // below one second.
      EXPECT_EQ(actual[name]->last_write.tv_sec, state->last_write.tv_sec) << name;
      EXPECT_EQ(actual[name]->last_write.tv_nsec, state->last_write.tv_nsec) << name;
    }
  }
}

TEST_F(PackCommand, ListShowsTheStoredNamesAndSizes) {
  const fs::path tree = dir / "tree";
  make_tree(tree);
  // Packing "tree" from dir makes every stored name start with tree/, as the lines built below
  // expect.
  ASSERT_EQ(pack({"-C", dir.path().string(), "tree"}).exit_code, 0);
  cli_result listed = quorvex({"list", output(), "--json"});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  size_t entries = 0;
  for (const auto& [name, state] : contents_of(tree)) {
    // Each JSON line is matched up to the comma after size; folders are expected with size 0.
    std::string line = "{\"name\":\"tree/" + name + "\",\"type\":\"" + (state ? "file" : "dir") +
                       "\",\"size\":" + std::to_string(state ? state->bytes.size() : 0) + ",";
    EXPECT_NE(listed.out.find(line), std::string::npos) << line;
    ++entries;
  }
  EXPECT_NE(listed.out.find("{\"name\":\"tree\",\"type\":\"dir\""), std::string::npos);
  // One line per entry of the tree's contents, one for the tree folder itself, and one more.
  EXPECT_EQ(static_cast<size_t>(std::count(listed.out.begin(), listed.out.end(), '\n')), 1 + 1 + entries);
}

TEST_F(PackCommand, NamesArePathsAsGivenAfterDashC) {
  write_file(dir / "a/one/x.txt", "x");
  write_file(dir / "a/one/x.log", "log");
  write_file(dir / "b/two/y.txt", "y");
  // Each -C sets the base for the inputs after it: one comes from a, two/y.txt from b. --exclude
  // *.log drops x.log, although one was named as a whole folder.
  cli_result packed = pack({"--exclude", "*.log", "-C", (dir / "a").string(), "one", "-C", (dir / "b").string(),
                             "two/y.txt", "-v"});
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  // two/ is listed although only two/y.txt was named, and each folder comes before its contents.
  EXPECT_NE(packed.out.find("one/\none/x.txt\ntwo/\ntwo/y.txt\n"), std::string::npos) << packed.out;
  cli_result listed = quorvex({"list", output(), "--json"});
  EXPECT_NE(listed.out.find("\"name\":\"one/x.txt\""), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("x.log"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\"name\":\"two/y.txt\""), std::string::npos) << listed.out;
}

TEST_F(PackCommand, VerboseListsGoToStdoutAndWarningsToStderr) {
  // Case and case differ only in letter case, which gives the warning below. The stub file makes
  // -v print the path given.
  write_file(dir / "in/Case/f", "1");
  write_file(dir / "in/case/g", "22");
  write_file(dir / "own-stub.exe", std::string(stub_size, 'S'));
  const std::string stub = (dir / "own-stub.exe").string();
  cli_result packed = pack({"-v", "--stub", stub, "-C", dir.path().string(), "in"});
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  const std::string size = std::to_string(fs::file_size(output()));
  // 3 folders (in, in/Case, in/case), 2 files, and 3 bytes in, from "1" and "22". The bytes out
  // are the made file's size.
  EXPECT_EQ(packed.out, "stub: " + stub + "\nin/\nin/Case/\nin/Case/f\nin/case/\nin/case/g\n"
                        "3 folders, 2 files, 3 bytes in, " + size + " bytes out\n");
  EXPECT_EQ(packed.err,
            "quorvex pack: warning: 'in/Case/' and 'in/case/' differ only in letter case: they are one name on "
            "Windows\n");
}

TEST_F(PackCommand, QuietPrintsNothingButErrors) {
  write_file(dir / "in/Case/f", "1");
  write_file(dir / "in/case/g", "22");
  // On a terminal, stdout and stderr both land in quiet.out. That is why the one empty string
  // covers the warning and the progress bar.
  cli_result quiet = run_cli_on_terminal({"pack", "-q", "-o", output(), "-C", dir.path().string(), "in"}, {});
  ASSERT_EQ(quiet.exit_code, 0) << quiet.out;
  EXPECT_EQ(quiet.out, "");  // the terminal took stdout and stderr: no warning, no progress bar
  // A quiet pack still writes a complete archive, which test accepts.
  EXPECT_EQ(run_cli({"test", "-q", output()}).exit_code, 0);

  // --quiet does not hide errors: the missing input is still named, and the run ends with 1.
  cli_result refused = pack({"--quiet", "-C", dir.path().string(), "missing"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("missing"), std::string::npos) << refused.err;
}

struct refusal_case {
  const char* what;
  std::function<void(const fs::path& in)> make;  // the input folder's contents
  std::vector<std::string> options;              // "IN" stands for the input folder
  const char* said;
};

TEST_F(PackCommand, RefusalsSayWhyAndLeaveNoOutput) {
  std::string zero_check_password;
  // Counts through four-letter lowercase passwords like an odometer, the first letter fastest
  // (aaaa, baaa, ... zaaa, abaa), until one has a crc16 of 0.
  for (std::string candidate = "aaaa"; zero_check_password.empty(); ) {
    if (quorvex::pack::crc16(candidate) == 0) zero_check_password = candidate;
    // A letter past 'z' goes back to 'a' and carries into the next position; the loop stops
    // carrying after the fourth.
    for (size_t i = 0; i < 4 && ++candidate[i] > 'z'; ++i) candidate[i] = 'a';
  }
  // Makes an input maker that writes "x" under the given name in the input folder.
  auto file = [](const std::string& name) { return [name](const fs::path& in) { write_file(in / name, "x"); }; };
  auto ordinary = file("ok.txt");
  // The stub is written beside the input folder, at the path that "STUB" is replaced with below.
  auto stub_of = [](size_t size) {
    return [size](const fs::path& in) {
      write_file(in / "ok.txt", "x");
      write_file(in.parent_path() / "stub.bin", std::string(size, 'S'));
    };
  };
  refusal_case cases[] = {
      {"a name without a code page 932 form", file("smile\xF0\x9F\x98\x80.txt"), {}, "U+1F600"},
      {"a device name", file("CON.txt"), {}, "unsafe"},
      {"a name of dots", [](const fs::path& in) { write_file(in / "..." / "f", "x"); }, {}, "unsafe"},
      {"a colon", file("a:b.txt"), {}, "unsafe"},
      {"a control character", file("tab\there"), {}, "unsafe"},
      {"a character Windows refuses", file("what?.txt"), {}, "Windows does not allow"},
      {"a path that climbs out", ordinary, {"IN/../in/ok.txt"}, "'..'"},
      {"a file of 2^31 bytes",
       [](const fs::path& in) {
         write_file(in / "huge", "");
         // resize_file makes a file of exactly 2^31 bytes without the test writing them. That size
         // is one more than the largest a 31-bit size can hold.
         fs::resize_file(in / "huge", uint64_t{1} << 31);
       },
       {},
       "2^31"},
      {"a stub one byte short", stub_of(25599), {"--stub", "STUB"}, "exactly 25600"},
      {"a stub one byte long", stub_of(25601), {"--stub", "STUB"}, "exactly 25600"},
      {"a missing stub", ordinary, {"--stub", "STUB"}, "cannot read"},
      {"a launch target not in the archive", ordinary, {"--launch", "in/missing.txt"}, "not in the archive"},
      {"an empty password", ordinary, {"--password", ""}, "empty"},
      {"a password without a code page 932 form", ordinary, {"--password", "\xF0\x9F\x98\x80"}, "U+1F600"},
      {"a password whose check value is 0", ordinary, {"--password", zero_check_password}, "check value is 0"},
      {"protection byte 0", ordinary, {"--password", "pw", "--protection-byte", "0"}, "unprotected"},
      {"a protection byte without a password", ordinary, {"--protection-byte", "3"}, "needs --password"},
      {"a comment without a code page 932 form", ordinary, {"--comment", "ok\n\xF0\x9F\x98\x80"}, "line 2"},
      {"an unreadable input",
       [](const fs::path& in) { ASSERT_EQ(symlink("nowhere", (in / "gone").c_str()), 0); },
       {},
       "in/gone"},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path in = dir / "in";
    fs::remove_all(in);
    // stub.bin goes too, since a stub case leaves one behind that would change the "missing stub"
    // case.
    fs::remove(dir / "stub.bin");
    fs::create_directories(in);
    c.make(in);
    std::vector<std::string> arguments;
    for (std::string option : c.options) {
      if (option == "STUB") option = (dir / "stub.bin").string();
      // rfind(…, 0) == 0 tests for the "IN" prefix. For example, "IN/../in/ok.txt" becomes the
      // input folder's path followed by "/../in/ok.txt".
      if (option.rfind("IN", 0) == 0) option = in.string() + option.substr(2);
      arguments.push_back(option);
    }
    // Every case packs the folder in from dir, after its own options.
    arguments.insert(arguments.end(), {"-C", dir.path().string(), "in"});
    cli_result packed = pack(arguments);
    EXPECT_EQ(packed.exit_code, 1) << packed.err;
    EXPECT_NE(packed.err.find(c.said), std::string::npos) << packed.err;
    // A refusal leaves neither made.exe nor a temporary file in the output folder.
    EXPECT_EQ(left_in_output_folder(), std::vector<std::string>{});
  }
}

TEST_F(PackCommand, AFileThatCannotBeReadIsNamed) {
  write_file(dir / "in/readable.txt", "r");
  write_file(dir / "in/secret.txt", "s");
  // Mode 0 binds only users other than root, hence the run through pack_as_bound_user.
  ASSERT_EQ(chmod((dir / "in/secret.txt").c_str(), 0), 0);
  write_file(dir / "tool/stub.exe", std::string(25600, 'S'));
  cli_result packed =
      pack_as_bound_user({"--stub", (dir / "tool/stub.exe").string(), "-C", dir.path().string(), "in"});
  EXPECT_EQ(packed.exit_code, 1) << packed.err;
  EXPECT_NE(packed.err.find("cannot read '" + (dir / "in/secret.txt").string() + "'"), std::string::npos)
      << packed.err;
  EXPECT_EQ(left_in_output_folder(), std::vector<std::string>{});
}

// Something in a tree that pack refuses, at `at` in the tree.
struct hindrance {
  const char* what;
  std::string at;
  std::function<void(const fs::path& at)> make;
  std::vector<std::string> excludes;  // each leaves it out
  std::string said;                   // a part of the refusal without them
};

TEST_F(PackCommand, ExcludeLeavesOutWhatItWouldRefuseAndTheRefusalNamesAPatternThatDoes) {
  const fs::path in = dir / "in";
  write_file(in / "top.txt", "top");
  write_file(in / "src/keep.txt", mixed_bytes(3000, 7));
  write_file(in / "z/victim.txt", "v");
  // The empty folder makes the byte comparison also cover a folder with no files.
  fs::create_directories(in / "src/empty");
  auto pack_tree = [&](const std::vector<std::string>& excludes) {
    // The fixed time makes every successful run give identical bytes, so each later output can be
    // compared byte for byte with the one from the clean tree.
    std::vector<std::string> arguments = {"--time-source", "fixed=2024-01-02T03:04:05Z", "-C", in.string(), "."};
    for (const std::string& pattern : excludes) arguments.insert(arguments.end(), {"--exclude", pattern});
    return pack_as_bound_user(arguments);
  };
  cli_result clean = pack_tree({});
  ASSERT_EQ(clean.exit_code, 0) << clean.err;
  const std::vector<uint8_t> without = read_file(output());
  // Removed so that the output folder is empty again before the refusals are checked.
  fs::remove(output());

  auto file = [](const fs::path& at) { write_file(at, "x"); };
  auto unreadable = [](const fs::path& at) {
    write_file(at / "inside.txt", "x");
    // The folder is locked after inside.txt is written, since nothing can be created in it
    // afterwards.
    ASSERT_EQ(chmod(at.c_str(), 0), 0);
  };
  const hindrance cases[] = {
      {"an accented letter", "src/caf\xC3\xA9.txt", file,
       {"caf\xC3\xA9.txt", "caf*", "*\xC3\xA9*", "src/caf\xC3\xA9.txt"},
       "cannot store 'src/caf\xC3\xA9.txt': U+00E9 (\xC3\xA9) has no code page 932 form"},
      {"an emoji", "src/smile\xF0\x9F\x98\x80.txt", file, {"smile\xF0\x9F\x98\x80.txt", "*\xF0\x9F\x98\x80*"},
       "U+1F600"},
      {"a combining accent", "cafe\xCC\x81.txt", file, {"cafe?.txt"}, "U+0301"},
      {"a folder of such names", "z/na\xC3\xAFve",
       [](const fs::path& at) {
         write_file(at / "\xC3\xA9.txt", "x");
         write_file(at / "\xF0\x9F\x98\x80/x.txt", "x");
       },
       {"na\xC3\xAFve", "z/na*"}, "cannot store 'z/na\xC3\xAFve': U+00EF"},
      {"an unreadable file", "src/secret.txt",
       [](const fs::path& at) {
         write_file(at, "x");
         ASSERT_EQ(chmod(at.c_str(), 0), 0);
       },
       {"secret.txt", "src/sec*"}, "cannot read '" + (in / "src/secret.txt").string() + "': "},
      {"an unreadable folder", "src/locked", unreadable, {"locked", "l?cked"},
       "cannot read '" + (in / "src/locked").string() + "': "},
      {"a dangling link", "z/gone",
       [](const fs::path& at) { ASSERT_EQ(symlink("nowhere", at.c_str()), 0); },
       {"gone", "z/g[o]ne"}, "cannot read '" + (in / "z/gone").string() + "': "},
  };
  for (const hindrance& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case adds one hindrance to the clean tree at in/c.at, and removes it again at the end.
    c.make(in / c.at);
    cli_result refused = pack_tree({});
    EXPECT_EQ(refused.exit_code, 1) << refused.err;
    EXPECT_NE(refused.err.find(c.said), std::string::npos) << refused.err;
    EXPECT_EQ(left_in_output_folder(), std::vector<std::string>{});
    // The pattern the refusal names, as the shell passes it on.
    size_t from = refused.err.find("leave it out with --exclude \"");
    ASSERT_NE(from, std::string::npos) << refused.err;
    from = refused.err.find('"', from);
    // as_the_shell_reads turns the quoted text into the word a shell would pass, so the pattern is
    // tested exactly as a user would type it.
    std::string named = as_the_shell_reads(refused.err.substr(from, refused.err.find('"', from + 1) - from + 1));
    std::vector<std::string> patterns = c.excludes;
    patterns.push_back(named);
    // Each pattern, the one the refusal names included, must make pack succeed with bytes equal to
    // the clean output. That shows it leaves out the hindrance and nothing more.
    for (const std::string& pattern : patterns) {
      cli_result left_out = pack_tree({pattern});
      EXPECT_EQ(left_out.exit_code, 0) << pattern << ": " << left_out.err;
      EXPECT_EQ(read_file(output()), without) << pattern;
      fs::remove(output());
    }
    // Permissions are given back so that remove_all can enter and delete a locked folder before
    // the next case.
    chmod((in / c.at).c_str(), 0700);
    fs::remove_all(in / c.at);
  }
}

TEST_F(PackCommand, AnInterruptLeavesNoOutput) {
  // 8 MiB at --level max keeps the tool busy long enough for the interrupt to come while it is
  // writing.
  write_file(dir / "in/large.bin", mixed_bytes(8 * 1024 * 1024, 5));
  pid_t child = fork();
  if (child == 0) {
    int nowhere = open("/dev/null", O_WRONLY);
    // The child's stdout and stderr go to /dev/null, so its messages do not mix into the test's
    // output.
    dup2(nowhere, STDOUT_FILENO);
    dup2(nowhere, STDERR_FILENO);
    execl(QUORVEX_CLI, QUORVEX_CLI, "pack", "-o", output().c_str(), "--level", "max", (dir / "in").c_str(), nullptr);
    // Reached only if execl fails. _exit ends the child without running the forked test process's
    // exit handlers.
    _exit(127);
  }
  // The temporary file stands from the start until the rename at the end.
  for (int waited = 0; left_in_output_folder().empty() && waited < 10000; ++waited) usleep(1000);
  ASSERT_EQ(left_in_output_folder().size(), 1u);
  // rfind(…, 0) == 0 means the single name starts with made.exe.partial-.
  EXPECT_EQ(left_in_output_folder()[0].rfind("made.exe.partial-", 0), 0u);
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  // The status must show death by SIGINT itself, not a normal exit with some code.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  // The temporary file is gone, and no made.exe was ever renamed into place.
  EXPECT_EQ(left_in_output_folder(), std::vector<std::string>{});
}

TEST_F(PackCommand, WrongArgumentsEndWithCodeTwoAndNoOutput) {
  write_file(dir / "in/ok.txt", "x");
  const std::string in = (dir / "in").string();
  struct {
    std::vector<std::string> arguments;
    const char* epoch;  // SOURCE_DATE_EPOCH
    const char* said;
  } cases[] = {
      {{"pack", in}, nullptr, "-o OUT.exe is required"},
      {{"pack", "-o", output()}, nullptr, "at least one"},
      {{"pack", "-o", output(), "--level", "best", in}, nullptr, "--level"},
      {{"pack", "-o", output(), "--time-source", "fixed=tomorrow", in}, nullptr, "ISO 8601"},
      {{"pack", "-o", output(), "--time-source", "ctime", in}, nullptr, "mtime or fixed="},
      {{"pack", "-o", output(), in}, "soon", "SOURCE_DATE_EPOCH"},
      {{"pack", "-o", output(), "--comment", "a", "--comment-file", in + "/ok.txt", in}, nullptr, "exclude each other"},
      {{"pack", "-o", output(), "--frobnicate", in}, nullptr, "--frobnicate"},
      {{"pack", "-o", output(), in, "--password"}, nullptr, "needs a value"},
      {{"pack", "-o", output(), "-j", "0", in}, nullptr, "--jobs takes a number from 1 to 256, not '0'"},
      {{"pack", "-o", output(), "--jobs", "many", in}, nullptr, "not 'many'"},
      {{"pack", "-o", output(), "--jobs", "257", in}, nullptr, "not '257'"},
      {{"pack", "-o", output(), "-q", "-v", in}, nullptr, "--quiet and --verbose exclude each other"},
  };
  for (const auto& c : cases) {
    // nullptr clears the variable; "soon" is a value the tool must reject.
    source_date_epoch epoch(c.epoch);
    cli_result run = run_cli(c.arguments);
    // Wrong arguments end with 2, unlike the refusals of the input, which end with 1.
    EXPECT_EQ(run.exit_code, 2) << c.said << "\n" << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(left_in_output_folder(), std::vector<std::string>{});
  }
}

TEST_F(PackCommand, TheSameInputWithAFixedTimeGivesTheSameBytes) {
  // Two copies made in opposite orders and at different times.
  const std::vector<std::string> names = {"z.txt", "表/a.txt", "表/b/c.txt", "m.txt", "ソ/ポ.txt"};
  // The first copy is written in list order. The second is written in reverse order with write
  // times of 1000000000 + i seconds, so creation order and times both differ.
  for (size_t i = 0; i < names.size(); ++i) {
    write_file(dir / "first/tree" / names[i], names[i]);
    write_file(dir / "second/tree" / names[names.size() - 1 - i], names[names.size() - 1 - i]);
    set_last_write(dir / "second/tree" / names[names.size() - 1 - i], 1000000000 + i, 0);
  }
  // An empty folder in both copies, so the comparison covers folders with no files.
  fs::create_directories(dir / "first/tree/空");
  fs::create_directories(dir / "second/tree/空");
  auto made = [&](const std::string& copy, const std::vector<std::string>& options, const char* epoch = nullptr) {
    // fixed_by lives through the pack call and clears or sets the variable only for that run.
    source_date_epoch fixed_by(epoch);
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"-C", (dir / copy).string(), "tree"});
    cli_result run = pack(arguments);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return read_file(output());
  };
  const std::vector<std::string> fixed = {"--time-source", "fixed=2024-01-02T03:04:05Z"};
  std::vector<uint8_t> first = made("first", fixed);
  EXPECT_EQ(made("first", fixed), first);
  // A different creation order and different write times give the same bytes once the time is
  // fixed.
  EXPECT_EQ(made("second", fixed), first);
  const char* epoch = "1704164645";  // 2024-01-02T03:04:05Z
  // SOURCE_DATE_EPOCH alone, with no --time-source, fixes the same instant as the option does.
  EXPECT_EQ(made("second", {}, epoch), first);
  // --time-source mtime outranks SOURCE_DATE_EPOCH, so the files' own times go in and the bytes
  // differ.
  EXPECT_NE(made("second", {"--time-source", "mtime"}, epoch), first);

  cli_result listed = quorvex({"list", output(), "--json"});
  // The number that list --json must print for the fixed instant, as the check after the next pack
  // shows.
  const std::string fixed_time = std::to_string(116444736000000000ull + 1704164645ull * 10000000);
  EXPECT_EQ(listed.out.find(fixed_time), std::string::npos);  // the last run kept the files' own times
  // Packed again with the fixed time, so that the listing shows it for creation, access and write
  // alike.
  made("second", fixed);
  listed = quorvex({"list", output(), "--json"});
  EXPECT_NE(listed.out.find("\"creation\":" + fixed_time + ",\"access\":" + fixed_time + ",\"write\":" + fixed_time),
            std::string::npos)
      << listed.out;
}

uint32_t little_endian(const std::vector<uint8_t>& bytes, size_t at, int count) {
  uint32_t value = 0;
  // Reads from the highest byte down, so the first byte ends up least significant. For example,
  // 0x34 0x12 with count 2 gives 0x1234.
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<size_t>(i)];
  return value;
}

TEST_F(PackCommand, HeaderHoldsTheCommentLaunchTargetAndCheckWord) {
  write_file(dir / "in/表計算/月次.txt", "data");
  write_file(dir / "comment.txt", "\xEF\xBB\xBF一行目\n二行目\n");
  const std::string password = "パス word";
  cli_result packed = pack({"--comment-file", (dir / "comment.txt").string(), "--launch", "表計算/月次.txt",
                             "--password", password, "--protection-byte", "0x83", "-C", (dir / "in").string(),
                             "表計算"});
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  std::vector<uint8_t> bytes = read_file(output());
  size_t at = stub_size;
  // The four bytes right after the stub hold the size of the whole file.
  EXPECT_EQ(little_endian(bytes, at, 4), bytes.size());
  at += 4;
  // The comment is stored in CP932 with \r\n line ends and only its text; the launch target uses a
  // backslash. Each ends with a 0 byte.
  for (const std::string& text : {cp932("一行目\r\n二行目\r\n"), cp932("表計算\\月次.txt")}) {
    EXPECT_EQ(std::string(bytes.begin() + at, bytes.begin() + at + text.size()), text);
    at += text.size();
    EXPECT_EQ(bytes[at++], 0);
  }
  // The protection byte follows as given; "0x83" is read as hexadecimal.
  EXPECT_EQ(bytes[at++], 0x83);
  // The check word is the CRC-16 of the password's CP932 form, XORed with 0x8383.
  EXPECT_EQ(little_endian(bytes, at, 2), quorvex::pack::crc16(cp932(password)) ^ 0x8383u);
}

TEST_F(PackCommand, TheStubInFrontIsTheOneNamed) {
  write_file(dir / "in/a.txt", "a");
  std::string stub(stub_size, '\0');
  // A byte pattern unlike any built stub, so a match proves the named file was used.
  for (size_t i = 0; i < stub.size(); ++i) stub[i] = static_cast<char>(i * 31 + 7);
  write_file(dir / "own-stub.exe", stub);
  cli_result packed = pack({"--stub", (dir / "own-stub.exe").string(), "-v", "-C", dir.path().string(), "in"});
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  EXPECT_NE(packed.out.find("stub: " + (dir / "own-stub.exe").string() + "\n"), std::string::npos) << packed.out;
  std::vector<uint8_t> bytes = read_file(output());
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + stub.size()), stub);

  // Without --stub: the one the program carries, a copy of the built stub,
  // wherever that file is now.
  packed = pack({"-v", "-C", dir.path().string(), "in"});
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  // -v names the carried stub by size and SHA-256 instead of by a path.
  EXPECT_NE(packed.out.find("stub: the one carried, 25600 bytes, SHA-256 "), std::string::npos) << packed.out;
  std::vector<uint8_t> built_stub = read_file(QUORVEX_CARRIED_STUB);
  ASSERT_EQ(built_stub.size(), stub_size);
  bytes = read_file(output());
  // The output starts with exactly the bytes of the built stub.
  EXPECT_TRUE(std::equal(built_stub.begin(), built_stub.end(), bytes.begin()));
}

TEST_F(PackCommand, ProgressBarShowsOnATerminalOnly) {
  // 300000 bytes is 300000 / 1024 = 292.97 KiB, which the bar shows as 293.0 KiB.
  write_file(dir / "in/some file.bin", mixed_bytes(300000, 4));
  cli_result shown = run_cli_on_terminal({"pack", "-o", output(), "-C", dir.path().string(), "in"}, {});
  ASSERT_EQ(shown.exit_code, 0) << shown.out;
  // A carriage return before "[" redraws the bar in place on the terminal.
  EXPECT_NE(shown.out.find("\r["), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("in/some file.bin"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find(" / 293.0 KiB"), std::string::npos) << shown.out;

  cli_result piped = pack({"-C", dir.path().string(), "in"});
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  // With stderr not a terminal, no \r is written, so no bar is drawn.
  EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;
}

}  // namespace

#endif  // QUORVEX_CLI
