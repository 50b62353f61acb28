// The .deb of `make package`: lintian passes it without an error or a
// warning; the program unpacked from it, copied away from the build tree,
// tells its version and packs with the stub it carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// What a shell command prints, stderr included, and whether it succeeded.
bool shell_succeeds(const std::string& command, std::string* out) {
  shell_result result = run_shell(command + " 2>&1");
  *out = result.out;
  return result.status == 0;
}

bool contains(const std::vector<uint8_t>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// The package as `make package` makes it, made once for the suite, and
// unpacked with dpkg -x.
class DebPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    made = new temp_dir;
    unpacked_root = new temp_dir;
    deb = made->path() / ("quorvex_" QUORVEX_PROJECT_VERSION "_amd64.deb");
    made_ok = shell_succeeds("cd '" QUORVEX_BUILD_DIR "' && '" QUORVEX_CPACK_COMMAND "' -G DEB -B '" +
                            made->path().string() + "' && dpkg -x '" + deb.string() + "' '" +
                            unpacked_root->path().string() + "'",
                        &made_log);
  }
  static void TearDownTestSuite() {
    delete made;
    delete unpacked_root;
  }
  void SetUp() override { ASSERT_TRUE(made_ok) << made_log; }

  static inline temp_dir* made;
  static inline temp_dir* unpacked_root;
  static inline fs::path deb;
  static inline bool made_ok;
  static inline std::string made_log;
  const fs::path unpacked = unpacked_root->path();
};

TEST_F(DebPackage, LintianFindsNoErrorAndNoWarning) {
  std::string log;
  EXPECT_TRUE(shell_succeeds("bash '" QUORVEX_SOURCE_DIR "/scripts/check-package' '" + deb.string() + "'", &log)) << log;
  // dpkg-shlibdeps found what the program needs: the C library at least.
  ASSERT_TRUE(shell_succeeds("dpkg-deb -f '" + deb.string() + "' Depends", &log)) << log;
  EXPECT_NE(log.find("libc6 (>= "), std::string::npos) << log;
  // And libarchive, which the program loads only when a command needs it.
  EXPECT_NE(log.find("libarchive13"), std::string::npos) << log;
  ASSERT_TRUE(shell_succeeds("dpkg-deb -f '" + deb.string() + "' Maintainer", &log)) << log;
  EXPECT_NE(log.find('@'), std::string::npos) << log;
}

TEST(DebChangelog, TopEntryIsTheProjectVersion) {
  std::string log;
  ASSERT_TRUE(shell_succeeds("dpkg-parsechangelog -S Version -l '" QUORVEX_SOURCE_DIR "/package/changelog'", &log)) << log;
  EXPECT_EQ(log, QUORVEX_PROJECT_VERSION "\n");
}

TEST_F(DebPackage, UnpackedProgramRunsAwayFromTheBuildTree) {
  temp_dir elsewhere;
  for (const char* file : {"usr/bin/quorvex", "usr/share/doc/quorvex/README.md", "usr/share/doc/quorvex/copyright",
                           "usr/share/doc/quorvex/changelog.gz", "usr/share/man/man1/quorvex.1.gz",
                           "usr/share/bash-completion/completions/quorvex", "usr/share/zsh/vendor-completions/_quorvex",
                           "usr/share/quorvex/quorvex.html"}) {
    EXPECT_TRUE(fs::exists(unpacked / file)) << file;
  }

  // No path of the build in the program, and none needed.
  const std::vector<uint8_t> program = read_file(unpacked / "usr/bin/quorvex");
  EXPECT_FALSE(contains(program, QUORVEX_SOURCE_DIR));
  EXPECT_FALSE(contains(program, QUORVEX_BUILD_DIR));
  const fs::path copy = elsewhere / "quorvex";
  fs::copy_file(unpacked / "usr/bin/quorvex", copy);
  cli_result version = run_tool_copy(copy, {"--version"}, elsewhere.path());
  EXPECT_EQ(version.exit_code, 0) << version.err;
  EXPECT_EQ(version.out.rfind("quorvex " QUORVEX_PROJECT_VERSION "\n", 0), 0u) << version.out;

  write_file(elsewhere / "in/a.txt", std::string("packed by the installed tool"));
  cli_result packed = run_tool_copy(copy, {"pack", "-o", "out.exe", "in"}, elsewhere.path());
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  const std::vector<uint8_t> stub = read_file(QUORVEX_CARRIED_STUB);
  const std::vector<uint8_t> out = read_file(elsewhere / "out.exe");
  ASSERT_EQ(stub.size(), 25600u);
  ASSERT_GT(out.size(), stub.size());
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), out.begin()));
  cli_result listed = run_tool_copy(copy, {"list", "out.exe"}, elsewhere.path());
  EXPECT_NE(listed.out.find("in/a.txt"), std::string::npos) << listed.out << listed.err;
}

}  // namespace
