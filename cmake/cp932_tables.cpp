// Writes the code page 932 tables of the page's conversions
// (host/web/cp932_text.cpp) from the C library's iconv, the very
// conversions the Linux tool makes, so that a name converts to the same
// bytes, or is refused alike, in the page and in `quorvex pack`. Built and
// run by the web build (cmake/web.cmake) with the machine's own compiler.
//
//   cp932_tables OUTPUT.cpp
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// `in` converted whole and exactly, or nothing.
bool convert(iconv_t cd, const std::string& in, std::string* out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buffer[16];
  char* in_ptr = const_cast<char*>(in.data());
  size_t in_left = in.size();
  char* out_ptr = buffer;
  size_t out_left = sizeof buffer;
  size_t r = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  if (r != 0 || in_left != 0) return false;
  out->assign(buffer, static_cast<size_t>(out_ptr - buffer));
  return true;
}

// The code point of a UTF-8 text of exactly one character, or -1.
long single_code_point(const std::string& utf8) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data());
  size_t n = utf8.size();
  if (n == 1 && p[0] < 0x80) return p[0];
  if (n == 2 && (p[0] & 0xE0) == 0xC0) return (p[0] & 0x1F) << 6 | (p[1] & 0x3F);
  if (n == 3 && (p[0] & 0xF0) == 0xE0) return (p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
  return -1;
}

std::string utf8_of(long cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

bool is_lead(int byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

void write_table(FILE* out, const char* declaration, const std::vector<unsigned>& values) {
  std::fprintf(out, "%s = {", declaration);
  for (size_t i = 0; i < values.size(); ++i) std::fprintf(out, "%s0x%X,", i % 16 ? "" : "\n    ", values[i]);
  std::fprintf(out, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  iconv_t decode = iconv_open("UTF-8", "CP932"), encode = iconv_open("CP932", "UTF-8");
  if (decode == reinterpret_cast<iconv_t>(-1) || encode == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "cp932_tables: this iconv has no CP932\n");
    return 1;
  }
  std::vector<unsigned> single(256, 0xFFFF), twin(60 * 256, 0xFFFF), encoded;
  std::string text;
  for (int byte = 0; byte < 256; ++byte) {
    if (is_lead(byte)) continue;
    if (convert(decode, std::string(1, static_cast<char>(byte)), &text) && single_code_point(text) >= 0) {
      single[byte] = static_cast<unsigned>(single_code_point(text));
    }
  }
  int lead_index = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!is_lead(lead)) continue;
    for (int trail = 1; trail < 256; ++trail) {
      std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      if (convert(decode, pair, &text) && single_code_point(text) >= 0) {
        twin[lead_index * 256 + trail] = static_cast<unsigned>(single_code_point(text));
      }
    }
    ++lead_index;
  }
  // Several codes may decode to one character; the one iconv writes for it
  // is the one kept.
  for (long cp = 0; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp < 0xE000) continue;
    if (!convert(encode, utf8_of(cp), &text) || text.empty() || text.size() > 2) continue;
    unsigned code = text.size() == 1 ? static_cast<unsigned char>(text[0])
                                     : static_cast<unsigned char>(text[0]) << 8 | static_cast<unsigned char>(text[1]);
    encoded.push_back(static_cast<unsigned>(cp) << 16 | code);
  }
  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 1;
  std::fprintf(out, "// Written by cmake/cp932_tables.cpp from the C library's iconv.\n#include <cstddef>\n#include <cstdint>\n\n");
  write_table(out, "extern const uint16_t cp932_single_bytes[256]", single);
  write_table(out, "extern const uint16_t cp932_double_bytes[60 * 256]", twin);
  std::fprintf(out, "// Code point << 16 | code, by code point.\n");
  write_table(out, ("extern const uint32_t cp932_codes[" + std::to_string(encoded.size()) + "]").c_str(), encoded);
  std::fprintf(out, "extern const size_t cp932_code_count = %zu;\n", encoded.size());
  return std::fclose(out) == 0 ? 0 : 1;
}
