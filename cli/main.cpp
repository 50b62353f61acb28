// quorvex: the portable tool. list, test and extract share
// cli/extract_commands.cpp; pack is cli/pack_command.cpp, convert
// cli/convert_command.cpp.
#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

#include "archive/format.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/print.h"
#include "cli/version.h"
#include "host/terminal.h"
#include "host/translation.h"

namespace {

// The stub size fills {0}, so the length in the help text follows the format's own constant.
std::string usage() {
  return tr(
    "usage: quorvex COMMAND ...\n"
    "  quorvex list ARCHIVE [-p PASSWORD | --password-file FILE] [--json] [PATTERN...]\n"
    "  quorvex test ARCHIVE [-p PASSWORD | --password-file FILE] [-q] [PATTERN...]\n"
    "  quorvex extract ARCHIVE [-d DIR] [-p PASSWORD | --password-file FILE]\n"
    "                  [--overwrite ask|always|never] [-q|-v] [PATTERN...]\n"
    "  quorvex pack -o OUT.exe [options] PATH... (a PATH @ARCHIVE takes an archive's entries)\n"
    "  quorvex convert ARCHIVE OUT [--format FORMAT] [-p PASSWORD | --password-file FILE]\n"
    "ARCHIVE is any file that carries an archive after its first {0} bytes.\n"
    "The password may also come from QUORVEX_PASSWORD.\n"
    "\n"
    "  -V, --version  show the version and the stub that pack puts in front\n"
    "  -h, --help     show this text\n"
    "quorvex COMMAND --help tells more; man quorvex tells all.\n",
    {std::to_string(stub_size)});
}

}  // namespace

int main(int argc, char** argv) {
  // Translation is started before anything else, so even the usage and unknown-command messages
  // below go through tr.
  host::start_translation();
  // From here on every argument is UTF-8.
  std::vector<std::string> arguments = console_start(argc, argv);
  // The commands take C-style argc and argv, so a null-terminated array of pointers into the UTF-8
  // strings is rebuilt here; `arguments` must outlive every command call, since those pointers
  // point into its strings.
  std::vector<char*> pointers;
  for (std::string& a : arguments) pointers.push_back(&a[0]);
  pointers.push_back(nullptr);
  argc = static_cast<int>(arguments.size());
  argv = pointers.data();
  // With no command at all, the empty string matches nothing, so the run falls through to the
  // usage on stderr without the unknown-command line.
  const char* command = argc > 1 ? argv[1] : "";
  struct {
    const char* name;
    int (*run)(int, char**);
  } const commands[] = {
      {"list", run_list_command},
      {"test", run_test_command},
      {"extract", run_extract_command},
      {"pack", run_pack_command},
      {"convert", run_convert_command},
  };
  for (const auto& c : commands) {
    // A command sees the arguments from its own name on, so its argv[0] is its name, for example
    // "list".
    if (std::strcmp(command, c.name) == 0) return c.run(argc - 1, argv + 1);
  }
  if (std::strcmp(command, "-V") == 0 || std::strcmp(command, "--version") == 0) {
    print_to(stdout, "%s", version_text().c_str());
    return exit_success;
  }
  if (std::strcmp(command, "-h") == 0 || std::strcmp(command, "--help") == 0 || std::strcmp(command, "help") == 0) {
    print_to(stdout, "%s", usage().c_str());
    return exit_success;
  }
  // An unknown command is named first, then the full usage follows on stderr and the run ends with
  // exit_usage.
  if (*command) print_to(stderr, "quorvex: %s\n", tr("unknown command {0}", {command}).c_str());
  print_to(stderr, "%s", usage().c_str());
  return exit_usage;
}
