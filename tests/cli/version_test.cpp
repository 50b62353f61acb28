// quorvex --version: the project's version and the stub the tool carries,
// its SHA-256 as sha256sum computes it from the built file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/cli_run.h"

namespace {

std::string sha256sum_of(const std::string& path) {
  std::string out;
  FILE* pipe = popen(("sha256sum '" + path + "'").c_str(), "r");
  if (!pipe) return "popen failed";
  char buffer[256];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  pclose(pipe);
  return out.substr(0, out.find(' '));
}

TEST(CliVersion, TellsTheVersionAndTheCarriedStubsSha256) {
  const std::string hash = sha256sum_of(QUORVEX_CARRIED_STUB);
  ASSERT_EQ(hash.size(), 64u) << hash;
  for (const char* option : {"--version", "-V"}) {
    cli_result shown = run_cli({option});
    EXPECT_EQ(shown.exit_code, 0) << option;
    EXPECT_EQ(shown.out, "quorvex " QUORVEX_PROJECT_VERSION "\nstub: the one carried, 25600 bytes, SHA-256 " + hash + "\n")
        << option;
    EXPECT_EQ(shown.err, "") << option;
  }
}

}  // namespace
