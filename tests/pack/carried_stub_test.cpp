// The host tool carries the stub of the win32 build: without one to carry,
// the build stops at once and says what to build first.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/temp_dir.h"

namespace {

TEST(CarriedStub, ConfiguringWithoutABuiltStubStopsAndSaysToBuildWin32First) {
  temp_dir build;
  const std::string command = std::string("'") + QUORVEX_CMAKE_COMMAND + "' -S '" QUORVEX_SOURCE_DIR "' -B '" +
                              build.path().string() + "' -DQUORVEX_STUB='" + (build / "no-stub.exe").string() +
                              "' 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  EXPECT_NE(pclose(pipe), 0) << out;
  EXPECT_NE(out.find("no-stub.exe is missing"), std::string::npos) << out;
  EXPECT_NE(out.find("make win32"), std::string::npos) << out;
}

}  // namespace
