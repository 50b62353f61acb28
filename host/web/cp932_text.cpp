// Code page 932 text in the page. The page's C library has no code page 932
// in its iconv: the tables come from the build machine's iconv
// (cmake/cp932_tables.cpp), so that the page converts exactly as the Linux
// tool does, and refuses the same characters.
#include "host/cp932_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/cp932_step.h"

extern const uint16_t cp932_single_bytes[256];
extern const uint16_t cp932_double_bytes[60 * 256];
extern const uint32_t cp932_codes[];
extern const size_t cp932_code_count;

namespace {

constexpr uint16_t no_character = 0xFFFF;

int lead_index(unsigned char lead) {
  if (lead >= 0x81 && lead <= 0x9F) return lead - 0x81;
  if (lead >= 0xE0 && lead <= 0xFC) return lead - 0xE0 + 31;
  return -1;
}

void append_utf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | cp >> 6);
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | cp >> 12);
    *out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The next character of a UTF-8 text at `at`, moving past it; -1 where the
// bytes are not UTF-8 (overlong forms and surrogates included).
long next_code_point(const std::string& text, size_t* at) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data()) + *at;
  size_t left = text.size() - *at;
  unsigned char first = p[0];
  size_t length = first < 0x80 ? 1 : (first & 0xE0) == 0xC0 ? 2 : (first & 0xF0) == 0xE0 ? 3 : (first & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0 || length > left) return -1;
  long cp = length == 1 ? first : length == 2 ? first & 0x1F : length == 3 ? first & 0x0F : first & 0x07;
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return -1;
    cp = cp << 6 | (p[i] & 0x3F);
  }
  static const long least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return -1;
  *at += length;
  return cp;
}

}  // namespace

bool cp932_to_utf8(const std::string& cp932, std::string* utf8) {
  utf8->clear();
  for (size_t at = 0; at < cp932.size();) {
    unsigned char byte = static_cast<unsigned char>(cp932[at]);
    int lead = lead_index(byte);
    uint16_t cp;
    if (lead < 0) {
      cp = cp932_single_bytes[byte];
      at += 1;
    } else {
      if (at + 1 >= cp932.size()) return false;
      cp = cp932_double_bytes[lead * 256 + static_cast<unsigned char>(cp932[at + 1])];
      at += 2;
    }
    if (cp == no_character) return false;
    append_utf8(cp, utf8);
  }
  return true;
}

bool utf8_to_cp932(const std::string& utf8, std::string* cp932) {
  cp932->clear();
  const uint32_t* end = cp932_codes + cp932_code_count;
  for (size_t at = 0; at < utf8.size();) {
    long cp = next_code_point(utf8, &at);
    if (cp < 0 || cp > 0xFFFF) return false;
    const uint32_t* found = std::lower_bound(cp932_codes, end, static_cast<uint32_t>(cp) << 16);
    if (found == end || *found >> 16 != static_cast<uint32_t>(cp)) return false;
    uint32_t code = *found & 0xFFFF;
    if (code > 0xFF) *cp932 += static_cast<char>(code >> 8);
    *cp932 += static_cast<char>(code & 0xFF);
  }
  return true;
}

bool cp932_path_to_utf8(const std::string& cp932_path, std::string* utf8_path) {
  std::string slashed;
  for (const char* p = cp932_path.c_str(); *p;) {
    const char* next = cp932_char_next(p);
    slashed.append(next - p == 1 && *p == '\\' ? "/" : std::string(p, next));
    p = next;
  }
  return cp932_to_utf8(slashed, utf8_path);
}
