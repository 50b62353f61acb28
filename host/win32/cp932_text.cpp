// Code page 932 text on Windows: the conversions through UTF-16 with
// kernel32's MultiByteToWideChar and WideCharToMultiByte. For the host tools
// only; the stub never converts.
#include "host/cp932_text.h"

#include "host/win32/wide_text.h"

namespace {

constexpr UINT code_page_932 = 932;

}  // namespace

// Sizes the result with a first call that has no buffer, then converts into a string of exactly
// that size. MB_ERR_INVALID_CHARS makes a byte sequence that is not valid in `code_page` fail the
// call instead of turning into a replacement character.
bool wide_from(UINT code_page, const std::string& text, std::wstring* wide) {
  wide->clear();
  // Empty text returns early, because the API reports a count of zero as failure.
  if (text.empty()) return true;
  int size = static_cast<int>(text.size());
  int count = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (count <= 0) return false;
  wide->resize(static_cast<size_t>(count));
  return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), size, &(*wide)[0], count) == count;
}

// UTF-8 never takes a default character; the others must not need one, and
// take no best-fit stand-in either.
bool narrow_from(UINT code_page, const std::wstring& wide, std::string* text) {
  text->clear();
  if (wide.empty()) return true;
  int size = static_cast<int>(wide.size());
  // For CP_UTF8 the API takes no flags and no default-character pointer. So only the other code
  // pages get WC_NO_BEST_FIT_CHARS and the `defaulted` report.
  bool utf8 = code_page == CP_UTF8;
  DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL defaulted = FALSE;
  BOOL* defaulted_out = utf8 ? nullptr : &defaulted;
  int count = WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, nullptr, defaulted_out);
  // The sizing pass already reports an unmappable character, so such text fails before anything is
  // allocated.
  if (count <= 0 || defaulted) return false;
  text->resize(static_cast<size_t>(count));
  return WideCharToMultiByte(code_page, flags, wide.data(), size, &(*text)[0], count, nullptr, defaulted_out) ==
             count &&
         !defaulted;
}

bool cp932_to_utf8(const std::string& cp932, std::string* utf8) {
  utf8->clear();
  std::wstring wide;
  return wide_from(code_page_932, cp932, &wide) && narrow_from(CP_UTF8, wide, utf8);
}

bool utf8_to_cp932(const std::string& utf8, std::string* cp932) {
  cp932->clear();
  std::wstring wide;
  return wide_from(CP_UTF8, utf8, &wide) && narrow_from(code_page_932, wide, cp932);
}

bool cp932_path_to_utf8(const std::string& cp932_path, std::string* utf8_path) {
  utf8_path->clear();
  std::wstring wide;
  if (!wide_from(code_page_932, cp932_path, &wide)) return false;
  // Decoded, a trail byte 0x5C is part of its character: only a backslash
  // character is a separator.
  for (wchar_t& c : wide) {
    if (c == L'\\') c = L'/';
  }
  return narrow_from(CP_UTF8, wide, utf8_path);
}

// A conversion failure gives an empty string, so a caller cannot tell it from empty input.
std::string utf8_of_wide(const std::wstring& wide) {
  std::string text;
  if (!narrow_from(CP_UTF8, wide, &text)) text.clear();
  return text;
}

std::string system_message(DWORD code) {
  // Tries US English first, then language 0, which lets the system choose its own language order.
  for (DWORD language : {static_cast<DWORD>(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), DWORD{0}}) {
    LPWSTR text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                      FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                  nullptr, code, language, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (length == 0) continue;
    std::wstring wide(text, length);
    LocalFree(text);
    // Strips the line break and the closing period so the text fits inside a sentence: "Access is
    // denied.\r\n" becomes "Access is denied".
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' ||
                             wide.back() == L'.')) {
      wide.pop_back();
    }
    std::string utf8 = utf8_of_wide(wide);
    if (!utf8.empty()) return utf8;
  }
  // Reached when neither language gives text, for example "system error 87".
  return "system error " + std::to_string(code);
}
