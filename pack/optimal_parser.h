// One cost-based parse of a whole entry, piece by piece: each piece the
// shortest path over its positions, a literal or a match costing the bits of
// its codes in the stretch where it begins, as the trees in force and the
// outlook price them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pack/lz_token.h"
#include "pack/match_finder.h"
#include "pack/optimal_parse.h"
#include "pack/parse_prices.h"
#include "pack/symbol_models.h"

namespace quorvex::pack {

class optimal_parser {
 public:
  // `outlook`: what each symbol costs over the whole entry; `outlook_share`:
  // sixteenths of each price it sets while trees are still to be built, the
  // trees in force the rest.
  optimal_parser(const uint8_t* data, size_t size, const optimal_limits& limits, const entry_outlook& outlook,
                 uint32_t outlook_share = bit_price / 2);

  // Finds the matches of the whole entry at once, so that each run after
  // this one parses from them; false (and nothing kept) when there are more
  // than `most` of them, which are then found per piece in each run.
  bool keep_all_matches(size_t most);
  // Parses the whole entry; may run again, for instance after the outlook
  // changed.
  std::vector<lz_token> run();
  // The models after the whole parse.
  const symbol_models& end_state() const { return *state_; }

 private:
  void find_matches(size_t start);
  bool find_matches_until(size_t start, size_t stop, size_t most = SIZE_MAX);
  std::vector<lz_token> parse_greedy() const;
  void price_stretches(const model_trace& trace);
  std::vector<lz_token> parse_cheapest(const std::vector<size_t>& starts);

  const uint8_t* data_;
  size_t size_;
  optimal_limits limits_;
  uint32_t nice_length_;
  match_finder finder_;
  std::unique_ptr<symbol_models> state_;  // after the pieces parsed so far
  std::unique_ptr<symbol_models> trial_;
  const entry_outlook& outlook_;
  uint32_t outlook_share_;
  bool ran_ = false;

  // The piece at hand: positions start_ to end_, the matches at each.
  size_t start_ = 0;
  size_t end_ = 0;
  // The matches, of the piece or (all_found_) of the whole entry: those
  // at position p start at found_[first_[p - found_base_]], then the end.
  bool all_found_ = false;
  size_t found_base_ = 0;
  std::vector<match_candidate> found_;
  std::vector<uint32_t> first_;
  std::vector<symbol_prices> prices_;  // per stretch
  // Per stretch, the price of the length of a match of each length (with the
  // escape's extra bits), 0 to longest_match_length.
  std::vector<uint32_t> length_prices_;
  std::vector<uint32_t> cost_;         // sixteenths of bits to reach each position of the piece
  std::vector<lz_token> step_;         // the last token on the cheapest way there
};

}  // namespace quorvex::pack
