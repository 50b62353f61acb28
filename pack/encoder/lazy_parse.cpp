/*
 * Runs the greedy parse with one step of lazy evaluation, carrying across calls the match found
 * one byte back and whether that byte still owes a literal, so that parse() can stop at any `stop`
 * and resume where it left off.
 */
#include "pack/encoder/lazy_parse.h"

#include <algorithm>

namespace quorvex::pack {

void lazy_parser::start(const entry_view* view, const lazy_limits& limits) {
  finder_.start(view, limits);
  size_ = static_cast<size_t>(view->size);
  lazy_length_ = limits.lazy_length;
  pos_ = 0;
  deferred_ = {};
  literal_pending_ = false;
  done_ = false;
}

void lazy_parser::enter_before(size_t from) {
  for (size_t pos = pos_; pos < from; ++pos) finder_.insert(pos);
  pos_ = std::max(pos_, from);
}

void lazy_parser::parse(size_t stop, std::vector<lz_token>& tokens) {
  size_t pos = pos_;
  while (pos < size_ && pos < stop) {
    uint32_t candidate = finder_.insert(pos);
    hash_chain_finder::found current;
    if (deferred_.length < lazy_length_) {
      // Searching only while the deferred match is shorter than lazy_length; asking for better
      // than at least 1 means any result beats the deferred match.
      current = finder_.search(pos, candidate, std::max<uint32_t>(deferred_.length, 1));
    }
    if (deferred_.length >= shortest_match_length && current.length <= deferred_.length) {
      // The match that starts one byte back is at least as good: take it.
      tokens.push_back(lz_token::match(deferred_.length, deferred_.distance));
      // The deferred match starts at pos - 1: one at 99 of length 5 ends at 104, and 101 to 103
      // are entered for later matches to reach.
      size_t end = pos - 1 + deferred_.length;
      for (size_t p = pos + 1; p < end; ++p) finder_.insert(p);
      pos = end;
      deferred_ = {};
      literal_pending_ = false;
      continue;
    }
    // A longer match (or none) here means the byte one back goes out as a literal.
    if (literal_pending_) tokens.push_back(lz_token::literal(*finder_.bytes_at(pos - 1)));
    deferred_ = current;
    literal_pending_ = true;
    ++pos;
  }
  pos_ = pos;
  // done_ keeps the pending literal from being flushed twice.
  if (pos >= size_ && !done_) {
    if (literal_pending_) tokens.push_back(lz_token::literal(*finder_.bytes_at(pos - 1)));
    literal_pending_ = false;
    done_ = true;
  }
}

}  // namespace quorvex::pack
