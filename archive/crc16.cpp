#include "archive/crc16.h"

// crc_slices[k][v]: the remainder of v * x^(16 + 8k) modulo the polynomial.
// Slice 0 is the classic byte table. Built once, on first use: 8 KB of data
// instead of code.
static uint16_t crc_slices[16][256];

static void build_crc_slices() {
  for (uint32_t v = 0; v < 256; ++v) {
    uint32_t crc = v << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000u) ? ((crc << 1) ^ 0x8005u) : (crc << 1);
    crc_slices[0][v] = static_cast<uint16_t>(crc);
  }
  for (int k = 1; k < 16; ++k) {
    for (uint32_t v = 0; v < 256; ++v) {
      uint32_t before = crc_slices[k - 1][v];
      crc_slices[k][v] = static_cast<uint16_t>(((before << 8) & 0xFFFFu) ^ crc_slices[0][before >> 8]);
    }
  }
}

// With r the remainder so far, sixteen more bytes b0..b15 make it
// (r x^128 + b0 x^120 + ... + b14 x^8 + b15) mod P: the high and low byte of
// r and b0..b13 each through its slice, b14 and b15 as they are (their terms
// are already below x^16). Only the two terms of r wait for the step before:
// the data's terms are joined first, so that a step waits for two lookups
// and two XORs. Left-over bytes take the byte step
// (r << 8 | b) mod P = ((r & 0xFF) << 8 | b) ^ slice0[r >> 8].
uint32_t crc16_run(uint32_t crc, const uint8_t* bytes, int32_t count) {
  if (crc_slices[0][1] == 0) build_crc_slices();
  for (; count >= 16; count -= 16, bytes += 16) {
    uint32_t data = ((crc_slices[13][bytes[0]] ^ crc_slices[12][bytes[1]]) ^
                     (crc_slices[11][bytes[2]] ^ crc_slices[10][bytes[3]])) ^
                    ((crc_slices[9][bytes[4]] ^ crc_slices[8][bytes[5]]) ^
                     (crc_slices[7][bytes[6]] ^ crc_slices[6][bytes[7]])) ^
                    ((crc_slices[5][bytes[8]] ^ crc_slices[4][bytes[9]]) ^
                     (crc_slices[3][bytes[10]] ^ crc_slices[2][bytes[11]])) ^
                    ((crc_slices[1][bytes[12]] ^ crc_slices[0][bytes[13]]) ^
                     (static_cast<uint32_t>(bytes[14]) << 8 | bytes[15]));
    crc = data ^ crc_slices[15][crc >> 8] ^ crc_slices[14][crc & 0xFFu];
  }
  for (; count > 0; --count, ++bytes) crc = (((crc & 0xFFu) << 8) | *bytes) ^ crc_slices[0][crc >> 8];
  return crc;
}
