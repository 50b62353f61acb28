// What quorvex pack shows while the maker works: with -v the stub and every
// entry on stdout, warnings on stderr (none with -q), and on a terminal the
// progress bar on stderr, out of the way of the other lines.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "cli/progress_bar.h"
#include "pack/maker_observer.h"

class pack_terminal : public quorvex::pack::maker_observer {
 public:
  // `verbose`: -v; `quiet`: -q; `progress`: draw the bar (stderr is a terminal).
  pack_terminal(bool verbose, bool quiet, bool progress) : verbose_(verbose), quiet_(quiet), progress_(progress) {}

  void stub_chosen(const quorvex::pack::stub_choice& stub) override;
  void warning(const std::string& text) override;
  void packing_starts(uint64_t total_bytes) override;
  void entry_starts(const quorvex::pack::tree_entry& entry) override;
  void bytes_coded(uint64_t bytes) override;
  void entries_packed() override;

 private:
  bool verbose_;
  bool quiet_;
  bool progress_;
  std::unique_ptr<progress_bar> bar_;  // while the entries go in
  uint64_t shown_coded_ = 0;
};
