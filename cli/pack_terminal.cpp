/*
 * Receives the maker's reports in order: the stub chosen, any warnings, the start of packing with
 * its byte total, each entry as it starts, the running count of coded bytes, and the end. It turns
 * them into lines on stdout and stderr and into a progress_bar that exists only from
 * packing_starts on; the -v and -q flags decide which lines appear.
 */
#include "cli/pack_terminal.h"

#include <cstdio>

#include "cli/print.h"
#include "cli/version.h"
#include "host/translation.h"

void pack_terminal::stub_chosen(const quorvex::pack::stub_choice& stub) {
  if (!verbose_) return;
  if (stub.path.empty()) {
    print_to(stdout, "%s\n", tr("stub: {0}", {carried_stub_identity()}).c_str());
  } else {
    print_to(stdout, "%s\n", tr("stub: {0}", {stub.path}).c_str());
  }
}

void pack_terminal::warning(const std::string& text) {
  if (quiet_) return;
  std::string line = "quorvex pack: " + tr("warning: {0}", {text});
  // While the bar exists, the warning is printed through it, so the bar line is cleared first and
  // redrawn after.
  if (bar_) {
    bar_->print(stderr, line);
  } else {
    print_to(stderr, "%s\n", line.c_str());
  }
}

void pack_terminal::packing_starts(uint64_t total_bytes) {
  bar_ = std::make_unique<progress_bar>(total_bytes, progress_);
}

void pack_terminal::entry_starts(const quorvex::pack::tree_entry& entry) {
  if (verbose_) bar_->print(stdout, entry.shown);
  // Folders are listed with -v but never named on the bar.
  if (!entry.is_folder) bar_->begin(entry.shown);
}

// The maker passes a running total, so the bar advances by the difference from the last total
// seen: totals of 100 and then 250 advance it by 100 and then 150.
void pack_terminal::bytes_coded(uint64_t bytes) {
  bar_->advance(bytes - shown_coded_);
  shown_coded_ = bytes;
}

void pack_terminal::entries_packed() { bar_->finish(); }
