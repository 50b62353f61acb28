// The header of a new archive from the maker's options, each field checked so
// that the archive extracts as packed: the comment, the password and its
// protection byte, the launch target. Each throws refusal.
#pragma once
#include <string>
#include <vector>

#include "pack/container.h"
#include "pack/maker.h"
#include "pack/tree_walk.h"

namespace quorvex::pack {

// Everything but the launch target, which needs the entries.
header_fields header_of(const maker_options& options);

// The launch target as the archive names it (UTF-8 in, '/' or '\' between
// folders; "" for none); it must name one of `entries`.
std::string launch_target(const std::string& utf8,
                          const std::vector<tree_entry>& entries);

}  // namespace quorvex::pack
