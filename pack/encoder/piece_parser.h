// The cost-based parse of an entry, piece by piece: each piece the shortest
// path over its positions, a literal or a match costing the bits of its codes
// in the stretch where it begins, as the trees in force and the outlook price
// them. Either one parse that finds the matches of each piece as it comes,
// or, segment by segment, several parses of the same segment from the
// matches found once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pack/encoder/entry_source.h"
#include "pack/encoder/levels.h"
#include "pack/encoder/lz_token.h"
#include "pack/encoder/match_finder.h"
#include "pack/encoder/parse_prices.h"
#include "pack/encoder/symbol_models.h"

namespace quorvex::pack {

class piece_parser {
 public:
  // The buffers are kept from entry to entry.
  piece_parser();
  piece_parser(const piece_parser&) = delete;
  piece_parser& operator=(const piece_parser&) = delete;

  // Starts the entry `source` shows, with `finder` for its matches, from
  // position `from` (the ones before are entered for matches to reach) and
  // the models `begin`.
  void start(entry_source& source, match_finder& finder, const cost_limits& limits, size_t from,
             const symbol_models& begin);
  bool done() const { return pos_ >= size_; }
  size_t position() const { return pos_; }

  // The next piece, priced by the trees in force blended with `outlook`
  // (`outlook_share` sixteenths of each price while trees are still to be
  // built); adds its tokens to `tokens` and counts them in the models.
  void parse_piece(const entry_outlook& outlook, uint32_t outlook_share, std::vector<lz_token>& tokens);

  // Finds and keeps the matches of the next segment: from where the parse
  // stands, `span` bytes (or up to the position where more than `most`
  // matches are kept); the window must hold that much.
  void keep_segment(size_t span, size_t most);
  size_t segment_end() const { return segment_end_; }
  // A parse of the kept segment from the models at its start, priced as
  // parse_piece prices; adds its tokens to `tokens` and returns their size in
  // bits.
  uint64_t parse_segment(const entry_outlook& outlook, uint32_t outlook_share, std::vector<lz_token>& tokens);
  // The models after the last parse of the segment.
  const symbol_models& end_state() const { return *state_; }
  // True when a parse of the segment priced by `next` would be the last one
  // over again: neither priced anything by its outlook, as the trees are
  // built for the last time before the segment ends.
  bool repeats_last_parse(const entry_outlook& next) const {
    return !blended_ && next.symbols <= first_rebuild_ahead_;
  }
  // Remembers the last parse of the segment as the one to go on from.
  void choose_last_parse() { *chosen_ = *state_; }
  // Goes on after the segment, from the models of the parse chosen.
  void leave_segment();

 private:
  void find_matches_until(size_t start, size_t stop, size_t most);
  void select_kept_piece(size_t start);
  void trace_piece(model_trace& trace);
  std::vector<lz_token> parse_greedy() const;
  void price_stretches(const model_trace& trace, const entry_outlook& outlook, uint32_t outlook_share);
  void parse_cheapest(const model_trace& trace, std::vector<lz_token>& tokens);
  const uint8_t* bytes_at(size_t pos) const { return source_->view().at(pos); }

  entry_source* source_ = nullptr;
  match_finder* finder_ = nullptr;
  cost_limits limits_ = {};
  uint32_t nice_length_ = 0;
  size_t size_ = 0;
  size_t pos_ = 0;  // where the next piece or segment starts
  std::unique_ptr<symbol_models> state_;     // after the pieces parsed so far
  std::unique_ptr<symbol_models> trial_;     // a piece's trees, tried ahead
  std::unique_ptr<symbol_models> segment_start_;
  std::unique_ptr<symbol_models> chosen_;    // after the parse of the segment chosen
  model_trace trace_;
  // The first piece of a segment starts from the same models in every
  // parse: its trace is made once.
  model_trace first_trace_;
  bool first_traced_ = false;
  // Of the last parse of the segment: whether the outlook set any price,
  // and the first rebuild point after the start of any stretch.
  bool blended_ = false;
  int32_t first_rebuild_ahead_ = INT32_MAX;

  // The piece at hand: positions start_ to end_, the matches at each.
  size_t start_ = 0;
  size_t end_ = 0;
  // The matches, of the piece or of the segment kept: those at position p
  // start at found_[first_[p - found_base_]], then the end.
  size_t segment_end_ = 0;
  size_t found_base_ = 0;
  std::vector<match_candidate> found_;
  std::vector<uint32_t> first_;
  std::vector<symbol_prices> prices_;  // per stretch; a distance's with its extra bits
  // Per stretch, the price of the length of a match of each length (with the
  // escape's extra bits), 0 to longest_match_length.
  std::vector<uint32_t> length_prices_;
  std::vector<uint32_t> cost_;         // sixteenths of bits to reach each position of the piece
  std::vector<uint32_t> step_;         // the last token on the cheapest way there, packed
};

}  // namespace quorvex::pack
