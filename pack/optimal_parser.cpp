#include "pack/optimal_parser.h"

#include <algorithm>

namespace quorvex::pack {

namespace {

// Costs of a piece stay below 2^32 sixteenths of a bit: a literal's code is
// at most 44 bits, and the cheapest way to a position costs no more than
// literals all the way.
constexpr size_t longest_piece = size_t{1} << 20;

// From here on the trees are rebuilt every 1024 symbols.
constexpr int32_t settled_count = 2048;

}  // namespace

optimal_parser::optimal_parser(const uint8_t* data, size_t size, const optimal_limits& limits,
                               const entry_outlook& outlook, uint32_t outlook_share)
    : data_(data),
      size_(size),
      limits_(limits),
      nice_length_(std::clamp<uint32_t>(limits.nice_length, 3, longest_match_length)),
      finder_(data, size, nice_length_, limits.depth, limits.chain),
      state_(fresh_models()),
      trial_(fresh_models()),
      outlook_(outlook),
      outlook_share_(outlook_share) {}

// Looks for matches at every position of the next piece, except inside a
// match of at least the nice length, which is taken as it stands.
void optimal_parser::find_matches(size_t start) {
  start_ = start;
  size_t stop = start + std::clamp<size_t>(limits_.piece, 1, longest_piece);
  if (all_found_) {
    // The same piece as a search of its own would make.
    size_t pos = start;
    while (pos < size_ && pos < stop) {
      uint32_t at = first_[pos], after = first_[pos + 1];
      pos += after > at && found_[after - 1].length >= nice_length_ ? found_[after - 1].length : 1;
    }
    end_ = pos;
    return;
  }
  find_matches_until(start, stop);
}

// False when more than `most` matches turn up; they are then incomplete.
bool optimal_parser::find_matches_until(size_t start, size_t stop, size_t most) {
  found_base_ = start;
  found_.clear();
  first_.clear();
  size_t pos = start;
  match_candidate at[most_candidates];
  while (pos < size_ && pos < stop) {
    first_.push_back(static_cast<uint32_t>(found_.size()));
    size_t count = finder_.find(pos, at);
    if (count > 0 && at[count - 1].length >= nice_length_) {
      match_candidate longest = at[count - 1];
      size_t reach = std::min<size_t>(longest_match_length, size_ - pos);
      const uint8_t* here = data_ + pos;
      const uint8_t* there = here - longest.distance;
      while (longest.length < reach && here[longest.length] == there[longest.length]) ++longest.length;
      found_.push_back(longest);
      for (size_t p = pos + 1; p < pos + longest.length; ++p) {
        first_.push_back(static_cast<uint32_t>(found_.size()));
        finder_.skip(p);
      }
      pos += longest.length;
      continue;
    }
    found_.insert(found_.end(), at, at + count);
    if (found_.size() > most) return false;
    ++pos;
  }
  first_.push_back(static_cast<uint32_t>(found_.size()));
  end_ = pos;
  return true;
}

bool optimal_parser::keep_all_matches(size_t most) {
  // The index of found_ has 32 bits. Some 3 matches per byte at most
  // settings: room made at once spares copies while it grows.
  most = std::min<size_t>(most, UINT32_MAX - most_candidates);
  found_.reserve(std::min(most, 3 * size_) + most_candidates);
  if (!find_matches_until(0, size_, most)) {
    std::vector<match_candidate>().swap(found_);
    std::vector<uint32_t>().swap(first_);
    finder_ = match_finder(data_, size_, nice_length_, limits_.depth, limits_.chain);
    return false;
  }
  all_found_ = true;
  return true;
}

// The longest match wherever there is one of 3 bytes or more: a parse whose
// trees are a first guess at the prices.
std::vector<lz_token> optimal_parser::parse_greedy() const {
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
    tokens.push_back(lz_token::literal(data_[pos]));
    ++pos;
  }
  return tokens;
}

