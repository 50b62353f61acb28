#include "pack/encoder/match_finder.h"

#include <algorithm>
#include <cstring>

#include "pack/encoder/common_length.h"

namespace quorvex::pack {

namespace {

// Positions of the same 3-byte hash looked at for the nearest 3-byte match:
// other values of the hash may have come in between.
constexpr int triple_steps = 4;

}  // namespace

match_finder::match_finder() : code_entry_(code_symbols, 0) {}

void match_finder::start(const entry_view* view, uint32_t nice_length, int depth, int chain) {
  view_ = view;
  nice_length_ = std::clamp<uint32_t>(nice_length, 3, longest_match_length);
  depth_ = depth;
  chain_ = chain;
  if (origin_.start(view->size, quads_.made())) {
    // Every head back to none. The slots are written before they are read.
    pairs_.reset();
    triples_.reset();
    quads_.reset();
    children_.resize(2 * size_t{slots});
  }
}

uint32_t match_finder::enter_quad(uint32_t at) {
  uint32_t key;
  memcpy(&key, bytes_at(at), 4);
  return quads_.enter(at, key);
}

// Inserts `at` at the root of its tree, splitting the old tree into the
// positions whose bytes sort below it and those that sort above, and records
// each candidate longer than `longest` on the way (when `out` is given).
size_t match_finder::walk(uint32_t at, match_candidate* out, uint32_t longest) {
  const uint8_t* here = bytes_at(at);
  uint32_t limit = std::min(nice_length_, left_at(at));
  uint32_t candidate = enter_quad(at);

  uint32_t* below = &children_[2 * (at & slot_mask)];
  uint32_t* above = below + 1;
  uint32_t below_length = 0;  // bytes in common with every position below
  uint32_t above_length = 0;
  size_t count = 0;
  for (int depth = depth_;; --depth) {
    uint32_t distance = at - candidate;
    if (distance > farthest_match_distance || depth == 0) {
      // The rest of the tree is older (or not worth the time): cut it off.
      *below = *above = 0;
      break;
    }
    const uint8_t* there = here - distance;
    uint32_t* pair = &children_[2 * (candidate & slot_mask)];
    uint32_t length = std::min(below_length, above_length);
    if (there[length] == here[length]) {
      length = common_length(here, there, length + 1, limit);
      if (length > longest) {
        longest = length;
        if (out) out[count++] = {static_cast<uint16_t>(length), static_cast<uint16_t>(distance)};
      }
      if (length == limit) {
        // As good as equal: `at` takes the candidate's place and children.
        *below = pair[0];
        *above = pair[1];
        break;
      }
    }
    if (there[length] < here[length]) {
      *below = candidate;
      below = pair + 1;
      candidate = *below;
      below_length = length;
    } else {
      *above = candidate;
      above = pair;
      candidate = *above;
      above_length = length;
    }
  }
  return count;
}

// The matches from the hash chain of the position's 4 bytes, nearest first:
// each one longer than all before it. Enters `at` at the head of its chain.
size_t match_finder::chain_walk(uint32_t at, match_candidate* out, uint32_t longest) {
  const uint8_t* here = bytes_at(at);
  uint32_t limit = std::min(nice_length_, left_at(at));
  uint32_t candidate = enter_quad(at);
  size_t count = 0;
  for (int steps = chain_; steps > 0 && longest < limit; --steps) {
    uint32_t distance = at - candidate;
    if (distance > farthest_match_distance) break;
    const uint8_t* there = here - distance;
    if (there[longest] == here[longest]) {
      uint32_t length = common_length(here, there, 0, limit);
      if (length > longest) {
        longest = length;
        out[count++] = {static_cast<uint16_t>(length), static_cast<uint16_t>(distance)};
      }
    }
    candidate = quads_.older(candidate);
  }
  return count;
}

// Adds, for distance codes the tree walk did not offer, the longest match the
// chain of the position's hash finds in them; keeps one candidate per code.
size_t match_finder::add_chain_candidates(uint32_t at, match_candidate* out, size_t count) {
  // A match taken whole needs no others. (The tree's candidates come by
  // increasing length: the last is the longest.)
  bool taken_whole = count > 0 && out[count - 1].length >= nice_length_;
  // The tree's candidates first, one per code: within a code the longer one
  // costs the same and reaches further.
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    uint16_t& entry = code_entry_[distance_symbol(out[i].distance)];
    if (entry) {
      out[entry - 1] = out[i];  // longer, as the walk finds them
    } else {
      out[kept] = out[i];
      entry = static_cast<uint16_t>(++kept);
    }
  }
  count = kept;
  const uint8_t* here = bytes_at(at);
  uint32_t limit = std::min(nice_length_, left_at(at));
  // Positions of 4 bytes or more have a chain.
  uint32_t candidate = taken_whole || left_at(at) < 4 ? 0 : quads_.older(at);
  for (int steps = chain_; steps > 0; --steps) {
    uint32_t distance = at - candidate;
    if (distance > farthest_match_distance) break;
    uint16_t& entry = code_entry_[distance_symbol(distance)];
    uint32_t known = entry ? out[entry - 1].length : 2;
    const uint8_t* there = here - distance;
    if (known < limit && there[known] == here[known]) {
      uint32_t length = common_length(here, there, 0, limit);
      if (length > known) {
        match_candidate found = {static_cast<uint16_t>(length), static_cast<uint16_t>(distance)};
        if (entry) {
          out[entry - 1] = found;
        } else {
          out[count] = found;
          entry = static_cast<uint16_t>(++count);
        }
      }
    }
    candidate = quads_.older(candidate);
  }
  for (size_t i = 0; i < count; ++i) code_entry_[distance_symbol(out[i].distance)] = 0;
  // By length, the nearer of equal lengths last.
  for (size_t i = 1; i < count; ++i) {
    match_candidate c = out[i];
    size_t j = i;
    for (; j > 0 && (out[j - 1].length > c.length ||
                     (out[j - 1].length == c.length && out[j - 1].distance < c.distance));
         --j) {
      out[j] = out[j - 1];
    }
    out[j] = c;
  }
  return count;
}

