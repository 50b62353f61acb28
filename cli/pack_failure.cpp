/*
 * Turns the exception that ended quorvex pack into a line on stderr and an exit code, telling the
 * maker's internal faults apart from all other failures by their dynamic type.
 */
#include "cli/pack_failure.h"

#include "cli/exit_codes.h"
#include "cli/print.h"
#include "host/translation.h"
#include "pack/maker_errors.h"

int pack_failure_exit(const std::exception& error) {
  if (dynamic_cast<const quorvex::pack::internal_fault*>(&error)) {
    print_to(stderr, "quorvex pack: %s\n",
             tr("internal fault, a bug in quorvex (please report it): {0}", {error.what()}).c_str());
    return exit_internal_fault;
  }
  print_to(stderr, "quorvex pack: %s\n", error.what());
  return exit_refused;
}
