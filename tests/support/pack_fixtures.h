// The maker's and the encoder's writers run whole in memory, for fixtures,
// tests and the bench: a whole self-extracting file or block stream at once,
// the whole parse of an entry, its coded data and their size. The maker
// itself streams (pack/maker.cpp); these forms are for data that fits in
// memory. In the maker's namespace, beside the forms they wrap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pack/container.h"
#include "pack/encoder/levels.h"
#include "pack/encoder/lz_token.h"
#include "pack/encoder/match_finder.h"

namespace quorvex::pack {

// The block stream of `payload` (see block_stream_writer), scrambled with
// `password` (empty: not scrambled).
std::vector<uint8_t> make_block_stream(const std::vector<uint8_t>& payload, const std::string& password);

// The whole self-extracting file: stub image (exactly stub_size bytes),
// header, block stream. Throws std::invalid_argument on a stub of another
// size, and what make_header throws.
std::vector<uint8_t> make_archive_file(const std::vector<uint8_t>& stub_image, const header_fields& header,
                                       const std::vector<uint8_t>& payload);

// The whole lazy parse of an entry in memory.
std::vector<lz_token> whole_lazy_parse(const uint8_t* data, size_t size, const lazy_limits& limits);

// The whole cost-based parse of an entry in memory, its first outlook from
// the quick lazy parse the levels take.
std::vector<lz_token> whole_cost_parse(const uint8_t* data, size_t size, const cost_limits& limits);

// The coded data of `tokens`: whole bytes, filled from bit 0; the unused
// high bits of the last are zero.
std::vector<uint8_t> write_coded_data(const std::vector<lz_token>& tokens);

// Its size in bits: the models stepped as the decoder steps them, each code
// as long as its tree makes it.
uint64_t coded_bits(const std::vector<lz_token>& tokens);

// The tree finder over an entry in memory, started with these settings (see
// match_finder::start).
class memory_match_finder : public match_finder {
 public:
  memory_match_finder(const uint8_t* data, size_t size, uint32_t nice_length, int depth, int chain);

 private:
  memory_entry entry_;
};

}  // namespace quorvex::pack
