// CRC-16 with polynomial 0x8005, initial value 0, no reflection, no final
// XOR: the check of every block and of the password.
#pragma once
#include <stdint.h>

// The remainder of everything fed so far, `crc` being the remainder before
// `bytes`. A block's data bytes followed by their stored CRC, high byte
// first, leave 0 exactly when the block is sound.
uint32_t crc16_run(uint32_t crc, const uint8_t* bytes, int32_t count);

// The CRC-16 of a run of bytes: their remainder after two zero bytes more.
inline uint16_t crc16_of(const uint8_t* bytes, int32_t count) {
  static const uint8_t zeros[2] = {0, 0};
  return static_cast<uint16_t>(crc16_run(crc16_run(0, bytes, count), zeros, 2));
}
