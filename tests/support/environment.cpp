/*
 * Saves a variable's prior value, sets or unsets it, and the destructor restores that value or
 * unsets it again.
 */
#include "support/environment.h"

#include <stdlib.h>

environment_variable::environment_variable(const char* name, const char* value) : name_(name) {
  if (const char* outer = getenv(name)) outer_ = outer;
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

environment_variable::~environment_variable() {
  // Set but empty counts as set, so it comes back empty rather than unset.
  if (outer_) {
    setenv(name_.c_str(), outer_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}
