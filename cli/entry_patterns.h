// Which entries a list, test or extract run takes: the PATTERNs of the command
// line and its --exclude patterns, matched against entry names as the tool
// shows them (UTF-8, '/' between folders, a folder without its final '/').
//
// A pattern is a name with the shell's wildcards: * (any characters), ?
// (one character) and [...] (one of a set or range; [!...] or [^...] for
// none of them), none of which matches '/'. A pattern that matches a folder
// also takes everything below it. '\' counts as '/', as typed on Windows.
#pragma once
#include <string>
#include <vector>

// `pattern` matches `name` or one of the folders above it.
bool pattern_takes(const std::string& pattern, const std::string& name);
// The same for any tail of `name` that starts after a '/' too, as the maker's
// --exclude: "*.o" takes a/b.o, "cache" takes x/cache and what is below it.
bool exclusion_takes(const std::string& pattern, const std::string& name);

class entry_selection {
 public:
  // No patterns: every entry that no exclusion takes. An exclusion wins over
  // a pattern.
  entry_selection(std::vector<std::string> patterns, std::vector<std::string> excludes);

  // Whether the run takes the entry; notes which patterns matched it.
  bool chooses(const std::string& name);

  // The patterns that have matched no entry so far, in the order given.
  std::vector<std::string> unmatched() const;

 private:
  std::vector<std::string> patterns_, excludes_;
  std::vector<bool> matched_;
};
