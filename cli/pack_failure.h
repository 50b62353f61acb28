// How quorvex pack ends when the maker throws: a refusal tells what and why;
// an internal fault says that it is a bug of quorvex's own, not the input's
// doing, and ends with a code of its own. No output is left either way.
#pragma once
#include <exception>

// Prints the message on stderr and returns the exit code: exit_internal_fault
// for quorvex::pack::internal_fault, else exit_refused (a refusal, or what
// the system would not give: memory, a thread).
int pack_failure_exit(const std::exception& error);