size_t match_finder::find(size_t pos, match_candidate* out) {
  uint32_t at = origin_.first() + static_cast<uint32_t>(pos);
  const uint8_t* here = bytes_at(at);
  uint32_t left = left_at(at);
  size_t count = 0;
  uint32_t longest = 1;
  if (left >= 2) {
    uint32_t distance = at - pairs_.enter(at, here);
    if (distance <= farthest_match_distance) {
      out[count++] = {2, static_cast<uint16_t>(distance)};
      longest = 2;
    }
  }
  if (left >= 3) {
    // The nearest 3-byte match: the first position of the same hash with the
    // same bytes (another value of the hash may have come in between).
    uint32_t previous = triples_.enter(at, three_bytes_at(here));
    for (int steps = 0; steps < triple_steps; ++steps) {
      uint32_t distance = at - previous;
      if (distance > farthest_match_distance) break;
      const uint8_t* there = here - distance;
      if (there[0] == here[0] && there[1] == here[1] && there[2] == here[2]) {
        uint32_t length = common_length(here, there, 3, std::min(nice_length_, left));
        if (longest == 2 && out[count - 1].distance == distance) --count;
        out[count++] = {static_cast<uint16_t>(length), static_cast<uint16_t>(distance)};
        longest = length;
        break;
      }
      previous = triples_.older(previous);
    }
  }
  if (depth_ == 0) {
    if (left >= 4) count += chain_walk(at, out + count, longest);
    return count;
  }
  if (left >= 4) count += walk(at, out + count, longest);
  if (chain_ > 0) count = add_chain_candidates(at, out, count);
  return count;
}

void match_finder::skip(size_t pos) {
  uint32_t at = origin_.first() + static_cast<uint32_t>(pos);
  uint32_t left = left_at(at);
  const uint8_t* here = bytes_at(at);
  if (left >= 2) pairs_.enter(at, here);
  if (left >= 3) triples_.enter(at, three_bytes_at(here));
  if (left >= 4) {
    if (depth_ == 0) {
      enter_quad(at);
    } else {
      walk(at, nullptr, UINT32_MAX);
    }
  }
}

}  // namespace quorvex::pack
