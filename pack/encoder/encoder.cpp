#include "pack/encoder/encoder.h"

#include <algorithm>

#include "pack/encoder/code_writer.h"
#include "pack/encoder/lazy_parse.h"
#include "pack/encoder/round_parse.h"

namespace quorvex::pack {

namespace {

// What a window reads of a file at once, at least.
constexpr size_t reading_span = size_t{1} << 20;

}  // namespace

entry_encoder::entry_encoder(level effort) : settings_(settings_of(effort)), writer_(std::make_unique<code_writer>()) {
  if (settings_.parse == parse_kind::lazy) {
    lazy_ = std::make_unique<lazy_parser>();
  } else {
    round_ = std::make_unique<round_parse>();
  }
}

entry_encoder::~entry_encoder() = default;

size_t entry_encoder::window_capacity() const {
  size_t least = farthest_match_distance + reading_span + parse_lookahead;
  if (settings_.parse == parse_kind::lazy) return least;
  return std::max(least, window_needed(settings_.cost));
}

void entry_encoder::encode(entry_source& source, const coded_sink& out) {
  code_writer& writer = *writer_;
  writer.restart();
  uint64_t parsed = 0;
  auto take = [&](const std::vector<lz_token>& tokens) {
    writer.write(tokens);
    for (const lz_token& token : tokens) parsed += token.length;
    out(writer.bytes(), parsed);
    writer.bytes().clear();
  };
  if (settings_.parse == parse_kind::lazy) {
    lazy_->start(&source.view(), settings_.lazy);
    size_t stride = source.stride();
    while (!lazy_->done()) {
      size_t pos = lazy_->position();
      source.reach(pos, stride + parse_lookahead);
      tokens_.clear();
      lazy_->parse(pos + stride, tokens_);
      take(tokens_);
    }
  } else {
    cost_limits limits = settings_.cost;
    if (source.view().size < small_entry) limits.chain = settings_.small_entry_chain;
    round_->run(source, limits, settings_.lazy, take);
  }
  writer.finish();
  out(writer.bytes(), parsed);
  writer.bytes().clear();
}

std::vector<uint8_t> encode_entry(const uint8_t* data, size_t size, level effort) {
  memory_entry entry(data, size);
  std::vector<uint8_t> coded;
  entry_encoder(effort).encode(entry, [&](std::vector<uint8_t>& bytes, uint64_t) {
    coded.insert(coded.end(), bytes.begin(), bytes.end());
  });
  return coded;
}

}  // namespace quorvex::pack
