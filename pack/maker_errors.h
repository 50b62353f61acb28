// What the maker throws, of its own, when it cannot make the archive.
//
//   refusal         the input cannot make an archive that extracts as it
//                   should (a name, a size, an option, a file that cannot be
//                   read or written). The message names what and why.
//   internal_fault  a rule of the maker itself was broken: a bug, never the
//                   input's doing (a writer given what the maker had already
//                   refused, a window asked beyond its capacity).
//
// Either way no output is left. Whatever else comes through (no memory, no
// thread) comes from the system.
#pragma once
#include <stdexcept>

namespace quorvex::pack {

class refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class internal_fault : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace quorvex::pack
