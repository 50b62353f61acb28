// Code page 932 as the system converts it. The maker converts no text itself:
// whoever runs it hands in the system's conversion (the tool: its console's).
// Stepping through code page 932 characters goes through the installed
// platform's file layer (platform_files->char_next), as the extractor's own
// name check does: a platform must be installed before names are made.
#pragma once
#include <string>

namespace quorvex::pack {

struct code_page_932 {
  // UTF-8 -> code page 932 bytes; false when some character has no code.
  bool (*from_utf8)(const std::string& utf8, std::string* cp932);
};

}  // namespace quorvex::pack
