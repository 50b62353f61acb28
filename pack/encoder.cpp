#include "pack/encoder.h"

#include <algorithm>

#include "pack/optimal_parse.h"

namespace quorvex::pack {

namespace {

// 2-byte matches pay off only near: measured on the corpus.
constexpr parse_limits fast_limits = {8, 8, 8, 32, 256};

// Measured on the corpus: one cost-based pass with a shallow search packs
// smaller than the lazy parse at any search depth, in the time gzip -9 takes.
// At max a deeper search, other distances from the hash chain, and four
// parses of each segment, the first priced as at normal, each next by the
// counts of the one before, the smallest kept: within 0.03% of ten rounds of
// a search twice as deep, in about two and a half times normal's time. Each
// round costs 0.05% (three rounds) to 0.1% (two); each step of the chain,
// 0.01%; halving the nice length from 256, 0.03%.
constexpr optimal_limits normal_limits = {64, 32, 0, 65536};
constexpr optimal_limits max_limits = {256, 128, 4, 65536, 4};
// Below this size the chain's other distances are looked for four times as
// deep: little time, and tables of records pack 0.3% smaller.
constexpr size_t small_entry = size_t{1} << 20;
constexpr int small_entry_chain = 16;

// What a window reads of a file at once, at least.
constexpr size_t reading_span = size_t{1} << 20;

}  // namespace

entry_encoder::entry_encoder(level effort) : effort_(effort) {
  if (effort == level::fast) {
    lazy_ = std::make_unique<lazy_parser>();
  } else {
    optimal_ = std::make_unique<optimal_parse>();
  }
}

entry_encoder::~entry_encoder() = default;

size_t entry_encoder::window_capacity() const {
  size_t least = farthest_match_distance + reading_span + parse_lookahead;
  switch (effort_) {
    case level::fast: return least;
    case level::max: return std::max(least, window_needed(max_limits));
    case level::normal:
    default: return std::max(least, window_needed(normal_limits));
  }
}

void entry_encoder::encode(entry_window& window, const coded_sink& out) {
  writer_.restart();
  uint64_t parsed = 0;
  auto take = [&](const std::vector<lz_token>& tokens) {
    writer_.write(tokens);
    for (const lz_token& token : tokens) parsed += token.length;
    out(writer_.bytes(), parsed);
    writer_.bytes().clear();
  };
  switch (effort_) {
    case level::fast: {
      lazy_->start(&window.view(), fast_limits);
      size_t stride = window.stride();
      while (!lazy_->done()) {
        size_t pos = lazy_->position();
        window.reach(pos, stride + parse_lookahead);
        tokens_.clear();
        lazy_->parse(pos + stride, tokens_);
        take(tokens_);
      }
      break;
    }
    case level::max: {
      optimal_limits limits = max_limits;
      if (window.view().size < small_entry) limits.chain = small_entry_chain;
      optimal_->run(window, limits, take);
      break;
    }
    case level::normal:
    default: optimal_->run(window, normal_limits, take);
  }
  writer_.finish();
  out(writer_.bytes(), parsed);
  writer_.bytes().clear();
}

std::vector<uint8_t> encode_entry(const uint8_t* data, size_t size, level effort) {
  entry_window window(0);
  window.open(data, size);
  std::vector<uint8_t> coded;
  entry_encoder(effort).encode(window, [&](std::vector<uint8_t>& bytes, uint64_t) {
    coded.insert(coded.end(), bytes.begin(), bytes.end());
  });
  return coded;
}

}  // namespace quorvex::pack
