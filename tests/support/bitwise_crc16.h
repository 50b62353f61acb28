// The CRC-16 division bit by bit, as the polynomial is written: the check the
// extractor's table step and the writer are held against.
#pragma once
#include <cstdint>
#include <string>

// The remainder after `bytes`, starting from `start` (below 0x10000).
uint32_t bitwise_crc16(uint32_t start, const std::string& bytes);
