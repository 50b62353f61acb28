#include "cli/pack_failure.h"

#include "cli/exit_codes.h"
#include "cli/print.h"
#include "pack/maker_errors.h"

int pack_failure_exit(const std::exception& error) {
  if (dynamic_cast<const quorvex::pack::internal_fault*>(&error)) {
    print_to(stderr, "quorvex pack: internal fault, a bug in quorvex (please report it): %s\n", error.what());
    return exit_internal_fault;
  }
  print_to(stderr, "quorvex pack: %s\n", error.what());
  return exit_refused;
}
