#include "cli/version.h"

#include "pack/carried_stub.h"
#include "pack/container.h"

std::string carried_stub_identity() {
  return "the one carried, " + std::to_string(stub_size) + " bytes, SHA-256 " +
         quorvex::pack::carried_stub_sha256;
}

std::string version_text() { return "quorvex " QUORVEX_VERSION "\nstub: " + carried_stub_identity() + "\n"; }
