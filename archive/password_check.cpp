#include "archive/archive.h"

bool check_password(archive_reader* reader) {
  if (!reader->archive_protected) return true;
  byte_string typed = {};
  platform_front->read_password(&typed);
  // An empty text has no key byte to de-scramble with: it is refused even
  // when the archive's check value happens to be the CRC of nothing (0).
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(typed.bytes);
  bool passed = typed.length > 0 && crc16_of(bytes, typed.length) == reader->expected_check;
  if (passed) {
    text_assign_c_str(&reader->password, text_c_str(&typed));
  } else {
    platform_front->show_message(message_wrong_password, nullptr);
    platform_front->focus_password();
  }
  text_release(&typed);
  return passed;
}
