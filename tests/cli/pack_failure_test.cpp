// How quorvex pack ends when the maker throws: a refusal with its message and
// exit code 1; an internal fault called a bug of quorvex's own, never a
// refusal, with exit code 70.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "cli/pack_failure.h"
#include "pack/maker_errors.h"

namespace {

struct failure_case {
  const char* name;
  std::function<void()> fail;
  int exit_code;
  std::string message;
};

TEST(CliPackFailure, AnInternalFaultIsReportedAsABugWithCode70AndARefusalWithCode1) {
  const failure_case cases[] = {
      {"a refusal", [] { throw quorvex::pack::refusal("cannot read 'in/a': Permission denied"); }, 1,
       "quorvex pack: cannot read 'in/a': Permission denied\n"},
      {"no memory", [] { throw std::bad_alloc(); }, 1, "quorvex pack: std::bad_alloc\n"},
      {"an internal fault", [] { throw quorvex::pack::internal_fault("entry_window: a reach beyond its capacity"); },
       70,
       "quorvex pack: internal fault, a bug in quorvex (please report it): entry_window: a reach beyond its "
       "capacity\n"},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    int code = -1;
    try {
      c.fail();
    } catch (const std::exception& error) {
      code = pack_failure_exit(error);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(code, c.exit_code);
  }
}

}  // namespace
