#include "pack/encoder/encoder.h"

#include <algorithm>

#include "pack/encoder/code_writer.h"
#include "pack/encoder/lazy_parse.h"
#include "pack/encoder/match_finder.h"
#include "pack/encoder/round_parse.h"

namespace quorvex::pack {

namespace {

// What a window reads of a file at once, at least.
constexpr size_t reading_span = size_t{1} << 20;

size_t window_for(const level_settings& settings) {
  size_t least = farthest_match_distance + reading_span + parse_lookahead;
  if (settings.parse == parse_kind::lazy) return least;
  return std::max(least, window_needed(settings.cost));
}

}  // namespace

entry_encoder::entry_encoder(level effort) : settings_(settings_of(effort)), writer_(std::make_unique<code_writer>()) {
  if (settings_.parse == parse_kind::lazy) {
    lazy_ = std::make_unique<lazy_parser>();
  } else {
    round_ = std::make_unique<round_parse>();
  }
}

entry_encoder::~entry_encoder() = default;

size_t entry_encoder::window_capacity() const { return window_for(settings_); }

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
  uint64_t segments = segments_of(source.view().size);
  std::vector<symbol_counts> running;
  if (takes_surveys(settings_.effort)) {
    std::vector<symbol_counts> counts(static_cast<size_t>(segments));
    for (uint64_t k = 0; k < segments; ++k) survey(source, k, counts[static_cast<size_t>(k)]);
    running = running_counts(counts);
  }
  for (uint64_t k = 0; k < segments; ++k) parse(source, k, running, take);
  writer.finish();
  out(writer.bytes(), parsed);
  writer.bytes().clear();
}

bool takes_surveys(level effort) { return settings_of(effort).parse != parse_kind::lazy; }

size_t parse_memory(level effort) {
  const level_settings& settings = settings_of(effort);
  // A token per byte at most: the segment's, one more parsed and waiting to
  // be coded, and a spare buffer.
  size_t tokens = 3 * sizeof(lz_token) * segment_bytes;
  size_t tables = size_t{2} << 20;
  size_t window = window_for(settings);
  size_t kept = 0;
  if (settings.parse == parse_kind::cost_based && settings.cost.rounds > 0) {
    // The stretch's matches and where each position's start, and the
    // tokens of two of its parses.
    kept = settings.cost.stretch_matches * sizeof(match_candidate) + segment_bytes * (4 + 2 * sizeof(lz_token));
  }
  return tokens + tables + window + kept;
}

namespace {

// Segment `segment` of the entry `source` shows.
segment_source segment_of(entry_source& source, uint64_t segment) {
  uint64_t start = segment * segment_bytes;
  return segment_source(source, start, std::min(source.view().size, start + segment_bytes));
}

// A segment whose survey found matches for no more than this share of its
// bytes is taken as literals alone, without the cost-based parse: bytes
// already compressed or random, where the parse's search finds nothing
// worth its time. What the survey's matches would have saved is at most a
// fraction of that share.
constexpr uint64_t barely_matched_share = 64;  // 1/64 of the bytes

bool barely_matched(const symbol_counts& before, const symbol_counts& after, uint64_t bytes) {
  uint64_t literals = 0;
  for (int32_t s = 0; s < first_length_symbol; ++s) literals += static_cast<uint64_t>(after.main[s] - before.main[s]);
  return bytes - literals <= bytes / barely_matched_share;
}

// The segment's bytes as literals, a piece of the parse's size at a time.
void take_as_literals(segment_source& part, std::vector<lz_token>& tokens, const entry_encoder::token_sink& take) {
  constexpr uint64_t piece = uint64_t{64} << 10;
  uint64_t end = part.view().size;
  for (uint64_t pos = part.first(); pos < end;) {
    size_t count = static_cast<size_t>(std::min<uint64_t>({piece, part.stride(), end - pos}));
    part.reach(pos, count);
    const uint8_t* bytes = part.view().at(pos);
    tokens.resize(count);
    for (size_t i = 0; i < count; ++i) tokens[i] = lz_token::literal(bytes[i]);
    take(tokens);
    pos += count;
  }
}

}  // namespace

void entry_encoder::survey(entry_source& source, uint64_t segment, symbol_counts& counts) {
  counts = {};
  segment_source part = segment_of(source, segment);
  round_->survey(part, part.first(), survey_limits(settings_, source.view().size), counts);
}

void entry_encoder::parse(entry_source& source, uint64_t segment, const std::vector<symbol_counts>& running,
                          const token_sink& take) {
  segment_source part = segment_of(source, segment);
  if (settings_.parse == parse_kind::lazy) {
    lazy_->run(part, part.first(), settings_.lazy, tokens_, take);
    return;
  }
  cost_limits limits = parse_limits(settings_, source.view().size);
  size_t k = static_cast<size_t>(segment);
  if (barely_matched(running[k], running[k + 1], part.view().size - part.first())) {
    take_as_literals(part, tokens_, take);
    return;
  }
  round_->run(part, part.first(), limits, {&running[k], &running[k + 1], &running.back()}, take);
}

std::vector<symbol_counts> running_counts(const std::vector<symbol_counts>& surveys) {
  std::vector<symbol_counts> running(surveys.size() + 1);
  running[0] = {};
  for (size_t k = 0; k < surveys.size(); ++k) {
    symbol_counts& next = running[k + 1];
    next = running[k];
    for (int32_t s = 0; s < code_symbols; ++s) {
      next.main[s] += surveys[k].main[s];
      next.distance[s] += surveys[k].distance[s];
    }
    next.symbols += surveys[k].symbols;
  }
  return running;
}

token_coder::token_coder() : writer_(std::make_unique<code_writer>()) {}
token_coder::~token_coder() = default;

void token_coder::code(const std::vector<lz_token>& tokens, std::vector<uint8_t>& out) {
  writer_->write(tokens);
  out.insert(out.end(), writer_->bytes().begin(), writer_->bytes().end());
  writer_->bytes().clear();
}

void token_coder::finish(std::vector<uint8_t>& out) {
  writer_->finish();
  out.insert(out.end(), writer_->bytes().begin(), writer_->bytes().end());
  writer_->bytes().clear();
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
