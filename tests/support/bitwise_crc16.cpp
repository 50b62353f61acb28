/*
 * Feeds bits in highest first, subtracting 0x18005 whenever the remainder reaches bit 16.
 */
#include "support/bitwise_crc16.h"

uint32_t bitwise_crc16(uint32_t start, const std::string& bytes) {
  uint32_t crc = start;
  for (unsigned char byte : bytes) {
    for (int bit = 7; bit >= 0; --bit) {
      crc = (crc << 1) | ((byte >> bit) & 1u);
      if (crc & 0x10000u) crc ^= 0x18005u;
    }
  }
  return crc;
}
