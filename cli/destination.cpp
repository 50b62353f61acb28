#include "cli/destination.h"

#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/run_terminal.h"
#include "cli/shown_text.h"
#include "cli/typed_path.h"
#include "extract/extract.h"

std::string destination_for(const std::string& directory) {
  std::string typed = logic_path(directory, "the destination");
  byte_string folder = {}, failing = {};
  with_trailing_backslash(typed.c_str(), &folder);
  std::string destination = text_c_str(&folder);
  text_release(&folder);
  switch (folder_state(destination.c_str())) {
    case folder_ok:
      break;
    case folder_is_file:
      fail(exit_not_written, directory + ": not a folder");
    case folder_missing:
      make_folder_chain(destination.c_str(), &failing);
      if (failing.length > 0) {
        fail(exit_not_written, "cannot make the folder " + shown_text(text_c_str(&failing), true));
      }
      text_release(&failing);
      break;
  }
  if (!system_files_confine_to(destination)) fail(exit_not_written, directory + ": cannot open the folder");
  return destination;
}
