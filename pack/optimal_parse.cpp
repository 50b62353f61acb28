#include "pack/optimal_parse.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "pack/match_finder.h"
#include "pack/symbol_models.h"

namespace quorvex::pack {

namespace {

// The code lengths in force from one rebuild point to the next.
struct code_lengths {
  uint8_t main[code_symbols];
  uint8_t distance[code_symbols];
};

void trace_lengths(const code_model& model, uint8_t* lengths) {
  uint8_t depth[code_nodes];
  depth[root_node] = 0;
  for (int32_t n = root_node; n >= code_symbols; --n) {
    uint8_t below = static_cast<uint8_t>(depth[n] + 1);
    depth[model.joined_children[n - code_symbols][0]] = below;
    depth[model.joined_children[n - code_symbols][1]] = below;
  }
  memcpy(lengths, depth, code_symbols);
}

// The trees of each stretch of a parse between rebuild points, by the
// position where the stretch begins.
struct model_trace {
  std::vector<size_t> starts;
  std::vector<int32_t> symbol_counts;  // at each start
  std::vector<code_lengths> codes;
};

// Runs `tokens`, which begin at `start`, through the models as the decoder
// would; returns their size in bits and, when asked, the trees along the way.
uint64_t trace_models(symbol_models& state, const std::vector<lz_token>& tokens, size_t start, model_trace* trace) {
  code_lengths codes;
  size_t pos = start;
  auto new_stretch = [&] {
    trace_lengths(state.main, codes.main);
    trace_lengths(state.distance, codes.distance);
    if (trace) {
      trace->starts.push_back(pos);
      trace->symbol_counts.push_back(state.symbol_count);
      trace->codes.push_back(codes);
    }
  };
  if (trace) {
    trace->starts.clear();
    trace->symbol_counts.clear();
    trace->codes.clear();
  }
  if (!is_rebuild_point(state.symbol_count)) new_stretch();
  uint64_t bits = 0;
  run_models(state, tokens, new_stretch, [&](const lz_token& token, int32_t main, int32_t distance) {
    bits += codes.main[main];
    if (!token.is_literal()) bits += codes.distance[distance] + match_extra_bits(token.length);
    pos += token.length;
  });
  return bits;
}

// The trees in force at `start` as the only stretch; `state` is left as the
// next symbol would find it.
void trace_in_force(symbol_models& state, size_t start, model_trace* trace) {
  if (is_rebuild_point(state.symbol_count)) rebuild_models(state);
  trace->starts.assign(1, start);
  trace->symbol_counts.assign(1, state.symbol_count);
  trace->codes.resize(1);
  trace_lengths(state.main, trace->codes[0].main);
  trace_lengths(state.distance, trace->codes[0].distance);
}

// Costs of a piece stay below 2^32 sixteenths of a bit: a literal's code is
// at most 44 bits, and the cheapest way to a position costs no more than
// literals all the way.
constexpr size_t longest_piece = size_t{1} << 20;

// From here on the trees are rebuilt every 1024 symbols.
constexpr int32_t settled_count = 2048;

// Prices are in sixteenths of a bit.
constexpr uint32_t bit_price = 16;

// 16 log2(x) for x >= 1, rounded down; integers only, so that the parse is the
// same on every machine.
uint32_t log2_sixteenths(uint64_t x) {
  // 2^31 * 2^(k/16)
  static const uint32_t steps[16] = {2147483648u, 2242560872u, 2341847524u, 2445529972u,
                                     2553802834u, 2666869345u, 2784941738u, 2908241642u,
                                     3037000500u, 3171459999u, 3311872529u, 3458501653u,
                                     3611622603u, 3771522796u, 3938502376u, 4112874773u};
  uint32_t whole = 63 - static_cast<uint32_t>(__builtin_clzll(x));
  uint32_t top = static_cast<uint32_t>(whole >= 31 ? x >> (whole - 31) : x << (31 - whole));
  uint32_t fraction = 15;
  while (top < steps[fraction]) --fraction;
  return whole * bit_price + fraction;
}

struct symbol_prices {
  uint32_t main[code_symbols];
  uint32_t distance[code_symbols];
};

// What each symbol costs over the whole entry: its ideal code length by the
// counts a whole parse of the entry ends with. With counts that only grow, a
// symbol used now shortens its own later codes, so over the whole entry its
// cost tends to this, as long as trees are still to be built.
struct entry_outlook {
  symbol_prices prices;
  int32_t symbols;  // in that parse
};

// Takes `share` sixteenths of each of `prices` (the ideal code lengths of
// `counts`) from the code lengths of the tree that `counts` build instead.
// Codes are whole bits: the ideal lengths alone hide which codes the rounding
// made short and which long.
void blend_code_lengths(const code_model& counts, uint32_t share, uint32_t* prices) {
  auto tree = std::make_unique<code_model>(counts);
  rebuild_model(tree.get());
  uint8_t lengths[code_symbols];
  trace_lengths(*tree, lengths);
  for (int32_t s = 0; s < code_symbols; ++s) {
    prices[s] = (prices[s] * (bit_price - share) + lengths[s] * bit_price * share) / bit_price;
  }
}

// `length_share`: sixteenths of each price taken from code lengths (see
// blend_code_lengths).
void price_by_counts(const symbol_models& end, entry_outlook* outlook, uint32_t length_share = 0) {
  symbol_prices* prices = &outlook->prices;
  outlook->symbols = end.symbol_count;
  auto fill = [](const code_model& model, uint32_t* out) {
    uint64_t total = 0;
    for (int32_t s = 0; s < code_symbols; ++s) total += static_cast<uint32_t>(model.frequency_table[s]);
    uint32_t whole = log2_sixteenths(total);
    for (int32_t s = 0; s < code_symbols; ++s) {
      out[s] = whole - log2_sixteenths(static_cast<uint32_t>(model.frequency_table[s]));
    }
  };
  fill(end.main, prices->main);
  fill(end.distance, prices->distance);
  if (length_share > 0) {
    blend_code_lengths(end.main, length_share, prices->main);
    blend_code_lengths(end.distance, length_share, prices->distance);
  }
}

class optimal_parser {
 public:
  // `outlook`: what each symbol costs over the whole entry; `outlook_share`:
  // sixteenths of each price it sets while trees are still to be built, the
  // trees in force the rest.
  optimal_parser(const uint8_t* data, size_t size, const optimal_limits& limits, const entry_outlook& outlook,
                 uint32_t outlook_share = bit_price / 2)
      : data_(data),
        size_(size),
        limits_(limits),
        nice_length_(std::clamp<uint32_t>(limits.nice_length, 3, longest_match_length)),
        finder_(data, size, nice_length_, limits.depth, limits.chain),
        state_(fresh_models()),
        trial_(fresh_models()),
        outlook_(outlook),
        outlook_share_(outlook_share) {}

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
    trace_models(*state_, tokens, start_, nullptr);
    out.insert(out.end(), tokens.begin(), tokens.end());
    pos = end_;
  }
  return out;
}

}  // namespace

