/*
 * Steps one code page 932 character, never past the terminating zero: a lead byte right before it
 * counts alone.
 */
#include "platform/cp932_step.h"

const char* cp932_char_next(const char* position) {
  unsigned char lead = static_cast<unsigned char>(*position);
  if (lead == 0) return position;
  bool double_byte = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
  if (double_byte && position[1] != 0) return position + 2;
  return position + 1;
}
