#include "pack/encoder/piece_parser.h"

#include <algorithm>

#include "pack/encoder/common_length.h"

namespace quorvex::pack {

namespace {

// Costs of a piece stay below 2^32 sixteenths of a bit: a literal's code is
// at most 44 bits, and the cheapest way to a position costs no more than
// literals all the way.
constexpr size_t longest_piece = size_t{1} << 20;

// The first rebuild point from which the rebuild points come as far apart
// as they ever do (the schedule is the decoder's, decoder/coded_data.h):
// from there on the trees change slowly.
int32_t settled_count() {
  static const int32_t settled = [] {
    auto spacing_after = [](int32_t point) { return next_rebuild_point(point) - point; };
    int32_t widest = spacing_after(next_rebuild_point(INT32_MAX / 2));
    int32_t point = 0;
    while (spacing_after(point) < widest) point = next_rebuild_point(point);
    return point;
  }();
  return settled;
}

// A step of the cheapest way, packed: the length, and the byte or the
// distance above it.
inline uint32_t packed_step(uint32_t length, uint32_t value) { return length | value << 16; }

}  // namespace

piece_parser::piece_parser()
    : state_(fresh_models()), trial_(fresh_models()), segment_start_(fresh_models()), chosen_(fresh_models()) {}

void piece_parser::start(entry_source& source, match_finder& finder, const cost_limits& limits, size_t from,
                         const symbol_models& begin) {
  source_ = &source;
  finder_ = &finder;
  limits_ = limits;
  limits_.piece = std::clamp<size_t>(limits.piece, 1, longest_piece);
  nice_length_ = std::clamp<uint32_t>(limits.nice_length, 3, longest_match_length);
  size_ = static_cast<size_t>(source.view().size);
  finder.start(&source.view(), nice_length_, limits.depth, limits.chain);
  if (from > 0) source.reach(from, limits_.piece + parse_lookahead);
  for (size_t pos = 0; pos < from; ++pos) finder.skip(pos);
  *state_ = begin;
  pos_ = from;
}

// Looks for matches at every position from `start` to `stop`, except inside
// a match of at least the nice length, which is taken as it stands; stops
// early after a position that brings the matches kept past `most`.
void piece_parser::find_matches_until(size_t start, size_t stop, size_t most) {
  start_ = found_base_ = start;
  found_.clear();
  first_.clear();
  size_t pos = start;
  match_candidate at[most_candidates];
  while (pos < size_ && pos < stop) {
    first_.push_back(static_cast<uint32_t>(found_.size()));
    size_t count = finder_->find(pos, at);
    if (count > 0 && at[count - 1].length >= nice_length_) {
      match_candidate longest = at[count - 1];
      size_t reach = std::min<size_t>(longest_match_length, size_ - pos);
      const uint8_t* here = bytes_at(pos);
      if (longest.length < reach) {
        uint32_t length = common_length(here, here - longest.distance, longest.length, static_cast<uint32_t>(reach));
        longest.length = static_cast<uint16_t>(length);
      }
      found_.push_back(longest);
      for (size_t p = pos + 1; p < pos + longest.length; ++p) {
        first_.push_back(static_cast<uint32_t>(found_.size()));
        finder_->skip(p);
      }
      pos += longest.length;
      continue;
    }
    found_.insert(found_.end(), at, at + count);
    ++pos;
    if (found_.size() > most) break;
  }
  first_.push_back(static_cast<uint32_t>(found_.size()));
  end_ = pos;
}

void piece_parser::keep_segment(size_t span, size_t most) {
  source_->reach(pos_, span + parse_lookahead);
  // The index of found_ has 32 bits. Some 3 matches per byte at most
  // settings: room made at once spares copies while it grows.
  most = std::min<size_t>(most, UINT32_MAX - most_candidates);
  found_.reserve(std::min(most, 3 * span) + most_candidates);
  first_.reserve(std::min(span, size_ - pos_) + 1);
  find_matches_until(pos_, pos_ + span, most);
  segment_end_ = end_;
  *segment_start_ = *state_;
  first_traced_ = false;
}

// The next piece of the segment kept: the same piece as a search of its own
// would make.
void piece_parser::select_kept_piece(size_t start) {
  start_ = start;
  size_t stop = start + limits_.piece;
  size_t pos = start;
  while (pos < segment_end_ && pos < stop) {
    uint32_t at = first_[pos - found_base_], after = first_[pos - found_base_ + 1];
    pos += after > at && found_[after - 1].length >= nice_length_ ? found_[after - 1].length : 1;
  }
  end_ = pos;
}

// The longest match wherever there is one of 3 bytes or more: a parse whose
// trees are a first guess at the prices.
std::vector<lz_token> piece_parser::parse_greedy() const {
  std::vector<lz_token> tokens;
  size_t pos = start_;
  while (pos < end_) {
    size_t i = pos - found_base_;
    if (first_[i + 1] > first_[i]) {
      match_candidate longest = found_[first_[i + 1] - 1];
      uint32_t length = static_cast<uint32_t>(std::min<size_t>(longest.length, end_ - pos));
      if (length >= 3) {
        tokens.push_back(lz_token::match(length, longest.distance));
        pos += length;
        continue;
      }
    }
    tokens.push_back(lz_token::literal(*bytes_at(pos)));
    ++pos;
  }
  return tokens;
}

// The trees the piece is priced by: while they still change quickly, those
// of a greedy parse of it; once settled, the trees in force.
void piece_parser::trace_piece(model_trace& trace) {
  *trial_ = *state_;
  if (state_->symbol_count < settled_count()) {
    trace_models(*trial_, parse_greedy(), start_, &trace);
  } else {
    trace_in_force(*trial_, start_, &trace);
  }
}

// The prices of each stretch: the trees in force, blended with the outlook
// while the entry (as the outlook's parse counts its symbols) goes on past the
// next rebuild point; after the last one, a symbol's count no longer changes
// any code.
void piece_parser::price_stretches(const model_trace& trace, const entry_outlook& outlook,
                                     uint32_t outlook_share) {
  prices_.resize(trace.codes.size());
  for (size_t k = 0; k < prices_.size(); ++k) {
    const code_lengths& codes = trace.codes[k];
    symbol_prices& prices = prices_[k];
    int32_t rebuild_ahead = next_rebuild_point(trace.symbol_counts[k]);
    bool blend = outlook.symbols > rebuild_ahead;
    blended_ |= blend && outlook_share > 0;
    first_rebuild_ahead_ = std::min(first_rebuild_ahead_, rebuild_ahead);
    for (int32_t s = 0; s < code_symbols; ++s) {
      prices.main[s] = codes.main[s] * bit_price;
      prices.distance[s] = codes.distance[s] * bit_price;
      if (blend) {
        uint32_t own = bit_price - outlook_share;
        prices.main[s] = (prices.main[s] * own + outlook.prices.main[s] * outlook_share) / bit_price;
        prices.distance[s] = (prices.distance[s] * own + outlook.prices.distance[s] * outlook_share) / bit_price;
      }
      prices.distance[s] += distance_bits * bit_price;
    }
  }
  // Every match of the piece lies within it.
  constexpr size_t lengths = longest_match_length + 1;
  uint32_t longest = static_cast<uint32_t>(std::min<size_t>(longest_match_length, end_ - start_));
  length_prices_.resize(prices_.size() * lengths);
  for (size_t k = 0; k < prices_.size(); ++k) {
    uint32_t* price = &length_prices_[k * lengths];
    for (uint32_t length = shortest_match_length; length <= longest; ++length) {
      price[length] = prices_[k].main[length_symbol(length)];
      if (takes_escape(length)) price[length] += long_match_bits * bit_price;
    }
  }
}

// The shortest path from the start of the piece to its end, each token
// priced in the stretch (of the parse before) where it begins.
void piece_parser::parse_cheapest(const model_trace& trace, std::vector<lz_token>& tokens) {
  const std::vector<size_t>& starts = trace.starts;
  size_t span = end_ - start_;
  cost_.assign(span + 1, UINT32_MAX);
  step_.resize(span + 1);
  uint32_t* cost = cost_.data();
  uint32_t* step = step_.data();
  cost[0] = 0;
  const uint8_t* bytes = bytes_at(start_);
  const uint32_t* first_at = first_.data() + (start_ - found_base_);
  const match_candidate* found = found_.data();
  size_t stretch = 0;
  size_t stretch_end = 0;  // where the stretch after it starts, in the piece
  const symbol_prices* prices = nullptr;
  const uint32_t* length_price = nullptr;
  for (size_t i = 0; i < span;) {
    if (i >= stretch_end) {
      while (stretch + 1 < starts.size() && starts[stretch + 1] - start_ <= i) ++stretch;
      stretch_end = stretch + 1 < starts.size() ? starts[stretch + 1] - start_ : SIZE_MAX;
      prices = &prices_[stretch];
      length_price = &length_prices_[stretch * (longest_match_length + 1)];
    }
    uint32_t here = cost[i];
    uint32_t literal = here + prices->main[bytes[i]];
    if (literal < cost[i + 1]) {
      cost[i + 1] = literal;
      step[i + 1] = packed_step(1, bytes[i]);
    }
    const match_candidate* first = found + first_at[i];
    const match_candidate* last = found + first_at[i + 1];
    if (first == last) {
      ++i;
      continue;
    }
    uint32_t* cost_from = cost + i;
    uint32_t* step_from = step + i;
    auto distance_price = [&](uint32_t distance) { return here + prices->distance[distance_symbol(distance)]; };
    if (last[-1].length >= nice_length_) {
      // Taken as it stands: the positions it covers were not searched.
      uint32_t length = last[-1].length;
      uint32_t bits = distance_price(last[-1].distance) + length_price[length];
      if (bits < cost_from[length]) {
        cost_from[length] = bits;
        step_from[length] = packed_step(length, last[-1].distance);
      }
      i += length;
      continue;
    }
    // For each length the cheapest distance among the candidates that reach
    // it: from the longest down, the candidates cheaper than all longer ones.
    struct reach {
      uint32_t length;
      uint32_t distance;
      uint32_t price;
    };
    reach cheapest[most_candidates];
    size_t count = 0;
    for (const match_candidate* c = last; c != first;) {
      --c;
      uint32_t price = distance_price(c->distance);
      if (count == 0 || price < cheapest[count - 1].price) cheapest[count++] = {c->length, c->distance, price};
    }
    uint32_t room = static_cast<uint32_t>(std::min<size_t>(span - i, longest_match_length));
    uint32_t length = shortest_match_length;
    while (count > 0) {
      const reach& r = cheapest[--count];
      uint32_t top = std::min(r.length, room);
      uint32_t tag = packed_step(0, r.distance);
      for (; length <= top; ++length) {
        uint32_t bits = r.price + length_price[length];
        if (bits < cost_from[length]) {
          cost_from[length] = bits;
          step_from[length] = tag | length;
        }
      }
    }
    ++i;
  }
  size_t first = tokens.size();
  for (size_t i = span; i > 0; i -= step[i] & 0xFFFF) {
    tokens.push_back({static_cast<uint16_t>(step[i]), static_cast<uint16_t>(step[i] >> 16)});
  }
  std::reverse(tokens.begin() + static_cast<std::ptrdiff_t>(first), tokens.end());
}

void piece_parser::parse_piece(const entry_outlook& outlook, uint32_t outlook_share, std::vector<lz_token>& tokens) {
  source_->reach(pos_, limits_.piece + parse_lookahead);
  find_matches_until(pos_, pos_ + limits_.piece, SIZE_MAX);
  trace_piece(trace_);
  price_stretches(trace_, outlook, outlook_share);
  size_t first = tokens.size();
  parse_cheapest(trace_, tokens);
  step_models(*state_, tokens.data() + first, tokens.size() - first);
  pos_ = end_;
}

uint64_t piece_parser::parse_segment(const entry_outlook& outlook, uint32_t outlook_share,
                                       std::vector<lz_token>& tokens) {
  *state_ = *segment_start_;
  blended_ = false;
  first_rebuild_ahead_ = INT32_MAX;
  uint64_t bits = 0;
  for (size_t pos = found_base_; pos < segment_end_; pos = end_) {
    select_kept_piece(pos);
    bool first_piece = pos == found_base_;
    model_trace& trace = first_piece ? first_trace_ : trace_;
    if (!first_piece || !first_traced_) trace_piece(trace);
    first_traced_ = true;
    price_stretches(trace, outlook, outlook_share);
    size_t first = tokens.size();
    parse_cheapest(trace, tokens);
    bits += count_bits(*state_, tokens.data() + first, tokens.size() - first);
  }
  return bits;
}

void piece_parser::leave_segment() {
  *state_ = *chosen_;
  pos_ = segment_end_;
}

}  // namespace quorvex::pack
