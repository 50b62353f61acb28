/*
 * Turns a token list into coded bytes. run_models drives the symbol models over the tokens: it
 * calls rebuilt, which retraces both trees' codes into code_books, and calls coded for each token.
 * bit_sink packs the codes and extra bits, the first bit in the lowest position.
 */
#include "pack/code_writer.h"

#include <memory>

#include "decoder/coded_data.h"
#include "pack/code_model.h"
#include "pack/symbol_models.h"

namespace quorvex::pack {

namespace {

class bit_sink {
 public:
  explicit bit_sink(size_t expected_bytes) { bytes_.reserve(expected_bytes); }

  // `bits` holds `count` bits (at most 57), the first to be read in bit 0.
  void put(uint64_t bits, int count) {
    // New bits go above those already pending, and full bytes leave from the bottom, so at most 7
    // bits stay pending; 7 plus 57 fits the 64 bits of pending_.
    pending_ |= bits << filled_;
    filled_ += count;
    while (filled_ >= 8) {
      bytes_.push_back(static_cast<uint8_t>(pending_));
      pending_ >>= 8;
      filled_ -= 8;
    }
  }

  std::vector<uint8_t> finish() {
    // The unused high bits of the last byte are zero.
    if (filled_ > 0) bytes_.push_back(static_cast<uint8_t>(pending_));
    return std::move(bytes_);
  }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t pending_ = 0;
  int filled_ = 0;
};

// The codes of both trees in force.
struct code_books {
  code_paths main;
  code_paths distance;
};

}  // namespace

std::vector<uint8_t> write_coded_data(const std::vector<lz_token>& tokens) {
  std::unique_ptr<symbol_models> models = fresh_models();
  auto codes = std::make_unique<code_books>();
  // A first guess of one byte per token, plus a little.
  bit_sink sink(tokens.size() + 16);
  auto rebuilt = [&] {
    trace_code_paths(models->main.node_table, &codes->main);
    trace_code_paths(models->distance.node_table, &codes->distance);
  };
  auto coded = [&](const lz_token& token, int32_t main, int32_t distance) {
    sink.put(codes->main.bits[main], codes->main.length[main]);
    // A literal is its main code alone. A match adds the escape's extra bits when its length takes
    // one, then the distance code and the distance's extra bits.
    if (token.is_literal()) return;
    if (takes_escape(token.length)) sink.put(escape_extra(token.length), long_match_bits);
    sink.put(codes->distance.bits[distance], codes->distance.length[distance]);
    sink.put(distance_extra(token.value), distance_bits);
  };
  run_models(*models, tokens, rebuilt, coded);
  return sink.finish();
}

}  // namespace quorvex::pack
