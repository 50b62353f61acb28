// Entry names matched against the shell's wildcards: * (any characters), ?
// (one character) and [...] (one of a set or range; [!...] or [^...] for
// none of them), none of which matches '/'. Names are UTF-8 with '/' between
// folders, a folder's without its final '/'; in a pattern '\' counts as '/',
// as typed on Windows. The maker's --exclude and the tool's PATTERNs and
// --exclude all match this way.
#pragma once
#include <string>

// `pattern` matches `name` or one of the folders above it.
bool pattern_takes(const std::string& pattern, const std::string& name);
// The same for any tail of `name` that starts after a '/' too, as the maker's
// --exclude: "*.o" takes a/b.o, "cache" takes x/cache and what is below it.
bool exclusion_takes(const std::string& pattern, const std::string& name);
// `pattern` matches the whole of `name` or of a tail of it that starts after
// a '/': "cache" matches x/cache, not x/cache/y. The maker asks it of every
// name it walks, so what lies below a folder left out is never reached.
bool tail_matches(const std::string& pattern, const std::string& name);
// A pattern that takes `name` (UTF-8, '/' between folders) and, wherever it
// can, no other name, in double quotes, for a message to be typed as it is in
// a POSIX shell, cmd or PowerShell: a wildcard character stands in brackets
// ("[*]"), and '?' stands for a character the shell would still read inside
// the quotes, a control character or a byte that is not UTF-8.
std::string quoted_pattern_for(const std::string& name);
