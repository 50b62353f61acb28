#include "platform/posix/cp932_iconv.h"

#include <errno.h>
#include <iconv.h>

#include "platform/cp932_step.h"

namespace {

bool convert(const char* from_code, const char* to_code, const char* in, int32_t length, byte_string* out) {
  text_clear(out);
  // Code page 932 keeps the ASCII characters (0x5C and 0x7E included) where
  // UTF-8 has them: an ASCII text is the same bytes in both, and a pack
  // converts every name component of its tree.
  int32_t ascii = 0;
  while (ascii < length && static_cast<unsigned char>(in[ascii]) < 0x80) ++ascii;
  if (ascii == length) {
    text_append(out, in, length);
    return true;
  }
  iconv_t cd = iconv_open(to_code, from_code);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  size_t in_left = static_cast<size_t>(length);
  char* in_ptr = const_cast<char*>(in);
  bool ok = true;
  char chunk[256];
  while (in_left > 0) {
    char* out_ptr = chunk;
    size_t out_left = sizeof chunk;
    size_t r = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    text_append(out, chunk, static_cast<int32_t>(out_ptr - chunk));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
    if (r != static_cast<size_t>(-1) && r > 0) {  // characters converted only approximately
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  return ok;
}

}  // namespace

bool utf8_from_cp932(const char* cp932_text, int32_t length, byte_string* out) {
  return convert("CP932", "UTF-8", cp932_text, length, out);
}

bool cp932_from_utf8(const char* utf8_text, int32_t length, byte_string* out) {
  return convert("UTF-8", "CP932", utf8_text, length, out);
}

bool utf8_path_from_archive(const char* cp932_path, byte_string* out) {
  // Code page 932 keeps the ASCII characters (0x5C and 0x7E included) where
  // UTF-8 has them: most paths need no iconv at all, and an extraction asks
  // for a few paths per file.
  const char* ascii_end = cp932_path;
  while (*ascii_end && static_cast<unsigned char>(*ascii_end) < 0x80) ++ascii_end;
  if (*ascii_end == 0) {
    text_clear(out);
    for (const char* c = cp932_path; *c; ++c) text_append_byte(out, *c == '\\' ? '/' : *c);
    return true;
  }
  byte_string slashed = {};
  for (const char* p = cp932_path; *p;) {
    const char* next = cp932_char_next(p);
    if (next - p == 1 && *p == '\\') {
      text_append_byte(&slashed, '/');
    } else {
      text_append(&slashed, p, static_cast<int32_t>(next - p));
    }
    p = next;
  }
  bool ok = utf8_from_cp932(text_c_str(&slashed), slashed.length, out);
  text_release(&slashed);
  return ok;
}
