// The levels of effort and what each asks of the parses, in one table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

namespace quorvex::pack {

enum class level { fast, normal, max };

// How hard the lazy parse's hash-chain search tries.
struct lazy_limits {
  int chain;               // candidates looked at per position
  uint32_t good_length;    // a match this long already: look at a quarter of them
  uint32_t lazy_length;    // a match this long is taken without trying the next position
  uint32_t nice_length;    // a match this long ends the search
  uint32_t pair_distance;  // farthest distance of a 2-byte match; 0: none
};

// How hard the cost-based parse tries.
struct cost_limits {
  uint32_t nice_length;  // a match this long is taken without weighing the bytes it covers
  int depth;             // tree nodes looked at per position
  int chain;             // hash chain positions looked at per position for cheaper distances
  // Bytes parsed together (up to 1 MiB). The levels take 64 KiB; a piece of
  // a byte makes every symbol count a piece's start, rebuild points included.
  size_t piece;
  // 0: one parse, priced by the trees in force blended with the outlook.
  // More: that many parses of each stretch of the entry's segment priced by
  // the outlook alone, each outlook taken from the counts of the parse before
  // (with a share of the code lengths those counts give, which the rounds
  // vary); the smallest in bits is kept, and the next stretch goes on from
  // its models.
  int rounds = 0;
  // A stretch of the rounds: the rest of the segment, or less where its
  // matches would pass this many. The matches are kept for the rounds, 4
  // bytes each, some 3 per byte at max, and 4 more bytes per position: with
  // the segment, this is what bounds the memory of a parse.
  size_t stretch_matches = size_t{4} << 20;
};

// What an entry of several segments searches with, in place of the row's
// own limits (see survey_limits and parse_limits).
struct large_entry_limits {
  int survey_chain;
  uint32_t nice_length;
  int depth;  // 0: no tree, the matches from the hash chain alone (cost_limits)
  int chain;
};

enum class parse_kind {
  lazy,        // the lazy parse alone
  cost_based,  // a quick lazy parse for the outlook, then the cost-based parse
};

struct level_settings {
  level effort;
  parse_kind parse;
  // The lazy parse: the whole parse of a lazy level, else the quick one
  // whose counts make the cost-based parse's first outlook.
  lazy_limits lazy;
  cost_limits cost;
  // cost.chain for an entry below small_entry bytes.
  int small_entry_chain;
  // For an entry of several segments (a large file, whose time is what
  // counts): the survey's lazy.chain, and the parse's cost.nice_length,
  // cost.depth and cost.chain. None: the row's own.
  std::optional<large_entry_limits> large_entry;
};

constexpr size_t small_entry = size_t{1} << 20;

// A larger entry is parsed in segments of this many bytes (the last one
// shorter), each on its own: its matches reach back into the bytes before it
// but end within it, and its prices start from the quick lazy parse's counts
// of the segments before it, never from their parse. So the segments are
// parsed on any thread in any order, and then coded in order with the true
// adaptive codes, the same bytes whatever the threads. Measured on the
// corpus against one parse of each whole entry: 0.04% larger at normal,
// 0.24% at max (whose rounds gain most on a whole entry), nothing at fast;
// segments of 2 MiB halve the cost and double the memory of a parse at max.
constexpr uint64_t segment_bytes = uint64_t{1} << 20;

// The segments of an entry of `size` bytes; an empty entry has one.
inline uint64_t segments_of(uint64_t size) {
  return size <= segment_bytes ? 1 : (size + segment_bytes - 1) / segment_bytes;
}

// Measured on the corpus:
// - fast: 2-byte matches pay off only near.
// - normal: one cost-based pass with a shallow search packs smaller than the
//   lazy parse at any search depth, in the time gzip -9 takes.
// - max: a deeper search, other distances from the hash chain, and four
//   parses of each stretch, the first priced as at normal, each next by the
//   counts of the one before, the smallest kept: within 0.03% of ten rounds
//   of a search twice as deep, in about two and a half times normal's time.
//   Each round costs 0.05% (three rounds) to 0.1% (two); each step of the
//   chain, 0.01%; halving the nice length from 256, 0.03%. Below small_entry
//   the chain's other distances are looked for four times as deep: little
//   time, and tables of records pack 0.3% smaller.
// - normal, an entry of several segments (a large file, where the time is
//   what counts): no tree, the longest matches from 32 positions of the
//   hash chain, a nice length of 24 and a survey of one chain position. On
//   20 MB of text and programs this takes a third less time than the tree
//   12 nodes deep with a nice length of 64 (itself 14% less than 32 nodes),
//   for 0.8% more; 0.4% more on the corpus's two large programs. Around it,
//   a nice length of 32 takes 8% more time for 0.15-0.25% less; a chain of
//   48, 5% more for 0.1% less. Small entries keep the tree 32 deep: below
//   20, tables of records pack larger than a thorough lazy parse would pack
//   them.
inline constexpr level_settings level_table[] = {
    //                                       lazy_limits                     cost_limits                         small_entry  large_entry
    //                                       chain  good  lazy  nice  pair   nice  depth  chain  piece  rounds   _chain       survey_chain, nice, depth, chain
    {level::fast,   parse_kind::lazy,       {8,     8,    8,    32,   256}, {0,    0,     0,     0,     0},      0,           {}},
    {level::normal, parse_kind::cost_based, {4,     16,   64,   256,  256}, {64,   32,    0,     65536, 0},      0,           large_entry_limits{1, 24, 0, 32}},
    {level::max,    parse_kind::cost_based, {4,     16,   64,   256,  256}, {256,  128,   4,     65536, 4},      16,          {}},
};

constexpr bool rows_in_level_order() {
  for (size_t i = 0; i < sizeof level_table / sizeof level_table[0]; ++i) {
    if (static_cast<size_t>(level_table[i].effort) != i) return false;
  }
  return true;
}
static_assert(rows_in_level_order(), "level_table has one row per level, in the order of `level`");

inline const level_settings& settings_of(level effort) { return level_table[static_cast<size_t>(effort)]; }

// The limits of the quick survey of an entry of `size` bytes.
inline lazy_limits survey_limits(const level_settings& settings, uint64_t size) {
  lazy_limits limits = settings.lazy;
  if (segments_of(size) > 1 && settings.large_entry) limits.chain = settings.large_entry->survey_chain;
  return limits;
}

// The limits of the cost-based parse of an entry of `size` bytes.
inline cost_limits parse_limits(const level_settings& settings, uint64_t size) {
  cost_limits limits = settings.cost;
  if (size < small_entry) limits.chain = settings.small_entry_chain;
  if (segments_of(size) > 1 && settings.large_entry) {
    limits.nice_length = settings.large_entry->nice_length;
    limits.depth = settings.large_entry->depth;
    limits.chain = settings.large_entry->chain;
  }
  return limits;
}

}  // namespace quorvex::pack
