// Entry names both sides judge: the extractor refuses the unsafe ones before
// it makes anything, and the maker refuses them (and more) before it writes
// an archive. Code page 932 bytes, backslashes between folders.
#pragma once
#include <string>
#include <vector>

// Names that could reach outside the destination folder or open a device.
const std::vector<std::string>& unsafe_entry_names();

// Names that only look like those, which both the extractor and the maker
// take as they are.
const std::vector<std::string>& names_safe_everywhere();
