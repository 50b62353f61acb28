/*
 * Splits an entry into literal and match tokens using hash chains over 3-byte prefixes plus a
 * table of the latest position of each 2-byte value, with one step of lazy evaluation. start binds
 * an entry and resets the shared tables only when they are new or positions would overflow. parse
 * then calls insert for every position in order and search where the deferred match is not yet
 * long enough, emitting a match one byte late when the next position does no better. parse_lazy
 * runs start and one parse over a whole buffer.
 */
#include "pack/lz_parse.h"

#include <algorithm>

namespace quorvex::pack {

namespace {

constexpr int hash_bits = 15;
// One chain slot per position within reach, so a slot is overwritten by the position
// farthest_match_distance later.
constexpr uint32_t chain_mask = farthest_match_distance - 1;
constexpr uint32_t min_hashed_length = 3;
// Positions start beyond the reach of position 0, which stands for none.
constexpr uint32_t first_origin = farthest_match_distance + 1;

}  // namespace

lazy_parser::lazy_parser() = default;

void lazy_parser::start(const entry_view* view, const parse_limits& limits) {
  view_ = view;
  size_ = static_cast<size_t>(view->size);
  limits_ = limits;
  limits_.pair_distance = std::min(limits.pair_distance, farthest_match_distance);
  // Reset when the tables were never made, or when this entry plus the gap after it would push
  // positions past 32 bits.
  if (head_.empty() || next_origin_ + uint64_t{size_} + first_origin > UINT32_MAX) {
    // Made, or the positions would run out: every head back to none.
    head_.assign(size_t{1} << hash_bits, 0);
    last_pair_.assign(65536, 0);
    chain_.resize(farthest_match_distance);
    next_origin_ = first_origin;
  }
  origin_ = next_origin_;
  // The next entry starts first_origin past this one's end, so every position left from this entry
  // is farther than farthest_match_distance and fails search's distance test without any clearing.
  next_origin_ = static_cast<uint32_t>(origin_ + size_ + first_origin);
  pair_head_ = 0;
  pos_ = 0;
  deferred_ = {};
  literal_pending_ = false;
  done_ = false;
}

// Enters `pos` into its chain; returns the previous head.
uint32_t lazy_parser::insert(size_t pos) {
  const uint8_t* here = bytes_at(pos);
  uint32_t at = origin_ + static_cast<uint32_t>(pos);
  if (limits_.pair_distance && pos + 2 <= size_) {
    uint32_t& head = last_pair_[here[0] | here[1] << 8];
    pair_head_ = head;
    head = at;
  }
  // With under 3 bytes left there is no chain entry; returning 0 is safe because `at` is at least
  // first_origin, so at - 0 is beyond reach.
  if (pos + min_hashed_length > size_) return 0;
  uint32_t v = here[0] | here[1] << 8 | here[2] << 16;
  uint32_t& head = head_[(v * 2654435761u) >> (32 - hash_bits)];
  uint32_t previous = head;
  chain_[at & chain_mask] = previous;
  head = at;
  return previous;
}

lazy_parser::found lazy_parser::search(size_t pos, uint32_t candidate, uint32_t better_than) const {
  found best;
  best.length = better_than;
  uint32_t reach = static_cast<uint32_t>(std::min<size_t>(longest_match_length, size_ - pos));
  // reach is what the remaining bytes allow; if it cannot beat better_than, no candidate can.
  if (reach <= better_than) return {};
  int chain = limits_.chain;
  if (better_than >= limits_.good_length) chain >>= 2;
  const uint8_t* here = bytes_at(pos);
  uint32_t at = origin_ + static_cast<uint32_t>(pos);
  while (at - candidate <= farthest_match_distance && chain-- > 0) {
    const uint8_t* there = here - (at - candidate);
    // A candidate that differs at index best.length cannot be longer than the best so far, so that
    // byte is tested first.
    if (there[best.length] == here[best.length] && there[0] == here[0] && there[1] == here[1]) {
      uint32_t length = 2;
      while (length < reach && there[length] == here[length]) ++length;
      if (length > best.length && length >= min_hashed_length) {
        best.length = length;
        best.distance = at - candidate;
        if (length >= limits_.nice_length || length == reach) break;
      }
    }
    uint32_t next = chain_[candidate & chain_mask];
    if (next >= candidate) break;  // the slot was reused by a newer position
    candidate = next;
  }
  // With no hashed match, the latest position of the same two bytes gives a match of
  // shortest_match_length when it lies within pair_distance.
  if (best.length < min_hashed_length && better_than < shortest_match_length &&
      at - pair_head_ <= limits_.pair_distance && reach >= shortest_match_length) {
    best.length = shortest_match_length;
    best.distance = at - pair_head_;
  }
  // Nothing better than better_than was found: an empty result, length 0.
  if (best.length == better_than) return {};
  return best;
}

void lazy_parser::parse(size_t stop, std::vector<lz_token>& tokens) {
  size_t pos = pos_;
  while (pos < size_ && pos < stop) {
    uint32_t candidate = insert(pos);
    found current;
    // better_than is at least 1 and at least the deferred length, so a deferred match of 5 needs 6
    // or more here to displace it.
    if (deferred_.length < limits_.lazy_length) current = search(pos, candidate, std::max<uint32_t>(deferred_.length, 1));
    if (deferred_.length >= shortest_match_length && current.length <= deferred_.length) {
      // The match that starts one byte back is at least as good: take it.
      tokens.push_back(lz_token::match(deferred_.length, deferred_.distance));
      // The taken match starts at pos - 1; a deferred length 4 found at pos 10 starts at 9, ends
      // at 13, inserts 11 and 12, and resumes at 13.
      size_t end = pos - 1 + deferred_.length;
      for (size_t p = pos + 1; p < end; ++p) insert(p);
      pos = end;
      deferred_ = {};
      literal_pending_ = false;
      continue;
    }
    // Otherwise the byte before pos was not covered by a match and goes out as a literal, and this
    // position's result becomes the deferred one.
    if (literal_pending_) tokens.push_back(lz_token::literal(*bytes_at(pos - 1)));
    deferred_ = current;
    literal_pending_ = true;
    ++pos;
  }
  pos_ = pos;
  // The last pending byte goes out once; done_ keeps later calls from emitting it again.
  if (pos >= size_ && !done_) {
    if (literal_pending_) tokens.push_back(lz_token::literal(*bytes_at(pos - 1)));
    literal_pending_ = false;
    done_ = true;
  }
}

std::vector<lz_token> parse_lazy(const uint8_t* data, size_t size, const parse_limits& limits) {
  entry_view view = {data, 0, size, size};
  lazy_parser parser;
  parser.start(&view, limits);
  std::vector<lz_token> tokens;
  tokens.reserve(size / 3 + 16);
  parser.parse(size, tokens);
  return tokens;
}

}  // namespace quorvex::pack
