/*
 * Runs the maker's and encoder's streaming writers over whole buffers. The block stream is
 * gathered from the writer's callback into one vector, and the archive file is the stub image, a
 * header made with that stream's size, then the stream. The parses run over a memory_entry
 * wrapping the caller's buffer, the coded data comes from a code_writer, and coded_bits prices
 * tokens against fresh models.
 */
#include "support/pack_fixtures.h"

#include <stdexcept>

#include "archive/format.h"
#include "pack/encoder/code_writer.h"
#include "pack/encoder/lazy_parse.h"
#include "pack/encoder/parse_prices.h"
#include "pack/encoder/round_parse.h"
#include "pack/encoder/symbol_models.h"

namespace quorvex::pack {

std::vector<uint8_t> make_block_stream(const std::vector<uint8_t>& payload, const std::string& password) {
  std::vector<uint8_t> out;
  // Reserving the size block_stream_size gives lets the callback's appends run without
  // reallocating.
  out.reserve(static_cast<size_t>(block_stream_size(static_cast<int64_t>(payload.size()))));
  block_stream_writer writer(password, [&](const std::vector<uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
  });
  writer.add(payload);
  writer.finish();
  return out;
}

std::vector<uint8_t> make_archive_file(const std::vector<uint8_t>& stub_image, const header_fields& header,
                                       const std::vector<uint8_t>& payload) {
  // The stub is checked before any stream is built.
  if (stub_image.size() != static_cast<size_t>(stub_size)) {
    throw std::invalid_argument("the stub must be exactly " + std::to_string(stub_size) + " bytes");
  }
  // The password scrambles only when protection_byte is nonzero; with protection off the stream is
  // unscrambled even if a password is set.
  std::vector<uint8_t> blocks = make_block_stream(payload, header.protection_byte ? header.password : std::string());
  // The header records the stream's size, so the stream must be built first.
  std::vector<uint8_t> head = make_header(header, blocks.size());
  std::vector<uint8_t> out;
  out.reserve(stub_image.size() + head.size() + blocks.size());
  out.insert(out.end(), stub_image.begin(), stub_image.end());
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), blocks.begin(), blocks.end());
  return out;
}

std::vector<lz_token> whole_lazy_parse(const uint8_t* data, size_t size, const lazy_limits& limits) {
  memory_entry entry(data, size);
  lazy_parser parser;
  parser.start(&entry.view(), limits);
  std::vector<lz_token> tokens;
  // Only an initial capacity; parse grows the vector past it.
  tokens.reserve(size / 3 + 16);
  parser.parse(size, tokens);
  return tokens;
}

std::vector<lz_token> whole_cost_parse(const uint8_t* data, size_t size, const cost_limits& limits) {
  memory_entry entry(data, size);
  std::vector<lz_token> out;
  // Tokens arrive in rounds and are appended in the order delivered.
  round_parse().run(entry, limits, settings_of(level::normal).lazy, [&](const std::vector<lz_token>& tokens) {
    out.insert(out.end(), tokens.begin(), tokens.end());
  });
  return out;
}

std::vector<uint8_t> write_coded_data(const std::vector<lz_token>& tokens) {
  code_writer writer;
  writer.bytes().reserve(tokens.size() + 16);
  writer.write(tokens);
  writer.finish();
  return std::move(writer.bytes());
}

uint64_t coded_bits(const std::vector<lz_token>& tokens) { return trace_models(*fresh_models(), tokens, 0, nullptr); }

memory_match_finder::memory_match_finder(const uint8_t* data, size_t size, uint32_t nice_length, int depth,
                                         int chain)
    : entry_(data, size) {
  // start runs in the body because entry_ is built only after the match_finder base, and start
  // takes the address of its view.
  start(&entry_.view(), nice_length, depth, chain);
}

}  // namespace quorvex::pack
