// A parse's unit, a literal or a match, and the symbols the coded data spends
// on it: the one place the writer maps lengths and distances to the format's
// symbols (see decoder/coded_data.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "decoder/code_tree.h"
#include "decoder/coded_data.h"

namespace quorvex::pack {

constexpr uint32_t shortest_match_length = first_length_symbol - length_bias;                   // 2
constexpr uint32_t longest_match_length = long_match_base + (1u << long_match_bits) - 1;        // 4352
constexpr uint32_t farthest_match_distance = static_cast<uint32_t>(code_symbols) << distance_bits;  // 8192

// How far past the positions it parses a parse may read: a match that begins
// before their end, and a search at a position inside it.
constexpr size_t parse_lookahead = 2 * size_t{longest_match_length} + 8;

// A literal (length 1, value = the byte) or a match (length 2 to 4352,
// value = the distance 1 to 8192 back from the match's first byte).
struct lz_token {
  uint16_t length;
  uint16_t value;

  static lz_token literal(uint8_t byte) { return {1, byte}; }
  static lz_token match(uint32_t length, uint32_t distance) {
    return {static_cast<uint16_t>(length), static_cast<uint16_t>(distance)};
  }
  bool is_literal() const { return length == 1; }
};

// The main tree's symbol of a match length: its own up to 256, else the
// escape, followed by the rest of the length in extra bits.
inline int32_t length_symbol(uint32_t length) {
  return length <= static_cast<uint32_t>(longest_plain_length) ? static_cast<int32_t>(length) + length_bias
                                                                : long_match_symbol;
}
inline bool takes_escape(uint32_t length) { return length > static_cast<uint32_t>(longest_plain_length); }
inline uint32_t escape_extra(uint32_t length) { return length - long_match_base; }

// The distance tree's symbol of a distance: 16 distances each, told apart by
// the extra bits.
inline int32_t distance_symbol(uint32_t distance) { return static_cast<int32_t>((distance - 1) >> distance_bits); }
inline uint32_t distance_extra(uint32_t distance) { return (distance - 1) & ((1u << distance_bits) - 1); }

// The extra bits of a match, beside its two codes.
inline uint32_t match_extra_bits(uint32_t length) {
  return distance_bits + (takes_escape(length) ? long_match_bits : 0);
}

}  // namespace quorvex::pack
