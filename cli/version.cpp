/*
 * Builds the --version text: the program version, then a translated line giving the carried stub's
 * size and SHA-256.
 */
#include "cli/version.h"

#include "host/translation.h"
#include "pack/carried_stub.h"
#include "pack/container.h"

std::string carried_stub_identity() {
  return tr("the one carried, {0} bytes, SHA-256 {1}",
            {std::to_string(stub_size), quorvex::pack::carried_stub_sha256});
}

std::string version_text() {
  return "quorvex " QUORVEX_VERSION "\n" + tr("stub: {0}", {carried_stub_identity()}) + "\n";
}
