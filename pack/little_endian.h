// The archive's numbers as it stores them, least significant byte first
// (archive/format.h), appended to the bytes written so far.
#pragma once
#include <cstdint>
#include <vector>

namespace quorvex::pack {

inline void put_le(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
inline void put_u32(std::vector<uint8_t>& out, uint32_t value) { put_le(out, value, 4); }
inline void put_u64(std::vector<uint8_t>& out, uint64_t value) { put_le(out, value, 8); }

}  // namespace quorvex::pack
