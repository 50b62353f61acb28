// Which entries a list, test or extract run takes: the PATTERNs of the command
// line and its --exclude patterns, matched against entry names as the tool
// shows them (UTF-8, '/' between folders, a folder without its final '/'),
// as host/name_patterns.h matches them. A pattern that matches a folder also
// takes everything below it.
#pragma once
#include <string>
#include <vector>

#include "host/name_patterns.h"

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
