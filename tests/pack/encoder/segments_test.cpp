// A large entry in segments: surveyed and parsed one segment at a time, on
// any encoder in any order, then coded in order, it is the same coded data
// as the entry coded whole on one encoder, and it comes back through the
// decoder across every segment's edge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "pack/encoder/encoder.h"
#include "support/coded_stream.h"
#include "support/sample_data.h"

namespace {

using namespace quorvex::pack;
using bytes = std::vector<uint8_t>;

constexpr size_t segment = static_cast<size_t>(segment_bytes);

bytes joined(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Text across the first edge, a block of noise just before the second edge
// repeated just after it (matches that reach back over the edge), a run of
// one byte over the third, a segment of noise (taken as literals at the
// cost-based levels), and a short last segment.
bytes across_edges() {
  bytes data = text_like(2 * segment - 6000, 1);
  bytes block = random_bytes(3000, 2);
  data = joined({data, block, block, long_runs(segment, 3), bytes(20000, 'r'), random_bytes(segment, 6),
                 text_like(5000, 4)});
  return data;
}

// The coded data of `data` with its segments surveyed and parsed last first,
// on encoders that take turns and have coded other entries before.
bytes coded_last_segment_first(const bytes& data, level effort) {
  entry_encoder first(effort);
  entry_encoder second(effort);
  bytes other = text_like(70000, 9);
  for (entry_encoder* used : {&first, &second}) {
    memory_entry before(other.data(), other.size());
    used->encode(before, [](bytes&, uint64_t) {});
  }
  memory_entry entry(data.data(), data.size());
  uint64_t count = segments_of(data.size());
  std::vector<symbol_counts> running;
  if (takes_surveys(effort)) {
    std::vector<symbol_counts> surveys(count);
    for (uint64_t k = count; k-- > 0;) (k % 2 ? first : second).survey(entry, k, surveys[k]);
    running = running_counts(surveys);
  }
  std::vector<std::vector<lz_token>> parsed(count);
  for (uint64_t k = count; k-- > 0;) {
    (k % 2 ? second : first).parse(entry, k, running, [&](const std::vector<lz_token>& tokens) {
      parsed[k].insert(parsed[k].end(), tokens.begin(), tokens.end());
    });
  }
  token_coder coder;
  bytes coded;
  for (const std::vector<lz_token>& tokens : parsed) coder.code(tokens, coded);
  coder.finish(coded);
  return coded;
}

TEST(Segments, AnEntryIsCutIntoSegmentsOfFixedSize) {
  EXPECT_EQ(segments_of(0), 1u);
  EXPECT_EQ(segments_of(segment), 1u);
  EXPECT_EQ(segments_of(segment + 1), 2u);
  EXPECT_EQ(segments_of(3 * uint64_t{segment}), 3u);
  EXPECT_EQ(segments_of(3 * uint64_t{segment} + 1), 4u);
}

TEST(Segments, InAnyOrderOnAnyEncoderTheyCodeToTheEntryCodedWhole) {
  const bytes data = across_edges();
  ASSERT_EQ(segments_of(data.size()), 5u);
  for (level effort : {level::fast, level::normal, level::max}) {
    SCOPED_TRACE("level " + std::to_string(static_cast<int>(effort)));
    bytes whole = encode_entry(data.data(), data.size(), effort);
    EXPECT_TRUE(coded_last_segment_first(data, effort) == whole);
    std::vector<entry_run> runs = expand_all(expand_entry, joined({whole, {0x5A}}),
                                             {static_cast<int32_t>(data.size())}, "");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].exit_code, -1);
    EXPECT_TRUE(runs[0].output == data) << "the decoded entry differs";
    EXPECT_EQ(runs[0].stream_position, static_cast<int32_t>(whole.size()));
  }
}

// Where the survey finds next to no matches the parse does not search: the
// segment's tokens are its bytes. Elsewhere the parse finds its matches.
TEST(Segments, ASegmentOfNoiseIsParsedAsLiteralsAlone) {
  const bytes data = joined({random_bytes(segment, 7), text_like(segment / 2, 8)});
  memory_entry entry(data.data(), data.size());
  for (level effort : {level::normal, level::max}) {
    SCOPED_TRACE("level " + std::to_string(static_cast<int>(effort)));
    entry_encoder encoder(effort);
    std::vector<symbol_counts> surveys(2);
    for (uint64_t k = 0; k < 2; ++k) encoder.survey(entry, k, surveys[k]);
    std::vector<symbol_counts> running = running_counts(surveys);
    std::vector<size_t> matches(2, 0), covered(2, 0);
    for (uint64_t k = 0; k < 2; ++k) {
      encoder.parse(entry, k, running, [&](const std::vector<lz_token>& tokens) {
        for (const lz_token& token : tokens) {
          matches[k] += !token.is_literal();
          covered[k] += token.length;
        }
      });
    }
    EXPECT_EQ(covered[0], segment);
    EXPECT_EQ(matches[0], 0u);
    EXPECT_EQ(covered[1], segment / 2);
    EXPECT_GT(matches[1], 1000u);
  }
}

TEST(Segments, SizesAtTheEdgeComeBackThroughTheDecoder) {
  const bytes text = text_like(segment + 2, 5);
  for (size_t size : {segment - 1, segment, segment + 1, segment + 2}) {
    SCOPED_TRACE(size);
    bytes data(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
    for (level effort : {level::fast, level::normal}) {
      bytes coded = encode_entry(data.data(), data.size(), effort);
      std::vector<entry_run> runs = expand_all(expand_entry, joined({coded, {0x5A}}),
                                               {static_cast<int32_t>(size)}, "");
      ASSERT_EQ(runs.size(), 1u);
      EXPECT_EQ(runs[0].exit_code, -1);
      EXPECT_TRUE(runs[0].output == data) << "the decoded entry differs";
    }
  }
}

}  // namespace
