// Code page 932 text on Linux: the conversions, through iconv.
#include "host/cp932_text.h"

#include <errno.h>
#include <iconv.h>

#include "platform/cp932_step.h"
#include "platform/posix/posix_files.h"

namespace {

bool convert(const char* from_code, const char* to_code, const std::string& in, std::string* out) {
  out->clear();
  iconv_t cd = iconv_open(to_code, from_code);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  size_t in_left = in.size();
  char* in_ptr = const_cast<char*>(in.data());
  bool ok = true;
  char chunk[256];
  while (in_left > 0) {
    char* out_ptr = chunk;
    size_t out_left = sizeof chunk;
    size_t r = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    out->append(chunk, static_cast<size_t>(out_ptr - chunk));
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

// A byte_string's text, converted by `conversion`.
bool convert_text(bool (*conversion)(const std::string&, std::string*), const char* in, byte_string* out) {
  std::string converted;
  bool ok = conversion(in, &converted);
  text_clear(out);
  text_append(out, converted.data(), static_cast<int32_t>(converted.size()));
  return ok;
}

}  // namespace

bool cp932_to_utf8(const std::string& cp932, std::string* utf8) { return convert("CP932", "UTF-8", cp932, utf8); }

bool utf8_to_cp932(const std::string& utf8, std::string* cp932) { return convert("UTF-8", "CP932", utf8, cp932); }

bool cp932_path_to_utf8(const std::string& cp932_path, std::string* utf8_path) {
  std::string slashed;
  for (const char* p = cp932_path.c_str(); *p;) {
    const char* next = cp932_char_next(p);
    if (next - p == 1 && *p == '\\') {
      slashed += '/';
    } else {
      slashed.append(p, next);
    }
    p = next;
  }
  return cp932_to_utf8(slashed, utf8_path);
}

bool utf8_from_cp932(const char* cp932_text, byte_string* out) { return convert_text(cp932_to_utf8, cp932_text, out); }

bool cp932_from_utf8(const char* utf8_text, byte_string* out) { return convert_text(utf8_to_cp932, utf8_text, out); }

bool utf8_path_from_archive(const char* cp932_path, byte_string* out) {
  return convert_text(cp932_path_to_utf8, cp932_path, out);
}
