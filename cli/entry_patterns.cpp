/*
 * chooses answers for one name and also records, for each pattern, whether it ever matched;
 * unmatched reads that record afterwards. Every matching pattern is marked, and the marks are set
 * before an exclusion can veto the name.
 */
#include "cli/entry_patterns.h"

#include <utility>

entry_selection::entry_selection(std::vector<std::string> patterns, std::vector<std::string> excludes)
    : patterns_(std::move(patterns)), excludes_(std::move(excludes)), matched_(patterns_.size(), false) {}

bool entry_selection::chooses(const std::string& name) {
  bool wanted = patterns_.empty();
  for (size_t i = 0; i < patterns_.size(); ++i) {
    if (pattern_takes(patterns_[i], name)) wanted = matched_[i] = true;
  }
  if (!wanted) return false;
  for (const std::string& exclude : excludes_) {
    if (exclusion_takes(exclude, name)) return false;
  }
  return true;
}

std::vector<std::string> entry_selection::unmatched() const {
  std::vector<std::string> left;
  for (size_t i = 0; i < patterns_.size(); ++i) {
    if (!matched_[i]) left.push_back(patterns_[i]);
  }
  return left;
}
