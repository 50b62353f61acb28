/*
 * Writes a parse as coded bits. run_models keeps the symbol counts, calls rebuilt at each rebuild
 * point to retrace both code books, and calls coded for each token. put packs bits from bit 0 into
 * pending_, and finish flushes the partial last byte.
 */
#include "pack/encoder/code_writer.h"

#include "decoder/coded_data.h"

namespace quorvex::pack {

code_writer::code_writer() : models_(fresh_models()), codes_(std::make_unique<code_books>()) {}

void code_writer::restart() {
  reset_models(*models_);
  bytes_.clear();
  pending_ = 0;
  filled_ = 0;
}

void code_writer::write(const lz_token* tokens, size_t count) {
  code_books& codes = *codes_;
  auto rebuilt = [&] {
    trace_code_paths(models_->main.joined_children, &codes.main);
    trace_code_paths(models_->distance.joined_children, &codes.distance);
  };
  // Bits go out in the order the decoder reads them: the main code, then, for a match, the escape
  // bits, the distance code and the distance's extra bits.
  auto coded = [&](const lz_token& token, int32_t main, int32_t distance) {
    put(codes.main.bits[main], codes.main.length[main]);
    if (token.is_literal()) return;
    if (takes_escape(token.length)) put(escape_extra(token.length), long_match_bits);
    put(codes.distance.bits[distance], codes.distance.length[distance]);
    put(distance_extra(token.value), distance_bits);
  };
  run_models(*models_, tokens, count, rebuilt, coded);
}

void code_writer::finish() {
  // Bits above filled_ in pending_ are already zero, so the last byte is zero-padded.
  if (filled_ > 0) bytes_.push_back(static_cast<uint8_t>(pending_));
  pending_ = 0;
  filled_ = 0;
}

void trace_code_paths(const joined_pair children[code_symbols - 1], code_paths* paths) {
  paths->bits[root_node] = 0;
  paths->length[root_node] = 0;
  // A node's children were made before it or are leaves, so one pass from
  // the root down to the first joined node reaches every node.
  for (int32_t n = root_node; n >= code_symbols; --n) {
    uint64_t bits = paths->bits[n];
    uint8_t length = paths->length[n];
    int32_t zero = children[n - code_symbols][0];
    int32_t one = children[n - code_symbols][1];
    paths->bits[zero] = bits;
    // The one child sets the bit at depth `length`, so the first bit read sits in bit 0: the
    // root's one child gets bits 1 with length 1.
    paths->bits[one] = bits | uint64_t{1} << length;
    paths->length[zero] = paths->length[one] = static_cast<uint8_t>(length + 1);
  }
}

}  // namespace quorvex::pack