// The prices of each stretch: the trees in force, blended with the outlook
// while the entry (as the outlook's parse counts its symbols) goes on past the
// next rebuild point; after the last one, a symbol's count no longer changes
// any code.
void optimal_parser::price_stretches(const model_trace& trace) {
  prices_.resize(trace.codes.size());
  for (size_t k = 0; k < prices_.size(); ++k) {
    const code_lengths& codes = trace.codes[k];
    symbol_prices& prices = prices_[k];
    bool blend = outlook_.symbols > next_rebuild_point(trace.symbol_counts[k]);
    for (int32_t s = 0; s < code_symbols; ++s) {
      prices.main[s] = codes.main[s] * bit_price;
      prices.distance[s] = codes.distance[s] * bit_price;
      if (blend) {
        uint32_t own = bit_price - outlook_share_;
        prices.main[s] = (prices.main[s] * own + outlook_.prices.main[s] * outlook_share_) / bit_price;
        prices.distance[s] = (prices.distance[s] * own + outlook_.prices.distance[s] * outlook_share_) / bit_price;
      }
    }
  }
  constexpr size_t lengths = longest_match_length + 1;
  length_prices_.resize(prices_.size() * lengths);
  for (size_t k = 0; k < prices_.size(); ++k) {
    uint32_t* price = &length_prices_[k * lengths];
    for (uint32_t length = shortest_match_length; length < lengths; ++length) {
      price[length] = prices_[k].main[length_symbol(length)];
      if (takes_escape(length)) price[length] += long_match_bits * bit_price;
    }
  }
}

// The shortest path from the start of the piece to its end, each token
// priced in the stretch (of the parse before) where it begins.
std::vector<lz_token> optimal_parser::parse_cheapest(const std::vector<size_t>& starts) {
  size_t span = end_ - start_;
  cost_.assign(span + 1, UINT32_MAX);
  step_.resize(span + 1);
  cost_[0] = 0;
  size_t stretch = 0;
  size_t pos = start_;
  while (pos < end_) {
    while (stretch + 1 < starts.size() && starts[stretch + 1] <= pos) ++stretch;
    const symbol_prices& prices = prices_[stretch];
    const uint32_t* length_price = &length_prices_[stretch * (longest_match_length + 1)];
    size_t i = pos - start_;
    uint32_t here = cost_[i];
    uint32_t literal = here + prices.main[data_[pos]];
    if (literal < cost_[i + 1]) {
      cost_[i + 1] = literal;
      step_[i + 1] = lz_token::literal(data_[pos]);
    }
    const match_candidate* first = found_.data() + first_[pos - found_base_];
    const match_candidate* last = found_.data() + first_[pos - found_base_ + 1];
    if (first == last) {
      ++pos;
      continue;
    }
    uint32_t* cost = &cost_[i];
    lz_token* step = &step_[i];
    auto offer = [&](uint32_t length, uint32_t distance, uint32_t distance_price) {
      uint32_t bits = distance_price + length_price[length];
      if (bits < cost[length]) {
        cost[length] = bits;
        step[length] = lz_token::match(length, distance);
      }
    };
    auto distance_price = [&](uint32_t distance) {
      return here + prices.distance[distance_symbol(distance)] + distance_bits * bit_price;
    };
    if (last[-1].length >= nice_length_) {
      // Taken as it stands: the positions it covers were not searched.
      offer(last[-1].length, last[-1].distance, distance_price(last[-1].distance));
      pos += last[-1].length;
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
    uint32_t room = static_cast<uint32_t>(std::min<size_t>(end_ - pos, longest_match_length));
    uint32_t length = shortest_match_length;
    while (count > 0) {
      const reach& r = cheapest[--count];
      uint32_t top = std::min(r.length, room);
      for (; length <= top; ++length) offer(length, r.distance, r.price);
    }
    ++pos;
  }
  std::vector<lz_token> tokens;
  for (size_t i = span; i > 0; i -= step_[i].length) tokens.push_back(step_[i]);
  std::reverse(tokens.begin(), tokens.end());
  return tokens;
}

std::vector<lz_token> optimal_parser::run() {
  if (ran_) {
    *state_ = *fresh_models();
    if (!all_found_) finder_ = match_finder(data_, size_, nice_length_, limits_.depth, limits_.chain);
  }
  ran_ = true;
  std::vector<lz_token> out;
  model_trace trace;
  size_t pos = 0;
  while (pos < size_) {
    find_matches(pos);
    // The trees the piece is priced by: while they still change every 256
    // symbols, those of a greedy parse of it; later, the trees in force,
    // which change slowly.
    *trial_ = *state_;
    if (state_->symbol_count < settled_count) {
      trace_models(*trial_, parse_greedy(), start_, &trace);
    } else {
      trace_in_force(*trial_, start_, &trace);
    }
    price_stretches(trace);
    std::vector<lz_token> tokens = parse_cheapest(trace.starts);
    step_models(*state_, tokens);
    out.insert(out.end(), tokens.begin(), tokens.end());
    pos = end_;
  }
  return out;
}

}  // namespace quorvex::pack
