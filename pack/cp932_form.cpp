/*
 * Converts UTF-8 to code page 932 through the host conversion, and walks a text one character at a
 * time to find the first one without a form. For that character it gives its offset and a message
 * naming either its code point or the byte that is not UTF-8.
 */
#include "pack/cp932_form.h"

#include <cstdint>
#include <cstdio>

#include "host/cp932_text.h"
#include "host/translation.h"

namespace quorvex::pack {

namespace {

// Length of the UTF-8 sequence that `lead` starts, 0 for a byte that starts
// none.
size_t utf8_length(unsigned char lead) {
  // Continuation bytes 0x80 to 0xBF and the leads C0, C1 and F5 or above start no sequence.
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::optional<std::string> cp932_text(const std::string& utf8) {
  if (utf8.find('\0') != std::string::npos) return std::nullopt;
  std::string out;
  if (!utf8_to_cp932(utf8, &out)) return std::nullopt;
  return out;
}

std::optional<unrepresentable> first_unrepresentable(const std::string& utf8) {
  char buffer[48];
  for (size_t at = 0; at < utf8.size();) {
    unsigned char lead = static_cast<unsigned char>(utf8[at]);
    size_t length = utf8_length(lead);
    // A sequence cut short at the end of the text is blamed on its lead byte.
    if (length == 0 || at + length > utf8.size()) {
      std::snprintf(buffer, sizeof buffer, "0x%02X", lead);
      return unrepresentable{at, tr("the byte {0} (not UTF-8)", {buffer})};
    }
    std::string character = utf8.substr(at, length);
    if (!cp932_text(character)) {
      // The lead keeps its low bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
      uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
      for (size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(character[i]) & 0x3F);
      // Control characters are named by code point alone, without the character itself.
      if (code < 0x20 || code == 0x7F) {
        std::snprintf(buffer, sizeof buffer, "U+%04X", code);
      } else {
        std::snprintf(buffer, sizeof buffer, "U+%04X (%s)", code, character.c_str());
      }
      return unrepresentable{at, buffer};
    }
    at += length;
  }
  return std::nullopt;
}

std::string unrepresentable_part(const std::string& utf8) {
  std::optional<unrepresentable> bad = first_unrepresentable(utf8);
  return bad ? bad->description : std::string();
}

}  // namespace quorvex::pack
