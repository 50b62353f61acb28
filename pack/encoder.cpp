#include "pack/encoder.h"

#include "pack/code_writer.h"
#include "pack/lz_parse.h"
#include "pack/optimal_parse.h"

namespace quorvex::pack {

namespace {

// 2-byte matches pay off only near: measured on the corpus.
constexpr parse_limits fast_limits = {8, 8, 8, 32, 256};

// Measured on the corpus: one cost-based pass with a shallow search packs
// smaller than the lazy parse at any search depth, in the time gzip -9 takes;
// at max, a deeper search once, other distances from the hash chain, and ten
// whole parses, each priced by the counts of the one before, the smallest
// kept: 0.15% smaller than three passes per piece after a rehearsal.
constexpr optimal_limits normal_limits = {64, 32, 0, 65536};
constexpr optimal_limits max_limits = {512, 256, 8, 65536, 10};
// Below this size the chain's other distances are looked for eight times as
// deep: little time, and tables of records pack up to 0.6% smaller.
constexpr size_t small_entry = size_t{1} << 20;
constexpr int small_entry_chain = 64;

}  // namespace

std::vector<uint8_t> encode_entry(const uint8_t* data, size_t size, level effort) {
  switch (effort) {
    case level::fast: return write_coded_data(parse_lazy(data, size, fast_limits));
    case level::max: {
      optimal_limits limits = max_limits;
      if (size < small_entry) limits.chain = small_entry_chain;
      return write_coded_data(parse_optimal(data, size, limits));
    }
    case level::normal:
    default: return write_coded_data(parse_optimal(data, size, normal_limits));
  }
}

}  // namespace quorvex::pack
