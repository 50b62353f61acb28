// How far two stretches of an entry's bytes agree, eight bytes at a time:
// what the finders spend most of their comparisons on.
#pragma once
#include <cstdint>
#include <cstring>

namespace quorvex::pack {

// How far `here` and `there` agree, from `length` (known to agree before it)
// up to at most `limit`; eight bytes at a time while that stays in bounds.
inline uint32_t common_length(const uint8_t* here, const uint8_t* there, uint32_t length, uint32_t limit) {
  while (length + 8 <= limit) {
    uint64_t a, b;
    memcpy(&a, here + length, 8);
    memcpy(&b, there + length, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    if (a != b) return length + static_cast<uint32_t>(__builtin_clzll(a ^ b) >> 3);
#else
    if (a != b) return length + static_cast<uint32_t>(__builtin_ctzll(a ^ b) >> 3);
#endif
    length += 8;
  }
  while (length < limit && here[length] == there[length]) ++length;
  return length;
}

}  // namespace quorvex::pack