uint64_t coded_bits(const std::vector<lz_token>& tokens) {
  return trace_models(*fresh_models(), tokens, 0, nullptr);
}

namespace {

// The share of code lengths in the prices of the round after `round` (see
// blend_code_lengths). Measured on the corpus: with a steady share the rounds
// settle within a few on a parse that rounds priced in turn by ideal lengths
// alone and, from their counts, by the code lengths alone beat.
uint32_t length_share_after(int round) { return round % 2 == 0 ? bit_price : 0; }

// The matches kept for the rounds: 4 bytes each, some 3 per byte of a
// binary at max. Larger entries get one parse priced by the trees in force
// and the outlook, as at normal.
constexpr size_t most_kept_matches = size_t{1} << 26;

// Whole parses priced by the outlook alone, each next outlook from the
// counts of the parse before; keeps the smallest in bits.
std::vector<lz_token> parse_in_rounds(const uint8_t* data, size_t size, const optimal_limits& limits,
                                      entry_outlook& outlook) {
  optimal_parser parser(data, size, limits, outlook, bit_price);
  if (!parser.keep_all_matches(most_kept_matches)) return optimal_parser(data, size, limits, outlook).run();
  std::vector<lz_token> best;
  uint64_t best_bits = UINT64_MAX;
  for (int round = 0; round < limits.rounds; ++round) {
    std::vector<lz_token> tokens = parser.run();
    uint64_t bits = coded_bits(tokens);
    if (bits < best_bits) {
      best_bits = bits;
      best.swap(tokens);
    }
    price_by_counts(parser.end_state(), &outlook, length_share_after(round));
  }
  return best;
}

}  // namespace

std::vector<lz_token> parse_optimal(const uint8_t* data, size_t size, const optimal_limits& limits) {
  // The first outlook: the counts of a quick lazy parse.
  std::unique_ptr<symbol_models> lazy = fresh_models();
  run_models(*lazy, parse_lazy(data, size, {4, 16, 64, 256, 256}), [] {}, [](const lz_token&, int32_t, int32_t) {});
  auto outlook = std::make_unique<entry_outlook>();
  price_by_counts(*lazy, outlook.get());
  if (limits.rounds > 0) return parse_in_rounds(data, size, limits, *outlook);
  return optimal_parser(data, size, limits, *outlook).run();
}

}  // namespace quorvex::pack
