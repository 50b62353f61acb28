// The ways out of the program when something fails: the logic's own
// (platform/failure_exits.h) and the front end's. All of them are in
// app/failure_exits.cpp. None returns.
#pragma once
#include "platform/failure_exits.h"
#include "platform/platform.h"

// Closes archive_file, deletes output_file when it is still open, exit code 1.
[[noreturn]] void abort_run();
// The size rule broken (message_smaller or message_larger): closes the
// archive, exit code 0.
[[noreturn]] void report_length_mismatch(message_id mismatch);
