// Code page 932 text on Linux for the host tools: the POSIX layer's iconv
// conversions (platform/posix/cp932_iconv.h) in std::string.
#include "host/cp932_text.h"

#include "platform/posix/cp932_iconv.h"

namespace {

// Runs one conversion into a byte_string, copies whatever it produced into `out` even when it
// reports failure, then releases the byte_string; the result is the conversion's own verdict.
bool convert(bool (*conversion)(const char*, int32_t, byte_string*), const std::string& in, std::string* out) {
  byte_string converted = {};
  bool ok = conversion(in.data(), static_cast<int32_t>(in.size()), &converted);
  // Copied before text_release, so `out` never refers to the released buffer.
  out->assign(text_c_str(&converted), static_cast<size_t>(converted.length));
  text_release(&converted);
  return ok;
}

}  // namespace

bool cp932_to_utf8(const std::string& cp932, std::string* utf8) { return convert(utf8_from_cp932, cp932, utf8); }

bool utf8_to_cp932(const std::string& utf8, std::string* cp932) { return convert(cp932_from_utf8, utf8, cp932); }

// The same steps as convert, but the path goes in as a C string with no separate length.
bool cp932_path_to_utf8(const std::string& cp932_path, std::string* utf8_path) {
  byte_string converted = {};
  bool ok = utf8_path_from_archive(cp932_path.c_str(), &converted);
  utf8_path->assign(text_c_str(&converted), static_cast<size_t>(converted.length));
  text_release(&converted);
  return ok;
}
