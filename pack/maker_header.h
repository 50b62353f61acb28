// The header of a new archive from the maker's options, each field checked so
// that the archive extracts as packed: the comment, the password and its
// protection byte, the launch target. Each throws refusal.
#pragma once
#include <string>
#include <vector>

#include "pack/code_page.h"
#include "pack/container.h"
#include "pack/maker.h"
#include "pack/tree_walk.h"

namespace quorvex::pack {

// Everything but the launch target, which needs the entries.
header_fields header_of(const maker_options& options, const code_page_932& code_page);

// The launch target as the archive names it (UTF-8 in, '/' or '\' between
// folders; "" for none); it must name one of `entries`.
std::string launch_target(const code_page_932& code_page, const std::string& utf8,
                          const std::vector<tree_entry>& entries);

}  // namespace quorvex::pack
